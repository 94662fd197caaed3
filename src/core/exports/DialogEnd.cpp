/*
 * Turns the value a modal dialog ended with into an export's return code, and gives exports
 * without a dialog one logged failure code.
 */
#include "src/core/exports/DialogEnd.h"

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "suite/vormina/VorErrors.h"

DWORD MapDialogEnd(std::intptr_t endCode, DWORD okResult, DWORD otherResult) {
  if (endCode == IDOK) {
    return okResult;
  }
  if (endCode == IDCANCEL) {
    return VOR_E_CANCELLED;
  }
  // Ends such as 0 or -1 land here.
  return otherResult;
}

DWORD ReportMissingDialog(const char* exportName, const char* dialogName) {
  ErrorLog("%s(): the %s dialog is not available in this build, error 0x%08X", exportName, dialogName,
           ERROR_CALL_NOT_IMPLEMENTED);
  return ERROR_CALL_NOT_IMPLEMENTED;
}
