// The tree of the folder browse dialog: the PC's folders from the desktop node down and the
// file systems of every connected phone under a "phones" root, each level loaded on the
// enumeration thread when it is opened and dropped again when it is closed. It turns a node
// into a full PC path (for phone files, the local path under which the suite keeps them),
// selects a path given back, renames and deletes phone files, and lets the user drag files
// out.
//
// GUI thread only, except the two worker threads it owns: the enumeration thread (one level at
// a time) and the operation thread (one rename or delete at a time). Neither touches the tree:
// they report with WM_FSTREE_ENUMERATED and WM_FSTREE_OPERATIONDONE.
//
// Re-entrancy: the delete question, the error box and the drag loop run nested event loops
// inside the tree's handlers; the tree's messages keep arriving there.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/CTreeCtrl.h"
#include "src/browse/folders/CTreeEnumeration.h"
#include "src/browse/folders/CTreeOperation.h"
#include "src/browse/folders/SFsTreeNode.h"
#include "suite/uibase/CVorImageList.h"

class CFilesDataSource;
class CMyOleDropSource;

// Mode flags (the folder browse block's flags).
inline constexpr DWORD FSTREE_MODE_PCSHELL = 0x1;
inline constexpr DWORD FSTREE_MODE_PHONES = 0x2;
inline constexpr DWORD FSTREE_MODE_FILES = 0x4;
inline constexpr DWORD FSTREE_MODE_RENAME = 0x20;
inline constexpr DWORD FSTREE_MODE_NOBUSYPHONES = 0x40;
inline constexpr DWORD FSTREE_MODE_NODELETE = 0x80;
inline constexpr DWORD FSTREE_MODE_ONEPHONE = 0x100;

// Progress of SelectPath.
inline constexpr DWORD FSTREE_SELECT_NOTFOUND = 0;
inline constexpr DWORD FSTREE_SELECT_PENDING = 1;  // an expansion started; the rest must wait for it
inline constexpr DWORD FSTREE_SELECT_DONE = 2;

class CFileSystemTree : public CTreeCtrl {
public:
  // Images of the list before the nodes' own.
  static constexpr int kImageApplication = 0;
  static constexpr int kImageWait = 1;
  static constexpr int kImagePhones = 2;
  static constexpr UINT_PTR kWaitTimerId = 1;
  static constexpr UINT kWaitTimerMs = 250;

  CFileSystemTree();
  ~CFileSystemTree() override;

  // Shows what the mode asks for, from scratch: the phones (listed at once unless mode 0x100)
  // and the desktop node (loaded in the background). Call once the control is attached.
  // 0, or the last failure (the tree shows what it could).
  [[nodiscard]] DWORD Setup(DWORD modeFlags);

  // Full path of the selected item; empty and 0 when nothing is selected.
  [[nodiscard]] DWORD GetSelectedPath(std::u16string& path) const;
  // The PC path of a shell node, the local path of a phone's file or folder (fsVOPath2Path);
  // empty and 0 for an item without a node (the phones root, the wait item).
  [[nodiscard]] DWORD GetItemPath(HTREEITEM item, std::u16string& path) const;
  // True when nothing is selected, the selected item has no node, or it is not a file.
  bool IsFolderSelected() const;

  // Selects the item of a phone path (a local path of a device file, as GetItemPath gives),
  // opening the levels on the way; progress FSTREE_SELECT_*. PC paths select nothing.
  [[nodiscard]] DWORD SelectPath(const std::u16string& path, DWORD& progress);
  // SelectPath; when it has to wait for a level, the path is selected once that level is in.
  [[nodiscard]] DWORD SelectAtStart(const std::u16string& path);

  // Ends the workers, deletes every item with its node and frees the file-system library when
  // this tree initialised it. A second call finds nothing to do.
  DWORD Release();

  // What tests and the dialog look at.
  DWORD GetModeFlags() const { return m_modeFlags; }
  HTREEITEM GetPhonesRoot() const { return m_phonesRoot; }
  HTREEITEM GetShellRoot() const { return m_shellRoot; }
  HTREEITEM GetWaitItem() const { return m_waitItem; }
  bool IsEnumerating() const { return m_enumeration != nullptr; }
  bool IsOperationRunning() const { return m_operation != nullptr; }
  const std::u16string& GetPendingPath() const { return m_pendingPath; }
  // The node of an item; null for the phones root, the wait item and unknown items.
  const SFsTreeNode* GetNode(HTREEITEM item) const;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnTimer(UINT_PTR timerId) override;
  void OnDestroy() override;

  // Makes the drag's pieces; tests replace them to look at the data without a drag loop.
  virtual std::unique_ptr<CMyOleDropSource> CreateDropSource();

private:
  // The image list's state bits and the library's.
  static constexpr DWORD kStateImages = 0x1;
  static constexpr DWORD kStateClosing = 0x2;
  static constexpr DWORD kStateLibrary = 0x4;
  static constexpr DWORD kStatePhonesListed = 0x8;

  SFsTreeNode* NodeOf(HTREEITEM item) const;
  // The phone node above (or at) a device item and the device path of the item: "\" for the
  // phone, folders with a trailing "\", a file without one. Null when there is none.
  SFsTreeNode* DevicePathOf(HTREEITEM item, std::u16string& devicePath) const;
  std::u16string DisplayNameOf(HTREEITEM parent, const SFsTreeNode& node) const;

  [[nodiscard]] DWORD InsertNode(HTREEITEM parent, std::unique_ptr<SFsTreeNode> node, HTREEITEM* inserted,
                                 HTREEITEM insertAfter = TVI_LAST);
  [[nodiscard]] DWORD StartEnumeration(HTREEITEM item);
  // The report of the load with that serial; reports of other loads are dropped.
  void OnEnumerated(DWORD result, LPARAM serial);
  void OnOperationDone(DWORD result, LPARAM operation);
  void DeleteChildren(HTREEITEM item);
  void OnItemDeleted(const NMTREEVIEWW& info);
  void StopWaitTimer();
  void DeleteWaitItem();
  [[nodiscard]] DWORD Descend(HTREEITEM item, std::u16string rest, DWORD& progress);
  // Whether the children of the item's node have been loaded.
  bool IsLevelLoaded(HTREEITEM item) const;
  // Makes the item's level come in (SelectPath waits for it): expands the item, or starts the
  // load of an item that shows open without its level.
  void OpenLevel(HTREEITEM item);

  // Notification handlers; each returns the answer to the notification.
  LRESULT OnGetDisplayInfo(NMTVDISPINFOW& info);
  LRESULT OnItemExpanding(const NMTREEVIEWW& info);
  LRESULT OnItemExpanded(const NMTREEVIEWW& info);
  LRESULT OnBeginDrag(const NMTREEVIEWW& info);
  LRESULT OnBeginLabelEdit(const NMTVDISPINFOW& info);
  LRESULT OnEndLabelEdit(const NMTVDISPINFOW& info);
  LRESULT OnKeyDown(const NMTVKEYDOWN& info);
  // After a rename: tells the parent of the selection again when the renamed item holds it.
  void TellSelectionRenamed(HTREEITEM renamed);
  void DeleteSelectedFile();
  void StartOperation(std::unique_ptr<CTreeOperation> operation, const char* launched, const char* failed);

  // Folders before files, names without regard to case; phones: ready ones first.
  static int CompareItems(LPARAM first, LPARAM second, LPARAM tree);

  DWORD m_modeFlags = 0;
  DWORD m_state = 0;
  CVorImageList m_images;
  // The phones in the tree, by source id.
  std::map<DWORD, SFsTreeNode*> m_phones;
  std::u16string m_pendingPath;
  VOR_UNIQUE_ID m_phoneIdentifier;
  // Nodes made by a level loaded on this thread (the phones at set-up), waiting to be inserted.
  std::vector<std::unique_ptr<SFsTreeNode>> m_pending;
  // Every node of an item, owned here until its item is deleted.
  std::unordered_map<const SFsTreeNode*, std::unique_ptr<SFsTreeNode>> m_nodes;
  HTREEITEM m_phonesRoot = 0;
  HTREEITEM m_shellRoot = 0;
  std::unique_ptr<CTreeEnumeration> m_enumeration;
  // The serial of the load whose report the tree waits for; every start, set-up and release
  // moves it on.
  LPARAM m_levelSerial = 0;
  HTREEITEM m_enumeratedItem = 0;
  HTREEITEM m_waitItem = 0;
  bool m_waitTimer = false;
  std::unique_ptr<CTreeOperation> m_operation;
};
