/*
 * Creates the wait hub and handle registry on first use, and turns a new object into a handle, or
 * zero if the registry refuses it.
 */
#include "platform/win/CKernelObject.h"

#include "platform/win/CWaitHub.h"

CWaitHub& CWaitHub::Instance() {
  static CWaitHub* hub = new CWaitHub();
  return *hub;
}

CHandleRegistry<CKernelObject>& KernelHandles() {
  static auto* registry = new CHandleRegistry<CKernelObject>(0x4B524E4Cu);
  return *registry;
}

HANDLE AddKernelObject(std::shared_ptr<CKernelObject> object) {
  const HANDLE handle = KernelHandles().Add(std::move(object));
  if (handle == 0) SetLastError(ERROR_NO_MORE_ITEMS);
  return handle;
}
