/*
 * Waits for a child by polling waitpid, and passes one that outlives the limit to a detached
 * thread that blocks until it ends.
 */
#include "platform/win/ChildProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/win/DetachedThread.h"
#include "platform/win/LastError.h"

ChildWait WaitForChild(pid_t child, DWORD limitMs, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    int waited = 0;
    const pid_t done = ::waitpid(child, &waited, WNOHANG);
    if (done == child) {
      status = waited;
      return ChildWait::Ended;
    }
    if (done < 0 && errno != EINTR) return ChildWait::Lost;
    // The clock is read after the poll, so a limit of 0 still looks once, and a limit of 12 is
    // given up at about 15 ms, after polls near 0, 5, 10 and 15.
    if (std::chrono::steady_clock::now() >= deadline) {
      ReapChildLater(child);
      return ChildWait::StillRunning;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ReapChildLater(pid_t child) noexcept {
  // Without a thread the zombie is harmless; the caller's last error is left alone.
  const DWORD error = GetLastError();
  if (!StartDetachedThread([child] {
        int ignored = 0;
        while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
        }
      })) {
    SetLastError(error);
  }
}
