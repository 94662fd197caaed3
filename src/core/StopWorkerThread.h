// Stopping a worker thread: wait for it, and abandon it when it overstays.
//
// The dialogs keep the handles of their own worker threads and stop them with
// StopWorkerThread; CVOThread::Stop follows the same steps. The stop time-out is process-wide;
// tests and hosts that cannot wait half a minute set it shorter.
#pragma once

#include "platform/win/WinTypes.h"

inline constexpr DWORD kDefaultWorkerStopTimeoutMs = 30000;

void SetWorkerStopTimeout(DWORD timeoutMs);
DWORD GetWorkerStopTimeout();

// Waits up to the stop time-out for the thread. When it does not end in time: logs "Thread
// with handle 0x%08X was terminated" (level 3), calls basInvokeTerminateHandler(), abandons the
// thread with exit code 1460 (TerminateThread) and waits for its handle. Then reads the exit
// code (a failure is logged and the system error returned instead), closes the handle and sets
// `thread` to 0. Returns the exit code; 0 when `thread` is 0.
[[nodiscard]] DWORD StopWorkerThread(HANDLE& thread);

namespace detail {
// The steps after the first wait: `waitResult` is what waiting on the thread gave.
[[nodiscard]] DWORD FinishWorkerStop(HANDLE& thread, DWORD waitResult);
}  // namespace detail
