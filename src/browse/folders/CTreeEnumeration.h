// Loading one level of the file system tree: the phones, a PC folder or a phone folder. The
// tree runs it on its enumeration thread (and once on its own thread for the phones when it
// is set up) and inserts the nodes it made when it is told the level is done.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/browse/folders/FsTreeMessages.h"
#include "src/browse/folders/SFsTreeNode.h"
#include "src/core/CVOThread.h"
#include "suite/vormina/SourceCache.h"

enum class ELevelKind {
  Phones,   // the sources under the phones root
  Shell,    // a PC folder
  Device,   // a folder on a phone
  Unknown,  // an item the tree cannot load
};

// Everything the load needs, copied from the tree on its own thread, so the load never
// touches the tree's items. The phone handle stays the tree's: it keeps the phone node (and so
// the handle) until the load has been collected.
struct SLevelRequest {
  ELevelKind kind = ELevelKind::Unknown;
  DWORD modeFlags = 0;
  // Phones: the ids already in the tree, and the identifier mode 0x100 compares against.
  std::set<DWORD> knownSourceIds;
  VOR_UNIQUE_ID phoneIdentifier;
  // Shell: the folder, and whether it is the desktop node (the computer folder comes first).
  std::u16string shellPath;
  bool isDesktop = false;
  // Device: the phone's handle and the folder's device path, ending in "\".
  HSOURCE phone = 0;
  std::u16string devicePath;
  // What Unknown reports.
  DWORD unknownKind = 0;
};

// Loads one level into `nodes` (appended). Returns 0 or the last failure met; what was made
// before a failure stays in `nodes`. May throw std::bad_alloc.
[[nodiscard]] DWORD EnumerateLevel(const SLevelRequest& request, std::vector<std::unique_ptr<SFsTreeNode>>& nodes);

// The tree's identifier for mode 0x100: type byte 8, the other 19 bytes 0.
VOR_UNIQUE_ID DefaultTreePhoneIdentifier();

// The enumeration thread: one level, then WM_FSTREE_ENUMERATED to the tree with the load's
// serial as lParam, so that the tree knows a report of a load it has given up since.
class CTreeEnumeration : public CVOThread {
public:
  CTreeEnumeration(HWND tree, SLevelRequest request, LPARAM serial);
  ~CTreeEnumeration() override;

  // After Stop: the nodes the load made (the caller takes them).
  std::vector<std::unique_ptr<SFsTreeNode>>& Nodes() { return m_nodes; }

protected:
  DWORD Run() override;
  void OnExit(DWORD result) override;

private:
  const HWND m_tree;
  const SLevelRequest m_request;
  const LPARAM m_serial;
  std::vector<std::unique_ptr<SFsTreeNode>> m_nodes;
};
