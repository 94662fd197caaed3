// Waiting for a child process started with posix_spawn, without ever leaving a zombie.
#pragma once

#include <sys/types.h>

#include "platform/win/WinTypes.h"

enum class ChildWait {
  Ended,         // the child ended; the status holds what waitpid gave
  StillRunning,  // still running when the time ran out; it is now reaped in the background
  Lost,          // waitpid failed for another reason than a signal (someone else reaped it);
                 // the status is left as it was
};

// Polls the child until it ends or limitMs have passed. A child still running after the
// limit is handed to ReapChildLater, so the caller has nothing left to clean up.
[[nodiscard]] ChildWait WaitForChild(pid_t child, DWORD limitMs, int& status);

// Reaps the child on a detached thread when it ends. When no thread can be started the child
// stays a zombie until this process ends, which is harmless; nothing is thrown.
void ReapChildLater(pid_t child) noexcept;
