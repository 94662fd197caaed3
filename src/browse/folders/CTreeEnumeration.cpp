/*
 * Builds the nodes for one level of the tree: the phones, a PC folder or a phone folder.
 * EnumerateLevel picks the loader by the request's kind, and each loader appends to the caller's
 * vector, so a nonzero result can come with a partly filled level. CTreeEnumeration runs this on a
 * worker thread with its own copy of the request, collects into m_nodes, then posts the result and
 * the serial to the tree window. m_nodes belongs to the worker until Stop has returned; only then
 * may the tree take the nodes.
 */
#include "src/browse/folders/CTreeEnumeration.h"

#include <new>

#include "platform/ui/Window.h"
#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/browse/folders/DeviceFolderWalk.h"
#include "src/browse/folders/DevicePaths.h"
#include "src/browse/folders/ShellNamespace.h"
#include "src/core/Log.h"
#include "src/device/SourceKind.h"
#include "src/device/SourceTests.h"

namespace {

// Kinds (GetSourceKind) whose sources have a file system the tree may show.
bool IsFileSystemKind(DWORD kind) { return kind == 1 || kind == 4 || kind == 6; }

std::unique_ptr<SFsTreeNode> NewShellNode(const std::u16string& path, bool file) {
  auto node = std::make_unique<SFsTreeNode>();
  node->shellPath = path;
  if (file) {
    node->flags |= FSNODE_FILE;
  }
  return node;
}

// One phone node, or none. 0 with no node for a source the tree does not show.
DWORD MakePhoneNode(const SLevelRequest& request, DWORD sourceId, std::unique_ptr<SFsTreeNode>& node) {
  node.reset();
  // Ids already in the tree are skipped before the source is opened, so loading the phones again
  // adds no duplicates.
  if (request.knownSourceIds.count(sourceId) != 0) {
    return 0;
  }
  CVorDataSource source;
  if (const DWORD code = source.Open(sourceId); code != 0) {
    ErrorLog("*: Unable to open data source, error 0x%08X...\n", code);
    return code;
  }
  // Mode 0x100 narrows the list to the phone whose identifier matches; others are passed over
  // without an error.
  if ((request.modeFlags & 0x100) != 0) {
    const CSource* object = source.GetSourceObject();
    if (object == nullptr || !(object->GetUniqueId() == request.phoneIdentifier)) {
      return 0;
    }
  }
  if (!IsFileSystemKind(GetSourceKind(source)) || !HasCapability(source, CAPABILITY_FILESYSTEM)) {
    return 0;
  }
  // Only mode 0x40 turns an unavailable source into an error here; without it the load goes on to
  // prepare the file system.
  if ((request.modeFlags & 0x40) != 0 && IsSourceUnavailable(source)) {
    ErrorLog("*: File system is not supported...\n");
    return ERROR_INVALID_PARAMETER;
  }
  if (const DWORD code = source.PrepareFileSystem(SRCCLASS_FSROOT); code != 0) {
    ErrorLog("*: Unable to create fs node, error 0x%08X...\n", code);
    return code;
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (const DWORD code = source.GetSourceParameter(SRCPROP_STATUS, &status, &size); code != 0) {
    ErrorLog("*: Unable to create fs node, error 0x%08X...\n", code);
    return code;
  }
  node = std::make_unique<SFsTreeNode>();
  node->flags = FSNODE_DEVICE | (status == 0 ? FSNODE_BOLD : 0);
  node->sourceId = sourceId;
  // The node takes over the open source. Kind() tells a phone from a file on a phone by this
  // handle being present.
  node->phone = std::move(source);
  return 0;
}

// One failing phone does not end the loop: the rest are still added and the last failure is
// returned. With phones A, B and C where only B fails, nodes gets A and C and the result is B's
// code.
DWORD EnumeratePhones(const SLevelRequest& request, std::vector<std::unique_ptr<SFsTreeNode>>& nodes) {
  std::vector<DWORD> ids;
  if (const DWORD code = CVorDataSource::EnumSources(ids, 0xFFFFFFFFu); code != 0) {
    ErrorLog("*: CVorDataSource::EnumSources() failed with 0x%08X error...\n", code);
    return code;
  }
  DWORD result = 0;
  for (const DWORD id : ids) {
    std::unique_ptr<SFsTreeNode> node;
    const DWORD code = MakePhoneNode(request, id, node);
    if (node) {
      try {
        nodes.push_back(std::move(node));
      } catch (const std::bad_alloc&) {
        ErrorLog("*: Unable to add phones into array!!!\n");
        result = ERROR_NOT_ENOUGH_MEMORY;
      }
      continue;
    }
    if (code != 0) {
      ErrorLog("*: Unable to add phone into tree control, error 0x%08X...\n", code);
      result = code;
    }
  }
  return result;
}

DWORD EnumerateShellFolder(const SLevelRequest& request, std::vector<std::unique_ptr<SFsTreeNode>>& nodes) {
  DWORD result = 0;
  // The computer node goes in before the enumeration, so the desktop level holds it even when the
  // folder cannot be read.
  if (request.isDesktop) {
    nodes.push_back(NewShellNode(shellspace::ComputerPath(), false));
    nodes.back()->pinnedFirst = true;
  }
  std::vector<shellspace::SShellChild> children;
  if (const DWORD code = shellspace::EnumerateFolder(request.shellPath, (request.modeFlags & 0x4) != 0, children);
      code != 0) {
    ErrorLog("*: Enumeration of shell space failed with 0x%08X error...\n", code);
    // Not returned yet: children found before the failure still become nodes below.
    result = code;
  }
  for (const shellspace::SShellChild& child : children) {
    try {
      nodes.push_back(NewShellNode(child.path, !child.folder));
    } catch (const std::bad_alloc&) {
      ErrorLog("*: Unable to add node into array, out of memory!!!\n");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  return result;
}

DWORD EnumerateDeviceFolder(const SLevelRequest& request, std::vector<std::unique_ptr<SFsTreeNode>>& nodes) {
  return WalkDeviceFolder(request.phone, request.devicePath, [&](const WIN32_FIND_DATAW& entry) -> DWORD {
    const bool file = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Files appear only with mode bit 0x4, the same bit that includes files for PC folders.
    if (file && (request.modeFlags & 0x4) == 0) {
      return 0;
    }
    try {
      auto node = std::make_unique<SFsTreeNode>();
      node->flags = FSNODE_DEVICE | (file ? FSNODE_FILE : 0);
      node->SetName(WStr(entry.cFileName));
      nodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
      ErrorLog("*: Unable to add file system item into array - out of memory!!!\n");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
  });
}

}  // namespace

VOR_UNIQUE_ID DefaultTreePhoneIdentifier() {
  VOR_UNIQUE_ID id;
  id.type = 8;
  id.value = 0;
  id.data.assign(15, 0);
  return id;
}

DWORD EnumerateLevel(const SLevelRequest& request, std::vector<std::unique_ptr<SFsTreeNode>>& nodes) {
  switch (request.kind) {
    case ELevelKind::Phones:
      return EnumeratePhones(request, nodes);
    case ELevelKind::Shell:
      return EnumerateShellFolder(request, nodes);
    case ELevelKind::Device:
      return EnumerateDeviceFolder(request, nodes);
    case ELevelKind::Unknown:
      ErrorLog("*: Unhandled node type: 0x%08X...\n", request.unknownKind);
      return ERROR_VOR_GENERIC;
  }
  return ERROR_VOR_GENERIC;
}

CTreeEnumeration::CTreeEnumeration(HWND tree, SLevelRequest request, LPARAM serial)
    : CVOThread(u"vorShell.dll", u"CFileSystemTree::EnumThread"),
      m_tree(tree),
      m_request(std::move(request)),
      m_serial(serial) {}

// Stops the thread while m_request, m_nodes and the Run override still exist; the base destructor
// runs after they are gone.
CTreeEnumeration::~CTreeEnumeration() { Stop(); }

DWORD CTreeEnumeration::Run() {
  // EnumerateLevel can throw std::bad_alloc; caught here it becomes a result code, and the nodes
  // made so far stay in m_nodes.
  try {
    return EnumerateLevel(m_request, m_nodes);
  } catch (...) {
    ErrorLog("*: CFileSystemTree::EnumThread() catched!!!\n");
    return ERROR_VOR_UNEXPECTED;
  }
}

void CTreeEnumeration::OnExit(DWORD result) {
  if (!PostMessageW(m_tree, WM_FSTREE_ENUMERATED, result, m_serial)) {
    ErrorLog("*: Unable to post enumeration result, error 0x%08X...\n", GetLastError());
  }
}
