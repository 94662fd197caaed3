// shellInstallAppW and shellInstallAppA: the install-application dialog.
#include "platform/ui/CApplicationScope.h"
#include "src/core/exports/DialogEnd.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/NarrowText.h"
#include "src/dialogs/CInstallAppDlg.h"
#include "suite/vormina/VorminaApi.h"
#include "vorshell/vorShell.h"

namespace {

// Only an OK end hands out the dialog's own result, which may itself be an error code. Cancel
// gives VOR_E_CANCELLED and any other end VOR_E_DIALOG_FAILED.
DWORD RunInstallDialog(HSOURCE source, SHELLINSTALLINFOW& info, HWND owner) {
  CInstallAppDlg dialog(source, info, owner);
  const INT_PTR end = dialog.DoModal();
  // GetResult is read after DoModal has returned, so it reflects the finished dialog.
  return MapDialogEnd(end, dialog.GetResult(), VOR_E_DIALOG_FAILED);
}

}  // namespace

extern "C" {

DWORD shellInstallAppW(DWORD source, SHELLINSTALLINFOW* info, HWND owner) {
  if (!vorIsSource(source) || info == nullptr) {
    ErrorLog("Invalid parameter passed to shellInstallAppW");
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellInstallAppW", "shellInstallAppW() ran out of memory",
                     [&] {
                       const CApplicationScope application;
                       return RunInstallDialog(source, *info, owner);
                     });
}

// Checks only the block itself; the source number is checked by shellInstallAppW once the path has
// been converted.
DWORD shellInstallAppA(DWORD source, SHELLINSTALLINFOA* info, HWND owner) {
  if (info == nullptr) {
    ErrorLog("Invalid parameter passed to shellInstallAppA");
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellInstallAppA", "shellInstallAppA() ran out of memory", [&] {
    bool failed = false;
    // A null path stays null and does not set the flag, so it reaches the wide export as null.
    // Only a copy that could not be made stops the call.
    const CWideCopy path = MakeWideCopy(info->pszPath, &failed);
    if (failed) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    // Filled by position, so the order must match the structure. The wide path is borrowed from
    // the local copy, which lives until the nested call returns.
    SHELLINSTALLINFOW wide{path.get(), info->dwValue1, info->dwValue2, info->dwValue3, info->dwValue4};
    const DWORD result = shellInstallAppW(source, &wide, owner);
    if (result != 0) {
      ErrorLog("shellInstallAppW() failed with 0x%08X error", result);
    }
    return result;
  });
}

}  // extern "C"
