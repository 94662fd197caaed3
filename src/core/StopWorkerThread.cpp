/*
 * Ends worker threads and turns the outcome into one exit code. StopWorkerThread does the first
 * wait, and FinishWorkerStop handles its result, so a caller with its own way of waiting can share
 * the remaining steps.
 */
#include "src/core/StopWorkerThread.h"

#include <atomic>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "suite/support/Support.h"

namespace {
constinit std::atomic<DWORD> g_stopTimeoutMs{kDefaultWorkerStopTimeoutMs};
}  // namespace

void SetWorkerStopTimeout(DWORD timeoutMs) { g_stopTimeoutMs.store(timeoutMs); }

DWORD GetWorkerStopTimeout() { return g_stopTimeoutMs.load(); }

DWORD StopWorkerThread(HANDLE& thread) {
  if (thread == 0) {
    return 0;
  }
  return detail::FinishWorkerStop(thread, WaitForSingleObject(thread, GetWorkerStopTimeout()));
}

namespace detail {

DWORD FinishWorkerStop(HANDLE& thread, DWORD waitResult) {
  if (thread == 0) {
    return 0;
  }
  if (waitResult == WAIT_TIMEOUT) {
    basLogEvent(LOG_LEVEL_WARNING, "Thread with handle 0x%08X was terminated", thread);
    basInvokeTerminateHandler();
    TerminateThread(thread, ERROR_TIMEOUT);
    // The exit code is read only after the handle is signalled, so it is no longer that of a
    // running thread.
    WaitForSingleObject(thread, INFINITE);
  }
  DWORD exitCode = 0;
  if (!GetExitCodeThread(thread, &exitCode)) {
    exitCode = GetLastError();
    basLogEvent(LOG_LEVEL_ERROR, "GetExitCodeThread() failed with 0x%08X error", exitCode);
  }
  CloseHandle(thread);
  // Clearing the caller's handle makes a second stop return 0 instead of using a closed handle.
  thread = 0;
  return exitCode;
}

}  // namespace detail
