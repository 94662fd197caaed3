#include "platform/win/Tick.h"

#include <time.h>

ULONGLONG GetTickCount64() {
  // CLOCK_MONOTONIC never jumps with wall-clock changes, so differences of two readings are
  // always real elapsed time, as callers of the tick count assume.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
