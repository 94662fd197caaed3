// Locks, events and waits.
//
// CCriticalSection is re-entrant like a Windows critical section. Events are kernel handles
// (see CloseHandle in Handles.h): manual-reset events stay signalled until reset, auto-reset
// events release exactly one waiter. Waits take milliseconds (INFINITE for no limit).
#pragma once

#include <mutex>

#include "platform/win/WinTypes.h"

class CCriticalSection {
public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }
  // BasicLockable, so std::lock_guard and std::unique_lock work.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

private:
  std::recursive_mutex m_mutex;
};

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Returns 0 on failure (GetLastError tells why). The name is ignored: events are
// process-local here.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Works on every waitable handle: events, threads (signalled when they end) and change
// notifications. A handle that is not waitable gives WAIT_FAILED with ERROR_INVALID_HANDLE.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// Lets waits on the calling thread keep serving messages sent to it from other threads.
// While a hook is set, WaitForSingleObject and WaitForMultipleObjects on this thread also wake
// when `wakeEvent` is signalled, take that signal (use an auto-reset event, or reset it in
// `dispatch`), call dispatch(context) outside every lock, and go on waiting for the caller's
// handles with what is left of the time-out; the wake is never a result of the wait. The
// caller's own handles are checked first. `dispatch` may itself wait (the hook applies again)
// and must not throw; anything it throws is swallowed. A wakeEvent of 0 removes the hook.
void SetThreadSentMessageHook(HANDLE wakeEvent, void (*dispatch)(void* context), void* context);
