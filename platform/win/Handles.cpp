/*
 * Takes the handle out of the registry first, then tells its object about the closing.
 */
#include "platform/win/Handles.h"

#include "platform/win/CKernelObject.h"

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<CKernelObject> object = KernelHandles().Remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->OnHandleClosed();
  return TRUE;
}
