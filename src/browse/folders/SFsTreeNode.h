// The record behind every item of the file system tree except the phones root and the wait
// item (those have none). The tree owns each record from its item's insertion until the item
// is deleted.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "src/device/CVorDataSource.h"

inline constexpr DWORD FSNODE_DEVICE = 0x1;        // clear: a PC (shell) node
inline constexpr DWORD FSNODE_ENUMERATED = 0x2;    // the children are loaded
inline constexpr DWORD FSNODE_HASCHILDREN = 0x4;   // the last load found some
inline constexpr DWORD FSNODE_FILE = 0x8;          // not a folder
inline constexpr DWORD FSNODE_BOLD = 0x10;         // a phone ready for use

// The names the tree keeps are those of the device library's find records.
inline constexpr std::size_t kFsNodeNameUnits = 260;

enum class EFsNodeKind {
  Shell,       // a PC file or folder
  Phone,       // a phone, rooted at "\"
  FileSystem,  // a file or folder on a phone
};

struct SFsTreeNode {
  DWORD flags = 0;
  // Shell node: the absolute PC path (what names the item on this platform).
  std::u16string shellPath;
  // Phone node: the opened source, and its id.
  CVorDataSource phone;
  DWORD sourceId = 0;
  // File-system node: the name on the phone; phone node: its label; shell node: the name shown
  // (kept for ordering the level).
  std::u16string name;
  // The computer folder stays first under the desktop, as the desktop's namespace lists it.
  bool pinnedFirst = false;

  EFsNodeKind Kind() const {
    if ((flags & FSNODE_DEVICE) == 0) {
      return EFsNodeKind::Shell;
    }
    return phone.IsEmpty() ? EFsNodeKind::FileSystem : EFsNodeKind::Phone;
  }
  bool IsFile() const { return (flags & FSNODE_FILE) != 0; }
  void SetName(std::u16string_view text) { name = std::u16string(text.substr(0, kFsNodeNameUnits - 1)); }
};
