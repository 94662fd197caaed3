// shellExecuteW and shellExecuteA: opening a file of a phone or of the PC in its application.
#include "src/core/exports/DialogEnd.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/NarrowText.h"
#include "vorshell/vorShell.h"

namespace {

DWORD OpenFileForEditing(DWORD source, HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                         LPCWSTR directory) {
  return ReportMissingDialog("shellExecuteW", "device file editing");
}

}  // namespace

extern "C" {

DWORD shellExecuteW(DWORD source, HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                    LPCWSTR directory) {
  if (operation == nullptr || file == nullptr) {
    ErrorLog("*: Invalid parameter passed to shellExecuteW()!!!\n");
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellExecuteW", "shellExecuteW() ran out of memory",
                     [&] { return OpenFileForEditing(source, owner, operation, file, parameters, directory); });
}

DWORD shellExecuteA(DWORD source, HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory) {
  if (source == 0 || operation == nullptr || file == nullptr) {
    ErrorLog("*: Invalid parameter passed to shellExecuteA()!!!\n");
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellExecuteA", "shellExecuteA() ran out of memory", [&] {
    bool failedOperation = false;
    bool failedFile = false;
    bool failedParameters = false;
    bool failedDirectory = false;
    const CWideCopy wideOperation = MakeWideCopy(operation, &failedOperation);
    const CWideCopy wideFile = MakeWideCopy(file, &failedFile);
    const CWideCopy wideParameters = MakeWideCopy(parameters, &failedParameters);
    const CWideCopy wideDirectory = MakeWideCopy(directory, &failedDirectory);
    if (failedOperation || failedFile || failedParameters || failedDirectory) {
      ErrorLog("*: Unable to create UNICODE parameters for file name and command!!!\n");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    return shellExecuteW(source, owner, wideOperation.get(), wideFile.get(), wideParameters.get(),
                         wideDirectory.get());
  });
}

}  // extern "C"
