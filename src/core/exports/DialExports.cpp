// shellDialW and shellDialA: the dial dialog.
#include "platform/ui/CApplicationScope.h"
#include "src/core/exports/DialogEnd.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/NarrowText.h"
#include "src/core/exports/OwnerWindow.h"
#include "src/device/SourceTests.h"
#include "src/device/SourceWalk.h"
#include "src/dialogs/CDialDlg.h"
#include "suite/vormina/VorErrors.h"
#include "vorshell/vorShell.h"

namespace {

// A dialog without a phone to pick could only be closed again.
bool AnySourceCanCall() {
  // Collected by reference from the walk's callback. The walk's own return code is dropped, so a
  // walk that fails or meets no source leaves this false.
  bool found = false;
  (void)WalkAllSources([&found](DWORD, CVorDataSource& source) -> DWORD {
    // Once one callable source is known, the short circuit keeps IsCallableSource from being asked
    // again for the sources that follow.
    found = found || IsCallableSource(source);
    return 0;
  });
  return found;
}

// Gives VOR_E_NO_CALLABLE_SOURCE without opening a window when no source can call. Otherwise OK
// gives 0, Cancel gives VOR_E_CANCELLED and any other end gives ERROR_VOR_GENERIC.
DWORD RunDialDialog(SHELLDIALINFOW& info, HWND owner) {
  if (!AnySourceCanCall()) {
    return VOR_E_NO_CALLABLE_SOURCE;
  }
  CDialDlg dialog(info, owner, &shellPhonebookBrowseW);
  const INT_PTR end = dialog.DoModal();
  return MapDialogEnd(end, 0, ERROR_VOR_GENERIC);
}

}  // namespace

extern "C" {

// The null and size checks come before any other field is read, because a block of another size
// may not have those fields.
DWORD shellDialW(SHELLDIALINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLDIALINFOW)) {
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellDialW", "Out of memory", [info] {
    const HWND owner = OwnerPreferringFolder(info->hFolder, info->hwndOwner);
    const CApplicationScope application;
    return RunDialDialog(*info, owner);
  });
}

// Builds a wide copy of the block, runs shellDialW on it and converts both texts back into the
// caller's buffers. Only the two texts are written back.
DWORD shellDialA(SHELLDIALINFOA* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLDIALINFOA)) {
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellDialA", "Out of memory", [info] {
    SHELLDIALINFOW wide{};
    // Without this size shellDialW would refuse the block with ERROR_INVALID_PARAMETER.
    wide.cbSize = sizeof wide;
    wide.dwFlags = info->dwFlags;
    wide.dwSourceId = info->dwSourceId;
    wide.hFolder = info->hFolder;
    wide.hwndOwner = info->hwndOwner;
    // Capacities count units, not bytes: sizeof suits the char arrays, but on the wide array it
    // would give twice the number of units. A failure here or for the number returns before the
    // dialog opens, with the caller's block unchanged.
    if (const DWORD code = AnsiBufferToWide(info->szName, sizeof info->szName, wide.szName, SHELLDIAL_TEXT_LENGTH);
        code != 0) {
      ErrorLog("shellDialA(): unable to convert the contact name, error 0x%08X", code);
      return code;
    }
    if (const DWORD code =
            AnsiBufferToWide(info->szNumber, sizeof info->szNumber, wide.szNumber, SHELLDIAL_TEXT_LENGTH);
        code != 0) {
      ErrorLog("shellDialA(): unable to convert the number, error 0x%08X", code);
      return code;
    }
    // Runs under its own guard, so exceptions from the dialog arrive here as a code. The texts are
    // converted back whatever that code is, even after a cancel.
    const DWORD result = shellDialW(&wide);
    // The dialog may have changed both texts; a text the character set cannot hold leaves the
    // caller's one as it was.
    if (const DWORD code = WideToAnsiBuffer(wide.szName, SHELLDIAL_TEXT_LENGTH, info->szName, sizeof info->szName);
        code != 0) {
      ErrorLog("shellDialA(): unable to convert the contact name back, error 0x%08X", code);
    }
    if (const DWORD code =
            WideToAnsiBuffer(wide.szNumber, SHELLDIAL_TEXT_LENGTH, info->szNumber, sizeof info->szNumber);
        code != 0) {
      ErrorLog("shellDialA(): unable to convert the number back, error 0x%08X", code);
    }
    return result;
  });
}

}  // extern "C"
