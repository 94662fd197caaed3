// shellBrowseForFolderW and shellBrowseForFolderA: the folder browse dialog.
#include <memory>
#include <new>

#include "platform/ui/CApplicationScope.h"
#include "src/browse/folders/CBrowsingDlg.h"
#include "src/core/exports/DialogEnd.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/NarrowText.h"
#include "src/core/exports/OwnerWindow.h"
#include "vorshell/vorShell.h"

namespace {

// Both exports use these two lines, so a refused or out-of-memory shellBrowseForFolderA call is
// logged under the wide name as well.
constexpr const char* kInvalidParameters = "*: Invalid parameters passed to shellBrowseForFolderW!!!\n";
constexpr const char* kOutOfMemory = "*: shellBrowseForFolderW() ran out of memory!!!\n";

// Runs the dialog on the caller's block and maps its end: OK gives 0, Cancel gives
// VOR_E_CANCELLED, anything else ERROR_VOR_GENERIC. The unique_ptr frees the dialog even when
// DoModal throws.
DWORD RunFolderDialog(SHELLBROWSEFOLDERINFOW& info, HWND owner) {
  std::unique_ptr<CBrowsingDlg> dialog;
  try {
    dialog = std::make_unique<CBrowsingDlg>(info, owner);
  } catch (const std::bad_alloc&) {
    ErrorLog("*: Unable to create dialog object!!!\n");
    // Passed on so that GuardExport turns it into ERROR_NOT_ENOUGH_MEMORY; the export's own
    // out-of-memory line follows this one in the log.
    throw;
  }
  const INT_PTR end = dialog->DoModal();
  return MapDialogEnd(end, 0, ERROR_VOR_GENERIC);
}

// The dialog starts from the path in the buffer and ends by terminating it at its last unit:
// without a buffer of at least one unit both would touch memory that is not there.
template <typename Char>
bool IsValidBlock(const SHELLBROWSEFOLDERINFO_T<Char>* info) {
  // The null test has to stay first and the size test second, since the later operands read fields
  // through the pointer.
  return info != nullptr && info->cbSize == sizeof(SHELLBROWSEFOLDERINFO_T<Char>) && info->pszPath != nullptr &&
         info->cchPath != 0;
}

}  // namespace

extern "C" {

DWORD shellBrowseForFolderW(SHELLBROWSEFOLDERINFOW* info) {
  if (!IsValidBlock(info)) {
    ErrorLog("%s", kInvalidParameters);
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellBrowseForFolderW", kOutOfMemory, [info] {
    const HWND owner = OwnerPreferringWindow(info->hwndOwner, info->hFolder);
    const CApplicationScope application;
    return RunFolderDialog(*info, owner);
  });
}

// Converts the path into a wide buffer of the same unit count, lets shellBrowseForFolderW work on
// that buffer, and converts the outcome back only on success.
DWORD shellBrowseForFolderA(SHELLBROWSEFOLDERINFOA* info) {
  if (!IsValidBlock(info)) {
    ErrorLog("%s", kInvalidParameters);
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellBrowseForFolderA", kOutOfMemory, [info] {
    // The nothrow form returns null instead of throwing, which lets this failure have its own log
    // line. The array starts uninitialised; AnsiBufferToWide terminates it before the dialog reads
    // it.
    const std::unique_ptr<WCHAR[]> path(new (std::nothrow) WCHAR[info->cchPath]);
    if (!path) {
      ErrorLog("*: Unable to allocate UNICODE buffer!!!\n");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (const DWORD code = AnsiBufferToWide(info->pszPath, info->cchPath, path.get(), info->cchPath); code != 0) {
      ErrorLog("shellBrowseForFolderA(): unable to convert the path, error 0x%08X", code);
      return code;
    }
    // Initialised by position, so the values must follow the field order of the structure. It
    // borrows the path buffer, which has to outlive the nested call.
    SHELLBROWSEFOLDERINFOW wide{sizeof(SHELLBROWSEFOLDERINFOW), info->dwFlags,     info->hFolder, info->hwndOwner,
                                info->dwReserved,               path.get(), info->cchPath};
    const DWORD result = shellBrowseForFolderW(&wide);
    // A cancel is also nonzero and returns here, which leaves the caller's path as it was.
    if (result != 0) {
      return result;
    }
    if (const DWORD code = WideToAnsiBuffer(path.get(), info->cchPath, info->pszPath, info->cchPath); code != 0) {
      ErrorLog("shellBrowseForFolderA(): the chosen path has no form in the character set, error 0x%08X", code);
      return code;
    }
    // The lambda's return type is deduced and every return must agree, so a plain 0, an int, would
    // not compile beside the DWORD codes.
    return DWORD{0};
  });
}

}  // extern "C"
