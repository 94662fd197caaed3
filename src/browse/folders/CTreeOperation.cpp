/*
 * Renames or deletes one phone file on a worker thread. Run picks the action by m_kind, turns the
 * PC paths into a source handle and device path with ConvertPcPath, and calls the device
 * file-system library. OnExit then posts the code with this object as lParam, so the receiver can
 * read the kind, item and new name from it. The thread itself never uses m_item.
 */
#include "src/browse/folders/CTreeOperation.h"

#include "platform/ui/Window.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/browse/folders/DevicePaths.h"
#include "src/core/Log.h"
#include "suite/vormina/VorFileSystem.h"

namespace {

constexpr DWORD kOperationPathUnits = 260;
// A folder cannot be deleted as a file.
constexpr DWORD kFolderNotDeletable = 11005;

// Keeps a failed call from being reported as success when no last error was set.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD code = GetLastError();
  return code != 0 ? code : fallback;
}

std::size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"/\\"); }

}  // namespace

// With "Docs/a.txt" and "b.txt" the separator is at 4, so substr(0, 5) keeps "Docs/" and the
// result is "Docs/b.txt".
std::u16string ReplaceLastPathPart(const std::u16string& path, const std::u16string& name) {
  const std::size_t separator = LastSeparator(path);
  if (separator == std::u16string::npos) {
    return name;
  }
  return path.substr(0, separator + 1) + name;
}

bool IsValidNewName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos;
}

CTreeOperation::CTreeOperation(HWND tree, ETreeOperation kind, HTREEITEM item, std::u16string oldPath,
                               std::u16string newPath)
    : CVOThread(u"vorShell.dll", kind == ETreeOperation::Rename ? u"CFileSystemTree::RenameThread"
                                                                : u"CFileSystemTree::DeleteThread"),
      m_tree(tree),
      m_kind(kind),
      m_item(item),
      m_oldPath(std::move(oldPath)),
      m_newPath(std::move(newPath)) {}

// Stops the thread before the paths it reads are destroyed.
CTreeOperation::~CTreeOperation() { Stop(); }

std::u16string CTreeOperation::GetNewName() const {
  const std::size_t separator = LastSeparator(m_newPath);
  return separator == std::u16string::npos ? m_newPath : m_newPath.substr(separator + 1);
}

DWORD CTreeOperation::Run() {
  try {
    switch (m_kind) {
      case ETreeOperation::Rename:
        return Rename();
      case ETreeOperation::Delete:
        return Delete();
    }
    return ERROR_VOR_GENERIC;
  } catch (...) {
    ErrorLog(m_kind == ETreeOperation::Rename ? "*: CFileSystemTree::RenameThread() catched!!!\n"
                                              : "*: CFileSystemTree::DeleteThread() catched!!!\n");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CTreeOperation::Rename() {
  // Both handles are held until the move is done and are closed when from and to go out of scope.
  SConvertedPath from;
  SConvertedPath to;
  if (const DWORD code = ConvertPcPath(m_oldPath, kOperationPathUnits, from); code != 0) {
    return code;
  }
  if (const DWORD code = ConvertPcPath(m_newPath, kOperationPathUnits, to); code != 0) {
    return code;
  }
  if (!fsMoveFileW(from.source.GetHandle(), from.path.c_str(), to.source.GetHandle(), to.path.c_str())) {
    // The code is read before logging, which might change the last error.
    const DWORD code = LastErrorOr(ERROR_VOR_GENERIC);
    ErrorLog("*: fsMoveFile() failed with 0x%08X error...\n", code);
    return code;
  }
  return 0;
}

DWORD CTreeOperation::Delete() {
  SConvertedPath target;
  if (const DWORD code = ConvertPcPath(m_oldPath, kOperationPathUnits, target); code != 0) {
    return code;
  }
  const DWORD attributes = fsGetFileAttributesW(target.source.GetHandle(), target.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = LastErrorOr(ERROR_VOR_GENERIC);
    ErrorLog("*: Unable to get file attributes, error 0x%08X...\n", code);
    return code;
  }
  // Folders are refused before the delete call, so the caller gets the distinct code 11005.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return kFolderNotDeletable;
  }
  if (!fsDeleteFileW(target.source.GetHandle(), target.path.c_str())) {
    const DWORD code = LastErrorOr(ERROR_VOR_GENERIC);
    ErrorLog("*: fsDeleteFile() failed with 0x%08X error...\n", code);
    return code;
  }
  return 0;
}

void CTreeOperation::OnExit(DWORD result) {
  // The message carries a raw pointer, so this object must stay alive until the tree has handled
  // it.
  if (!PostMessageW(m_tree, WM_FSTREE_OPERATIONDONE, result, reinterpret_cast<LPARAM>(this))) {
    ErrorLog("*: Unable to post operation result, error 0x%08X...\n", GetLastError());
  }
}
