/*
 * Fills a tree control with two roots, the phones with their file systems and the computer's
 * desktop, and loads each level below them only when it is opened. Opening an item starts a worker
 * for one level; its report comes back as a window message carrying a serial number, and
 * OnEnumerated then turns the nodes it brought into items. The item data points to a node that
 * m_nodes owns, and the item's deletion notice frees it. Renames and deletes on a phone also run
 * in a worker, one at a time, and the tree changes only after they succeed. Release must stop the
 * workers before the nodes and the library go.
 */
#include "src/browse/folders/CFileSystemTree.h"

#include <QIcon>
#include <QString>

#include <new>

#include "platform/ui/Icons.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/browse/folders/CFilesDataSource.h"
#include "src/browse/folders/CMyOleDropSource.h"
#include "src/browse/folders/DevicePaths.h"
#include "src/browse/folders/DragFormats.h"
#include "src/browse/folders/ShellNamespace.h"
#include "src/core/Log.h"
#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorFileSystem.h"

namespace {

constexpr UINT kWaitTextId = 224;
constexpr UINT kPhonesRootTextId = 225;
constexpr UINT kOperationFailedTextId = 531;
constexpr UINT kDeleteQuestionId = 532;
constexpr UINT kWaitIconId = 99;
constexpr UINT kPhonesIconId = 152;
constexpr DWORD kSelectPathUnits = 520;
constexpr DWORD kLabelBytes = 520;
constexpr UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION;  // 36
constexpr UINT kDeleteCaptionId = 543;
constexpr UINT kErrorStyle = 0x80000010u;
// Only a phone reporting this platform value gets the friendly texts for the two internal file
// system names in DisplayNameOf.
constexpr DWORD kPlatformWithInternalFs = 5;

std::u16string ModuleString(UINT id) { return vorLoadString(GetModuleResourceHandle(), id); }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

int CompareIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive);
}

// Adds an icon handle's image and gives the handle back; the application image when there is
// none, so every item shows something.
int AddIconHandle(CImageList& images, HICON icon) {
  if (icon == 0) {
    return CFileSystemTree::kImageApplication;
  }
  const int index = images.Add(icon);
  (void)DestroyIcon(icon);
  return index >= 0 ? index : CFileSystemTree::kImageApplication;
}

// A null icon is treated like a failed addition: both give -1 and so end at the application image.
int AddIcon(CImageList& images, const QIcon& icon) {
  const int index = icon.isNull() ? -1 : images.Add(icon);
  return index >= 0 ? index : CFileSystemTree::kImageApplication;
}

}  // namespace

CFileSystemTree::CFileSystemTree() : m_phoneIdentifier(DefaultTreePhoneIdentifier()) {}

CFileSystemTree::~CFileSystemTree() { (void)Release(); }

std::unique_ptr<CMyOleDropSource> CFileSystemTree::CreateDropSource() {
  return std::make_unique<CMyOleDropSource>(GetSafeHwnd());
}

// The item data serves only as a search key and is not dereferenced before m_nodes confirms it.
// Items without a node, which are the phones root and the wait item, therefore give null, and
// callers have to tell them apart by handle.
SFsTreeNode* CFileSystemTree::NodeOf(HTREEITEM item) const {
  if (item == 0) {
    return nullptr;
  }
  const auto* node = reinterpret_cast<const SFsTreeNode*>(GetItemData(item));
  const auto found = m_nodes.find(node);
  return found != m_nodes.end() ? found->second.get() : nullptr;
}

const SFsTreeNode* CFileSystemTree::GetNode(HTREEITEM item) const { return NodeOf(item); }

// ---- Set-up and release ------------------------------------------------------------------

DWORD CFileSystemTree::Setup(DWORD modeFlags) {
  m_modeFlags = modeFlags;
  // The images are made once and survive a repeated set-up. Items refer to them by fixed index, so
  // the order of the additions (application, wait, phones) has to agree with the kImage constants.
  if ((m_state & kStateImages) == 0 && m_images.Create(16, 16)) {
    const QIcon application = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    (void)m_images.Add(application.isNull() ? shellspace::NamedItemIcon(u"application", false) : application);
    (void)AddIconHandle(m_images, LoadIconW(GetModuleResourceHandle(), kWaitIconId));
    (void)AddIconHandle(m_images, LoadIconW(GetModuleResourceHandle(), kPhonesIconId));
    SetImageList(&m_images);
    m_state |= kStateImages;
  }

  // A level still loading belongs to the items about to go; its report is stale from now on.
  m_enumeration.reset();
  ++m_levelSerial;
  StopWaitTimer();
  // Each deleted item sends a notice that ends in OnItemDeleted, which frees its node, so the
  // nodes need no separate clearing here.
  DeleteAllItems();
  m_enumeratedItem = 0;
  m_pending.clear();
  m_phonesRoot = 0;
  m_shellRoot = 0;
  m_state &= ~kStatePhonesListed;

  DWORD result = 0;
  if ((modeFlags & FSTREE_MODE_PHONES) != 0) {
    // The state bit makes a repeated set-up skip the initialization, and it tells Release that
    // there is one fsFreeLibrary call to make.
    const DWORD code = (m_state & kStateLibrary) != 0 ? 0 : fsInitLibrary();
    if (code != 0) {
      ErrorLog("*: Unable to initialize file system module, error 0x%08X...\n", code);
      result = code;
    } else {
      m_state |= kStateLibrary;
      const std::u16string text = ModuleString(kPhonesRootTextId);
      m_phonesRoot = InsertItem(text.c_str(), kImagePhones, kImagePhones, TVI_ROOT, TVI_LAST);
      if (m_phonesRoot == 0) {
        ErrorLog("*: Unable to insert phones root item!!!\n");
        result = ERROR_VOR_GENERIC;
      } else {
        // The control asks OnGetDisplayInfo whether to draw an expand button, so the answer can
        // change as the level is loaded.
        SetItemChildren(m_phonesRoot, I_CHILDRENCALLBACK);
        m_phones.clear();
        // With the one-phone flag the root starts unlisted, and its level is loaded by
        // StartEnumeration when the root is opened.
        if ((modeFlags & FSTREE_MODE_ONEPHONE) == 0) {
          SLevelRequest request;
          request.kind = ELevelKind::Phones;
          request.modeFlags = modeFlags;
          request.phoneIdentifier = m_phoneIdentifier;
          // The phones are listed on this thread, without a worker, and land directly in
          // m_pending.
          const DWORD listed = EnumerateLevel(request, m_pending);
          m_enumeratedItem = m_phonesRoot;
          // The report is sent as a worker's would be, so OnEnumerated does the insertion in both
          // cases. The serial must be raised and passed in one go: if it stood at 1, it becomes 2
          // and the message carries 2, which matches. Being sent and not posted, it is finished
          // before the desktop's load below sets m_enumeratedItem anew.
          SendMessageW(GetSafeHwnd(), WM_FSTREE_ENUMERATED, listed, ++m_levelSerial);
          TraceLog("*: Vormina! file system support successfully initialized...\n");
        }
      }
    }
  }

  // The two roots are set up independently: a failure with the phones does not keep the desktop
  // from appearing. The result is the latest failure code, or 0 when both went well.
  if ((modeFlags & FSTREE_MODE_PCSHELL) != 0) {
    DWORD code = 0;
    const std::u16string desktop = shellspace::DesktopPath(&code);
    if (desktop.empty()) {
      ErrorLog("*: Unable to obtain desktop folder, error 0x%08X...\n", code != 0 ? code : ERROR_VOR_GENERIC);
      result = code != 0 ? code : ERROR_VOR_GENERIC;
    } else {
      auto node = std::make_unique<SFsTreeNode>();
      node->shellPath = desktop;
      HTREEITEM item = 0;
      // The desktop comes first, as the namespace starts there.
      if (InsertNode(TVI_ROOT, std::move(node), &item, TVI_FIRST) != 0) {
        ErrorLog("*: Unable to add shell item into tree control!!!\n");
        result = ERROR_VOR_GENERIC;
      } else {
        m_shellRoot = item;
        // The desktop's level is loaded at once, without waiting for the user to open it.
        if (const DWORD started = StartEnumeration(item); started != 0) {
          result = started;
        }
        TraceLog("*: Shell space successfully initialized...\n");
      }
    }
  }

  // The desktop was inserted above the phones, so the phones root is scrolled back into view.
  if (m_phonesRoot != 0) {
    EnsureVisible(m_phonesRoot);
  }
  return result;
}

// Runs from both OnDestroy and the destructor. The second run finds the containers empty and the
// library bit cleared, so the library is freed once for each initialization.
DWORD CFileSystemTree::Release() {
  // From here on OnGetDisplayInfo reports no children and OnEnumerated discards what it is given,
  // so messages arriving during the teardown cannot grow the tree again.
  m_state |= kStateClosing;
  StopWaitTimer();
  // The workers first: they use the phone handles that the nodes own.
  m_enumeration.reset();
  ++m_levelSerial;
  m_operation.reset();
  DeleteAllItems();
  m_pending.clear();
  // The nodes hold phone handles and must be gone before fsFreeLibrary below. m_phones only points
  // into them and is emptied right after.
  m_nodes.clear();
  m_phones.clear();
  m_phonesRoot = 0;
  m_shellRoot = 0;
  m_waitItem = 0;
  m_enumeratedItem = 0;
  m_state &= ~(kStateImages | kStatePhonesListed);
  DWORD result = 0;
  if ((m_state & kStateLibrary) != 0) {
    if (const DWORD code = fsFreeLibrary(); code != 0) {
      ErrorLog("*: Unable to free file system module, error 0x%08X...\n", code);
      result = code;
    }
    m_state &= ~kStateLibrary;
  }
  return result;
}

void CFileSystemTree::OnDestroy() { (void)Release(); }

// ---- Nodes and items ---------------------------------------------------------------------

SFsTreeNode* CFileSystemTree::DevicePathOf(HTREEITEM item, std::u16string& devicePath) const {
  // Builds the path from the item upwards. For a file "a.txt" in folder "Docs" under root "C:", it
  // grows from "a.txt" to "Docs\a.txt" to "C:\Docs\a.txt", and the phone node adds the leading
  // "\". A folder ends in "\", as in "\C:\Docs\", and the phone itself gives just "\". Returns the
  // phone's node, or null with an empty path when the item is not on a phone.
  devicePath.clear();
  SFsTreeNode* node = NodeOf(item);
  if (node == nullptr || (node->flags & FSNODE_DEVICE) == 0) {
    return nullptr;
  }
  std::u16string path = node->Kind() == EFsNodeKind::FileSystem && node->IsFile() ? node->name : std::u16string();
  if (node->Kind() == EFsNodeKind::FileSystem && !node->IsFile()) {
    path = node->name + u'\\';
  }
  for (HTREEITEM at = item; (node = NodeOf(at)) != nullptr; at = GetParentItem(at)) {
    if (node->Kind() == EFsNodeKind::Phone) {
      devicePath = u'\\' + path;
      return node;
    }
    // The item's own name is already in the path from above, so only its ancestors are put in
    // front.
    if (at != item) {
      path = node->name + u'\\' + path;
    }
  }
  return nullptr;
}

std::u16string CFileSystemTree::DisplayNameOf(HTREEITEM parent, const SFsTreeNode& node) const {
  // Only direct children of a phone can be renamed for display; a deeper folder that happens to be
  // called "%FSROOT%" keeps its name.
  const SFsTreeNode* parentNode = NodeOf(parent);
  if (parentNode == nullptr || parentNode->Kind() != EFsNodeKind::Phone) {
    return node.name;
  }
  // The roots of a phone's file systems have names for programs, not people.
  DWORD platform = 0;
  DWORD size = sizeof(platform);
  if (parentNode->phone.GetSourceParameter(SRCPROP_PLATFORM, &platform, &size) != 0) {
    return node.name;
  }
  if (platform == kPlatformWithInternalFs) {
    if (EqualsIgnoringCase(node.name, u"%INTERNALFS1%")) {
      return u"Files";
    }
    if (EqualsIgnoringCase(node.name, u"%INTERNALFS2%")) {
      return u"Internal Files";
    }
  }
  // These two names are compared exactly and on every platform, whereas the internal ones above
  // ignore case and need the platform value 5.
  if (node.name == u"%FSROOT%") {
    return u"Files";
  }
  if (node.name == u"%EXTERNALROOT%") {
    return u"Your files";
  }
  return node.name;
}

// Takes over the node in every case: on success m_nodes owns it until the item is deleted, on
// failure it is destroyed and *inserted stays 0.
DWORD CFileSystemTree::InsertNode(HTREEITEM parent, std::unique_ptr<SFsTreeNode> node, HTREEITEM* inserted,
                                  HTREEITEM insertAfter) {
  *inserted = 0;
  std::u16string text;
  int image = kImageApplication;
  switch (node->Kind()) {
    case EFsNodeKind::Shell:
      text = shellspace::DisplayName(node->shellPath);
      node->SetName(text);
      image = AddIcon(m_images, shellspace::PathIcon(node->shellPath));
      break;
    case EFsNodeKind::Phone: {
      HICON icon = 0;
      DWORD size = sizeof(icon);
      // The reply counts as an icon handle only when it has exactly a handle's size; anything else
      // falls back to the application image.
      if (node->phone.GetSourceParameter(SRCPROP_ICON, &icon, &size) != 0 || size != sizeof(icon)) {
        icon = 0;
      }
      image = AddIconHandle(m_images, icon);
      // Two spare zero bytes follow the size offered to the phone.
      std::vector<BYTE> label(kLabelBytes + 2, 0);
      DWORD labelSize = kLabelBytes;
      if (node->phone.GetSourceParameter(SRCPROP_LABEL, label.data(), &labelSize) == 0) {
        std::u16string value;
        // Joins byte pairs, low byte first, up to the first zero unit or the end of the reply,
        // whichever comes earlier. The bytes 41 00 42 00 00 00 with size 6 give "AB"; a single
        // left-over byte is ignored because at + 1 must still be inside.
        for (std::size_t at = 0; at + 1 < std::min<std::size_t>(labelSize, kLabelBytes); at += 2) {
          const char16_t unit = static_cast<char16_t>(label[at] | (label[at + 1] << 8));
          if (unit == 0) {
            break;
          }
          value.push_back(unit);
        }
        node->SetName(value);
      }
      text = node->name;
      break;
    }
    case EFsNodeKind::FileSystem:
      // Only the shown text is made friendly. The node keeps the phone's own name, from which
      // paths are built and by which SelectPath searches.
      text = DisplayNameOf(parent, *node);
      image = AddIcon(m_images, shellspace::NamedItemIcon(node->name, !node->IsFile()));
      break;
  }
  TVINSERTSTRUCTW insert;
  insert.hParent = parent;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
  insert.item.pszText = text.data();
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  insert.item.cChildren = I_CHILDRENCALLBACK;
  insert.item.stateMask = TVIS_BOLD;
  insert.item.state = (node->flags & FSNODE_BOLD) != 0 ? TVIS_BOLD : 0;
  insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
  // Owned before the control can ask about it (the children callback comes during insertion).
  SFsTreeNode* const raw = node.get();
  m_nodes.emplace(raw, std::move(node));
  const HTREEITEM item = InsertItem(insert);
  // On failure no item refers to the node, so no deletion notice will come for it and it has to be
  // removed here.
  if (item == 0) {
    ErrorLog("*: Unable to insert item for shell node!!!\n");
    m_nodes.erase(raw);
    return ERROR_VOR_GENERIC;
  }
  // Lets SelectPath find a phone by its source number, and tells a later phone listing which
  // phones are already in the tree.
  if (raw->Kind() == EFsNodeKind::Phone) {
    m_phones[raw->sourceId] = raw;
  }
  *inserted = item;
  return 0;
}

// The one place where a node ends its life with its item, whichever way the item was deleted.
// Every stored handle equal to this item is cleared too, since the control may give the same value
// to a later item.
void CFileSystemTree::OnItemDeleted(const NMTREEVIEWW& info) {
  const HTREEITEM item = info.itemOld.hItem;
  if (item == m_waitItem) {
    m_waitItem = 0;
  }
  if (item == m_enumeratedItem) {
    // The level being loaded has nowhere to go; its nodes are dropped when it reports.
    m_enumeratedItem = 0;
  }
  if (item == m_phonesRoot) {
    m_phonesRoot = 0;
  }
  if (item == m_shellRoot) {
    m_shellRoot = 0;
  }
  // The notice carries the item data itself, so the node is found without asking the control about
  // an item that is on its way out.
  const auto* node = reinterpret_cast<const SFsTreeNode*>(info.itemOld.lParam);
  const auto found = m_nodes.find(node);
  if (found == m_nodes.end()) {
    return;
  }
  // The source number is read from the node, so the phone's entry has to go before the node does.
  if (found->second->Kind() == EFsNodeKind::Phone) {
    m_phones.erase(found->second->sourceId);
  }
  m_nodes.erase(found);
}

void CFileSystemTree::DeleteChildren(HTREEITEM item) {
  // Asks for the first child afresh each time, because a deleted item can no longer lead to its
  // sibling. A failed deletion must end the loop, or the same child would come back forever.
  for (HTREEITEM child = GetChildItem(item); child != 0; child = GetChildItem(item)) {
    if (!DeleteItem(child)) {
      ErrorLog("*: Recursive FreeItems() failed with 0x%08X error...\n", ERROR_VOR_GENERIC);
      return;
    }
  }
}

// ---- Paths -------------------------------------------------------------------------------

DWORD CFileSystemTree::GetSelectedPath(std::u16string& path) const {
  path.clear();
  const HTREEITEM selected = GetSelectedItem();
  // With nothing selected the result is 0 and the path is empty, so success alone does not mean
  // that there is a path.
  return selected == 0 ? 0 : GetItemPath(selected, path);
}

DWORD CFileSystemTree::GetItemPath(HTREEITEM item, std::u16string& path) const {
  path.clear();
  const SFsTreeNode* node = NodeOf(item);
  // The phones root and the wait item have no path. That is reported as success with an empty
  // path, and callers such as OnBeginDrag test for it.
  if (node == nullptr) {
    return 0;
  }
  switch (node->Kind()) {
    case EFsNodeKind::Shell:
      if (node->shellPath.empty()) {
        ErrorLog("*: Unable to obtain full path from idl!!!\n");
        return ERROR_VOR_GENERIC;
      }
      path = node->shellPath;
      return 0;
    case EFsNodeKind::Phone:
    case EFsNodeKind::FileSystem: {
      std::u16string devicePath;
      const SFsTreeNode* phone = DevicePathOf(item, devicePath);
      if (phone == nullptr) {
        ErrorLog("*: Unhandled node type: 0x%08X...\n", node->flags);
        return ERROR_VOR_GENERIC;
      }
      // A folder's own path has no trailing separator; the phone's root keeps its "\".
      if (devicePath.size() > 1 && devicePath.back() == u'\\') {
        devicePath.pop_back();
      }
      return LocalPathOfDeviceFile(phone->phone.GetHandle(), devicePath, path);
    }
  }
  return ERROR_VOR_GENERIC;
}

bool CFileSystemTree::IsFolderSelected() const {
  const SFsTreeNode* node = NodeOf(GetSelectedItem());
  // Also true when nothing is selected or the item has no node: the answer really means "no file
  // is selected".
  return node == nullptr || !node->IsFile();
}

// The return value tells whether the path could be converted, and progress tells how far the
// search came. A path that is not on a phone, or is on a phone the tree does not show, returns 0
// with FSTREE_SELECT_NOTFOUND.
DWORD CFileSystemTree::SelectPath(const std::u16string& path, DWORD& progress) {
  progress = FSTREE_SELECT_NOTFOUND;
  SConvertedPath converted;
  if (const DWORD code = ConvertPcPath(path, kSelectPathUnits, converted); code != 0) {
    ErrorLog("*: fsPath2VOPath() failed with 0x%08X error...\n", code);
    return code;
  }
  if (!converted.OnPhone()) {
    return 0;
  }
  const CSource* object = converted.source.GetSourceObject();
  if (object == nullptr || m_phonesRoot == 0) {
    return 0;
  }
  const auto phone = m_phones.find(object->GetNumber());
  if (phone == m_phones.end()) {
    return 0;
  }
  HTREEITEM phoneItem = 0;
  // m_phones knows the node but not its item, so the item is found by comparing node pointers
  // among the children of the phones root.
  for (HTREEITEM child = GetChildItem(m_phonesRoot); child != 0; child = GetNextSiblingItem(child)) {
    if (NodeOf(child) == phone->second) {
      phoneItem = child;
      break;
    }
  }
  if (phoneItem == 0) {
    return 0;
  }
  std::u16string rest = converted.path;
  // "\C:\Docs" becomes "C:\Docs"; a path of just "\" becomes empty and selects the phone itself.
  if (!rest.empty() && rest.front() == u'\\') {
    rest.erase(0, 1);
  }
  // The children cannot be searched before they are loaded, so the load is started and the caller
  // has to try the whole path again later.
  if (!rest.empty() && !IsLevelLoaded(phoneItem)) {
    OpenLevel(phoneItem);
    progress = FSTREE_SELECT_PENDING;
    return 0;
  }
  return Descend(phoneItem, rest, progress);
}

bool CFileSystemTree::IsLevelLoaded(HTREEITEM item) const {
  const SFsTreeNode* node = NodeOf(item);
  // Means that a report has arrived for the level, not that it succeeded or that it brought
  // anything.
  return node != nullptr && (node->flags & FSNODE_ENUMERATED) != 0;
}

void CFileSystemTree::OpenLevel(HTREEITEM item) {
  if ((GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) == 0) {
    Expand(item, TVE_EXPAND);
    return;
  }
  // Shown open without its level: it was opened while another level was loading, which
  // refused its load. A refusal now leaves it to the next report, which takes the path up
  // again.
  (void)StartEnumeration(item);
}

// Walks one path part per round. "C:\Docs\a.txt" looks for "C:" with "Docs\a.txt" left, then
// "Docs" with "a.txt" left, then "a.txt" with nothing left, which selects it. It ends as done, not
// found or pending. No position is kept for a pending walk; the retry starts again at the phone.
DWORD CFileSystemTree::Descend(HTREEITEM item, std::u16string rest, DWORD& progress) {
  while (!rest.empty() && rest.back() == u'\\') {
    rest.pop_back();
  }
  for (;;) {
    if (rest.empty()) {
      SelectItem(item);
      EnsureVisible(item);
      progress = FSTREE_SELECT_DONE;
      return 0;
    }
    const std::size_t separator = rest.find(u'\\');
    const std::u16string component = rest.substr(0, separator);
    rest = separator == std::u16string::npos ? std::u16string() : rest.substr(separator + 1);
    // Names on the phone, not the texts shown: a root such as "%FSROOT%" shows as "Files".
    HTREEITEM match = 0;
    for (HTREEITEM child = GetChildItem(item); child != 0 && match == 0; child = GetNextSiblingItem(child)) {
      const SFsTreeNode* node = NodeOf(child);
      const std::u16string name = node != nullptr ? node->name : GetItemText(child);
      if (EqualsIgnoringCase(name, component)) {
        match = child;
      }
    }
    if (match == 0) {
      progress = FSTREE_SELECT_NOTFOUND;
      return 0;
    }
    // Only a level that must be searched further has to be loaded. The last part is selected
    // without opening it, even when it is a folder.
    if (!rest.empty() && !IsLevelLoaded(match)) {
      OpenLevel(match);
      progress = FSTREE_SELECT_PENDING;
      return 0;
    }
    item = match;
  }
}

DWORD CFileSystemTree::SelectAtStart(const std::u16string& path) {
  DWORD progress = FSTREE_SELECT_NOTFOUND;
  const DWORD code = SelectPath(path, progress);
  // OnEnumerated repeats the search after each report until the path is found or a part of it
  // proves missing, so a deep path opens one level per report.
  if (progress == FSTREE_SELECT_PENDING) {
    m_pendingPath = path;
  }
  return code;
}

// ---- Enumeration -------------------------------------------------------------------------

DWORD CFileSystemTree::StartEnumeration(HTREEITEM item) {
  // One level loads at a time, since there is a single m_enumeratedItem and a single wait item.
  // The refused item is not marked as loaded and can be tried again.
  if (m_enumeration) {
    return ERROR_VOR_GENERIC;
  }
  SFsTreeNode* node = NodeOf(item);
  // The loaded mark is kept in the node, except for the phones root, which has no node and uses a
  // state bit instead.
  const bool enumerated = node != nullptr ? (node->flags & FSNODE_ENUMERATED) != 0
                                          : item == m_phonesRoot && (m_state & kStatePhonesListed) != 0;
  if (enumerated) {
    TraceLog("*: Item already enumerated...\n");
    return 0;
  }
  SLevelRequest request;
  request.modeFlags = m_modeFlags;
  if (node == nullptr) {
    if (item != m_phonesRoot) {
      // The wait item has nothing below it.
      return 0;
    }
    request.kind = ELevelKind::Phones;
    request.phoneIdentifier = m_phoneIdentifier;
    for (const auto& [id, phone] : m_phones) {
      request.knownSourceIds.insert(id);
    }
  } else if (node->Kind() == EFsNodeKind::Shell) {
    request.kind = ELevelKind::Shell;
    request.shellPath = node->shellPath;
    request.isDesktop = item == m_shellRoot;
  } else {
    const SFsTreeNode* phone = DevicePathOf(item, request.devicePath);
    // A node with no phone above it still gets a request, of kind Unknown and with the node's
    // flags in it, rather than failing here.
    request.kind = phone != nullptr ? ELevelKind::Device : ELevelKind::Unknown;
    request.phone = phone != nullptr ? phone->phone.GetHandle() : 0;
    request.unknownKind = node->flags;
  }
  auto enumeration = std::make_unique<CTreeEnumeration>(GetSafeHwnd(), std::move(request), ++m_levelSerial);
  m_waitTimer = SetTimer(GetSafeHwnd(), kWaitTimerId, kWaitTimerMs, nullptr) != 0;
  // The item and the timer are set before the worker starts and taken back if it cannot. The
  // worker's report is a posted message, so it is handled only after this method has returned and
  // m_enumeration is in place.
  m_enumeratedItem = item;
  if (const DWORD code = enumeration->Start(); code != 0) {
    ErrorLog("*: Unable to launch enumeration thread, error 0x%08X...\n", code);
    StopWaitTimer();
    m_enumeratedItem = 0;
    return code;
  }
  m_enumeration = std::move(enumeration);
  return 0;
}

void CFileSystemTree::OnTimer(UINT_PTR timerId) {
  if (timerId != kWaitTimerId) {
    return;
  }
  // The timer serves once per load: a level that arrives sooner never shows the wait item.
  StopWaitTimer();
  if (m_enumeratedItem == 0 || m_waitItem != 0 || !m_enumeration) {
    return;
  }
  const std::u16string text = ModuleString(kWaitTextId);
  m_waitItem = InsertItem(text.c_str(), kImageWait, kImageWait, m_enumeratedItem, TVI_LAST);
  // The expansion asks for the level once more through OnItemExpanding; StartEnumeration refuses
  // because m_enumeration is still set.
  Expand(m_enumeratedItem, TVE_EXPAND);
}

void CFileSystemTree::StopWaitTimer() {
  // The flag allows this call from any state without KillTimer failing on a timer that is not
  // running.
  if (!m_waitTimer) {
    return;
  }
  m_waitTimer = false;
  if (!KillTimer(GetSafeHwnd(), kWaitTimerId)) {
    ErrorLog("*: Unable to kill wait timer, error 0x%08X...\n", GetLastError());
  }
}

void CFileSystemTree::DeleteWaitItem() {
  if (m_waitItem != 0) {
    const HTREEITEM wait = m_waitItem;
    m_waitItem = 0;
    DeleteItem(wait);
  }
}

void CFileSystemTree::OnEnumerated(DWORD result, LPARAM serial) {
  if (serial != m_levelSerial) {
    // A load given up by a set-up or release: the level it was for has gone, and the load now
    // running (if any) must not be collected before it has ended.
    return;
  }
  const HTREEITEM item = m_enumeratedItem;
  // The mark has to be set before the item is expanded below. Otherwise OnItemExpanding would find
  // the level not loaded and start loading it again. A failed load is marked as well.
  if (SFsTreeNode* node = NodeOf(item)) {
    node->flags |= FSNODE_ENUMERATED;
  } else if (item != 0 && item == m_phonesRoot) {
    m_state |= kStatePhonesListed;
  }
  if (m_enumeration) {
    // It has posted its last word; this only collects it.
    (void)m_enumeration->Stop();
    // A worker's nodes join m_pending here; the phones listed by Setup are already in it and have
    // no worker.
    for (auto& node : m_enumeration->Nodes()) {
      m_pending.push_back(std::move(node));
    }
    m_enumeration.reset();
  }
  StopWaitTimer();
  DeleteWaitItem();
  m_enumeratedItem = 0;
  // The item was deleted while its level was loading, or the tree is closing, so the nodes have no
  // parent to go under.
  if (item == 0 || (m_state & kStateClosing) != 0) {
    m_pending.clear();
    return;
  }
  // OnGetDisplayInfo reads this flag for a loaded level; without it the item would lose its expand
  // button despite having children.
  if (!m_pending.empty()) {
    if (SFsTreeNode* node = NodeOf(item)) {
      node->flags |= FSNODE_HASCHILDREN;
    }
  }
  std::vector<std::unique_ptr<SFsTreeNode>> pending = std::move(m_pending);
  m_pending.clear();
  for (auto& node : pending) {
    HTREEITEM inserted = 0;
    if (InsertNode(item, std::move(node), &inserted) != 0) {
      ErrorLog("*: Unable to add enumerated item into control!!!\n");
    }
  }
  // Makes the control ask again, so that a level which turned out empty loses the button it was
  // given in advance.
  SetItemChildren(item, I_CHILDRENCALLBACK);
  Expand(item, TVE_EXPAND);
  // The items were appended in the order they arrived, so the level is sorted once, after all of
  // them are in.
  SortChildrenCB(item, &CFileSystemTree::CompareItems, reinterpret_cast<LPARAM>(this));
  if (result != 0) {
    TraceLog("*: Enumeration finished with 0x%08X error...\n", result);
  }
  // Comes last because the search needs the new children in place, and because it may start the
  // next level, which StartEnumeration allows only after m_enumeration has been reset.
  if (!m_pendingPath.empty()) {
    const std::u16string path = m_pendingPath;
    DWORD progress = FSTREE_SELECT_NOTFOUND;
    (void)SelectPath(path, progress);
    if (progress != FSTREE_SELECT_PENDING) {
      m_pendingPath.clear();
    }
  }
}

// Pinned nodes come first. Phones then go bold before plain, other nodes folders before files, and
// ties are settled by name without regard to case. Folders "b" and "A" with a file "a.txt" sort as
// "A", "b", "a.txt". The nodes' names are compared, not the texts shown.
int CFileSystemTree::CompareItems(LPARAM first, LPARAM second, LPARAM tree) {
  const auto* self = reinterpret_cast<const CFileSystemTree*>(tree);
  const auto a = self->m_nodes.find(reinterpret_cast<const SFsTreeNode*>(first));
  const auto b = self->m_nodes.find(reinterpret_cast<const SFsTreeNode*>(second));
  if (a == self->m_nodes.end() || b == self->m_nodes.end()) {
    return 0;
  }
  const SFsTreeNode& x = *a->second;
  const SFsTreeNode& y = *b->second;
  if (x.pinnedFirst != y.pinnedFirst) {
    return x.pinnedFirst ? -1 : 1;
  }
  if (x.Kind() == EFsNodeKind::Phone) {
    const bool xBold = (x.flags & FSNODE_BOLD) != 0;
    const bool yBold = (y.flags & FSNODE_BOLD) != 0;
    if (xBold != yBold) {
      return xBold ? -1 : 1;
    }
    return CompareIgnoringCase(x.name, y.name);
  }
  if (x.IsFile() != y.IsFile()) {
    return x.IsFile() ? 1 : -1;
  }
  return CompareIgnoringCase(x.name, y.name);
}

// ---- Messages and notifications -----------------------------------------------------------

LRESULT CFileSystemTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // An exception must not leave a window procedure, so it is logged here and the message counts as
  // handled.
  try {
    switch (message) {
      case WM_FSTREE_ENUMERATED:
        OnEnumerated(static_cast<DWORD>(wParam), lParam);
        return 0;
      case WM_FSTREE_OPERATIONDONE:
        OnOperationDone(static_cast<DWORD>(wParam), lParam);
        return 0;
      default:
        return CTreeCtrl::WindowProc(message, wParam, lParam);
    }
  } catch (const std::bad_alloc&) {
    ErrorLog("*: CFileSystemTree ran out of memory!!!\n");
    return 0;
  } catch (...) {
    LogInternalError(kModuleName, "CFileSystemTree::WindowProc");
    return 0;
  }
}

// The parent's notifications come back here first. True means that *result is the final answer;
// false lets the parent dialog handle the notification as well.
bool CFileSystemTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY || lParam == 0) {
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  }
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  try {
    switch (header->code) {
      case TVN_GETDISPINFOW:
        *result = OnGetDisplayInfo(*reinterpret_cast<NMTVDISPINFOW*>(lParam));
        return true;
      case TVN_ITEMEXPANDINGW:
        *result = OnItemExpanding(*reinterpret_cast<NMTREEVIEWW*>(lParam));
        return true;
      case TVN_ITEMEXPANDEDW:
        *result = OnItemExpanded(*reinterpret_cast<NMTREEVIEWW*>(lParam));
        return true;
      case TVN_BEGINDRAGW:
        *result = OnBeginDrag(*reinterpret_cast<NMTREEVIEWW*>(lParam));
        return true;
      case TVN_BEGINLABELEDITW:
        *result = OnBeginLabelEdit(*reinterpret_cast<NMTVDISPINFOW*>(lParam));
        return true;
      case TVN_ENDLABELEDITW:
        *result = OnEndLabelEdit(*reinterpret_cast<NMTVDISPINFOW*>(lParam));
        return true;
      case TVN_KEYDOWN:
        *result = OnKeyDown(*reinterpret_cast<NMTVKEYDOWN*>(lParam));
        // The dialog may look at keys too.
        return false;
      case TVN_DELETEITEMW:
        // The node is freed here, so a parent that receives this notice afterwards must not rely
        // on the item's data.
        OnItemDeleted(*reinterpret_cast<NMTREEVIEWW*>(lParam));
        return false;
      default:
        return false;
    }
  } catch (const std::bad_alloc&) {
    ErrorLog("*: CFileSystemTree ran out of memory!!!\n");
  } catch (...) {
    LogInternalError(kModuleName, "CFileSystemTree::OnChildNotify");
  }
  *result = 0;
  return true;
}

LRESULT CFileSystemTree::OnGetDisplayInfo(NMTVDISPINFOW& info) {
  // Only the child count is left to the callback; text and images were given at insertion.
  if ((info.item.mask & TVIF_CHILDREN) == 0) {
    return 0;
  }
  const SFsTreeNode* node = NodeOf(info.item.hItem);
  if ((m_state & kStateClosing) != 0 || (node != nullptr && node->IsFile())) {
    info.item.cChildren = 0;
  } else if (node != nullptr && (node->flags & FSNODE_ENUMERATED) != 0) {
    info.item.cChildren = (node->flags & FSNODE_HASCHILDREN) != 0 ? 1 : 0;
  } else if (node == nullptr && info.item.hItem != m_phonesRoot) {
    info.item.cChildren = 0;  // the wait item
  } else {
    // A folder not yet loaded, or the phones root, is assumed to have children, as finding out
    // would mean loading the level.
    info.item.cChildren = 1;
  }
  return 0;
}

LRESULT CFileSystemTree::OnItemExpanding(const NMTREEVIEWW& info) {
  if (info.action == TVE_EXPAND) {
    // A refused start (another level is loading) only leaves this level empty for now.
    (void)StartEnumeration(info.itemNew.hItem);
  }
  // FALSE lets the expansion go on; the children are added when the report arrives.
  return FALSE;
}

LRESULT CFileSystemTree::OnItemExpanded(const NMTREEVIEWW& info) {
  if (info.action != TVE_COLLAPSE) {
    return 0;
  }
  const HTREEITEM item = info.itemNew.hItem;
  // Closing an item forgets its level, so that opening it again reads the current content. The
  // phones root has no node and keeps its list.
  if (SFsTreeNode* node = NodeOf(item)) {
    if (item == m_enumeratedItem) {
      // Its level is still loading; it will be put in when it arrives.
      return 0;
    }
    node->flags &= ~(FSNODE_ENUMERATED | FSNODE_HASCHILDREN);
    // If a level further down was loading, its item goes too; OnItemDeleted then clears
    // m_enumeratedItem and the report is discarded.
    DeleteChildren(item);
    SetItemChildren(item, I_CHILDRENCALLBACK);
  }
  return 0;
}

LRESULT CFileSystemTree::OnBeginDrag(const NMTREEVIEWW& info) {
  try {
    const HTREEITEM item = info.itemNew.hItem;
    SelectItem(item);
    std::u16string path;
    if (GetItemPath(item, path) != 0 || path.empty()) {
      return 0;
    }
    std::unique_ptr<CMyOleDropSource> dropSource = CreateDropSource();
    if (!dropSource) {
      ErrorLog("*: Unable to create ole drop source object!!!\n");
      return 0;
    }
    auto data = std::make_unique<CFilesDataSource>();
    if (const DWORD code = data->Attach(path); code != 0) {
      ErrorLog("*: Unable to add file into data source, error 0x%08X...\n", code);
      return 0;
    }
    data->PrepareFormats();
    // The effect is only logged. The tree removes no item itself, even after a move.
    const DWORD effect = dropSource->DoDragDrop(std::move(data), DROPEFFECT_COPY | DROPEFFECT_MOVE);
    TraceLog("*: Effect: 0x%08X...\n", effect);
  } catch (const std::bad_alloc&) {
    ErrorLog("*: CFileSystemTree::OnBeginDrag() ran out of memory!!!\n");
  } catch (...) {
    ErrorLog("*: CFileSystemTree::OnBeginDrag() catched!!!\n");
  }
  return 0;
}

LRESULT CFileSystemTree::OnBeginLabelEdit(const NMTVDISPINFOW& info) {
  if ((m_modeFlags & FSTREE_MODE_RENAME) == 0) {
    // TRUE keeps the edit box from opening, FALSE allows it.
    return TRUE;
  }
  const SFsTreeNode* node = NodeOf(info.item.hItem);
  if (node == nullptr || node->Kind() != EFsNodeKind::FileSystem) {
    ErrorLog("*: On this item rename cannot be performed!!!\n");
    return TRUE;
  }
  return FALSE;
}

LRESULT CFileSystemTree::OnEndLabelEdit(const NMTVDISPINFOW& info) {
  // A null text means that the user cancelled the edit.
  if (info.item.pszText == nullptr) {
    return FALSE;
  }
  const HTREEITEM item = info.item.hItem;
  const std::u16string name(info.item.pszText);
  const SFsTreeNode* node = NodeOf(item);
  if (node == nullptr || node->Kind() != EFsNodeKind::FileSystem || name == node->name) {
    return FALSE;
  }
  std::u16string oldPath;
  DWORD code = GetItemPath(item, oldPath);
  if (code == 0 && !IsValidNewName(name)) {
    code = ERROR_INVALID_NAME;
  }
  if (code != 0) {
    // Passing 0 as the operation reports the failure without touching a rename or delete that is
    // still running.
    OnOperationDone(code, 0);
    return FALSE;
  }
  // Has to be made before the next statement moves oldPath away.
  std::u16string newPath = ReplaceLastPathPart(oldPath, name);
  StartOperation(std::make_unique<CTreeOperation>(GetSafeHwnd(), ETreeOperation::Rename, item, std::move(oldPath),
                                                  std::move(newPath)),
                 "*: Renaming thread successfully launched!!!\n", "*: Unable to launch renaming thread, error 0x%08X...\n");
  // The text changes when the phone has taken the new name.
  return FALSE;
}

LRESULT CFileSystemTree::OnKeyDown(const NMTVKEYDOWN& info) {
  // The flag turns off F2 along with the delete key. Where F2 is allowed, OnBeginLabelEdit still
  // decides whether the item can be renamed.
  if ((m_modeFlags & FSTREE_MODE_NODELETE) != 0) {
    return 0;
  }
  if (info.wVKey == VK_F2) {
    if (const HTREEITEM selected = GetSelectedItem(); selected != 0) {
      EditLabel(selected);
    }
    return 0;
  }
  if (info.wVKey == VK_DELETE) {
    DeleteSelectedFile();
  }
  return 0;
}

void CFileSystemTree::DeleteSelectedFile() {
  const HTREEITEM selected = GetSelectedItem();
  const SFsTreeNode* node = NodeOf(selected);
  // Only files on a phone can be deleted here; folders, phones and computer items just beep.
  if (node == nullptr || node->Kind() != EFsNodeKind::FileSystem || !node->IsFile()) {
    TraceLog("*: Nothing to delete...\n");
    MessageBeep(MB_ICONWARNING);
    return;
  }
  const std::u16string question = ModuleString(kDeleteQuestionId);
  const std::u16string caption = ModuleString(kDeleteCaptionId);
  if (vorMessageBoxW(GetSafeHwnd(), question.c_str(), caption.c_str(), kQuestionStyle, nullptr) != IDYES) {
    return;
  }
  // The question ran a nested loop: the item may have gone meanwhile.
  std::u16string path;
  // The node pointer taken before the question may be stale by now, so the item is looked up
  // again.
  if (NodeOf(selected) == nullptr || GetItemPath(selected, path) != 0 || path.empty()) {
    return;
  }
  StartOperation(std::make_unique<CTreeOperation>(GetSafeHwnd(), ETreeOperation::Delete, selected, std::move(path),
                                                  std::u16string()),
                 "*: Deleting thread successfully launched!!!\n", "*: Unable to launch deleting thread, error 0x%08X...\n");
}

void CFileSystemTree::StartOperation(std::unique_ptr<CTreeOperation> operation, const char* launched,
                                     const char* failed) {
  // The new operation is destroyed on return, while the running one keeps its place in
  // m_operation.
  if (m_operation) {
    // One rename or delete at a time; the user tries again when it is done.
    ErrorLog(failed, ERROR_BUSY);
    OnOperationDone(ERROR_BUSY, 0);
    return;
  }
  if (const DWORD code = operation->Start(); code != 0) {
    ErrorLog(failed, code);
    OnOperationDone(code, 0);
    return;
  }
  m_operation = std::move(operation);
  TraceLog("%s", launched);
}

void CFileSystemTree::TellSelectionRenamed(HTREEITEM renamed) {
  // The selected item's path has changed when it or one of its folders was renamed: whoever
  // shows that path hears of it as of a new selection.
  const HTREEITEM selected = GetSelectedItem();
  HTREEITEM ancestor = selected;
  // Climbs from the selection towards the root. Reaching 0 means that the renamed item is not
  // above the selection, whose path is then unchanged.
  while (ancestor != 0 && ancestor != renamed) {
    ancestor = GetParentItem(ancestor);
  }
  if (selected == 0 || ancestor == 0) {
    return;
  }
  NMTREEVIEWW info;
  info.hdr.hwndFrom = GetSafeHwnd();
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(GetSafeHwnd()));
  info.hdr.code = TVN_SELCHANGEDW;
  // Old and new item are the same, since only the path has changed, not the selection.
  info.itemOld.hItem = selected;
  info.itemNew.hItem = selected;
  SendMessageW(GetParent(GetSafeHwnd()), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info.hdr));
}

// Comes either from a worker's message, with the operation's address, or directly from this class
// with 0 for a failure before any worker ran.
void CFileSystemTree::OnOperationDone(DWORD result, LPARAM operation) {
  std::unique_ptr<CTreeOperation> done;
  if (operation != 0) {
    if (!m_operation || reinterpret_cast<LPARAM>(m_operation.get()) != operation) {
      // Not ours (any more): the tree was set up again or released.
      return;
    }
    // Taken out of m_operation first, so that a new operation can start while the error message
    // below is on screen.
    done = std::move(m_operation);
    (void)done->Stop();
  }
  if (done && result == 0) {
    const HTREEITEM item = done->GetItem();
    // The folder may have been closed while the worker ran, so the item can be gone; the phone has
    // changed all the same and there is nothing to update.
    if (SFsTreeNode* node = NodeOf(item)) {
      switch (done->GetKind()) {
        case ETreeOperation::Rename: {
          // The node takes the new name before the parent is told, because a parent asking for the
          // path in reply gets it built from the node.
          node->SetName(done->GetNewName());
          const std::u16string text = DisplayNameOf(GetParentItem(item), *node);
          SetItemText(item, text.c_str());
          TellSelectionRenamed(item);
          break;
        }
        case ETreeOperation::Delete:
          // The deletion notice frees the node during this call, so the node pointer must not be
          // used after it.
          DeleteItem(item);
          break;
      }
    }
  }
  if (result == 0 || result == VOR_E_CANCELLED) {
    return;
  }
  std::vector<WCHAR> text(260, 0);
  // When no text is found for the code, the message is still shown, with an empty text in its
  // place.
  if (vorGetItemTextW(0, result, text.data(), static_cast<DWORD>(text.size())) != 0) {
    text[0] = 0;
  }
  text.back() = 0;
  const std::u16string message = FormatTextMessage(ModuleString(kOperationFailedTextId), {std::u16string_view(text.data())});
  (void)vorMessageBoxW(GetSafeHwnd(), message.c_str(), nullptr, kErrorStyle, nullptr);
}
