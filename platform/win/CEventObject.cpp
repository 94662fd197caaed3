/*
 * Implements events as a flag under CWaitHub's lock: the API functions resolve the handle to its
 * object, and Set wakes the waiters, which check the flag again themselves.
 */
#include "platform/win/CEventObject.h"

#include <new>

#include "platform/win/CWaitHub.h"
#include "platform/win/Sync.h"

void CEventObject::Set() {
  CWaitHub& hub = CWaitHub::Instance();
  {
    std::lock_guard lock(hub.Mutex());
    m_signalled = true;
  }
  // Notifying after the lock is released spares woken threads from blocking on it at once.
  hub.NotifyAll();
}

void CEventObject::Reset() {
  std::lock_guard lock(CWaitHub::Instance().Mutex());
  m_signalled = false;
}

HANDLE CreateEventW(void* /*security*/, BOOL manualReset, BOOL initialState, LPCWSTR /*name*/) {
  try {
    return AddKernelObject(std::make_shared<CEventObject>(manualReset != FALSE, initialState != FALSE));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL SetEvent(HANDLE event) {
  const auto object = FindKernelObject<CEventObject>(event);
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  const auto object = FindKernelObject<CEventObject>(event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}
