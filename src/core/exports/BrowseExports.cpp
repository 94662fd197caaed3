// shellPhonebookBrowseW: the phonebook browse dialog.
#include "platform/ui/CApplicationScope.h"
#include "src/core/exports/DialogEnd.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/OwnerWindow.h"
#include "platform/win/WinError.h"
#include "src/browse/phonebook/CPhonebookBrowse.h"
#include "vorshell/vorShell.h"

namespace {

DWORD RunPhonebookBrowseDialog(SHELLPHONEBOOKBROWSEINFO& info, HWND owner) {
  CPhonebookBrowse dialog(info, owner);
  const DWORD result = MapDialogEnd(dialog.DoModal(), 0, ERROR_VOR_GENERIC);
  // A caller that took 0 for "all picked values are in the buffer" would use a list with
  // values missing; it learns instead that the buffer was too small (the whole values that
  // fit are there).
  if (result == 0 && dialog.BufferWasTooSmall()) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  return result;
}

}  // namespace

extern "C" {

DWORD shellPhonebookBrowseW(SHELLPHONEBOOKBROWSEINFO* info) {
  // The dialog reads its start texts from the buffer and writes the picks into it.
  if (info == nullptr || info->cbSize != sizeof(SHELLPHONEBOOKBROWSEINFO) || info->pBuffer == nullptr ||
      info->cchBuffer == 0) {
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellPhonebookBrowse()", "shellPhonebookBrowse() ran out of memory", [info] {
    const HWND owner = OwnerPreferringFolder(info->hFolder, info->hwndOwner);
    const CApplicationScope application;
    return RunPhonebookBrowseDialog(*info, owner);
  });
}

}  // extern "C"
