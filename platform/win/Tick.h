// Monotonic milliseconds, 32 bits, wrapping after about 49.7 days like GetTickCount.
#pragma once

#include "platform/win/WinTypes.h"

DWORD GetTickCount();
// The same clock without the wrap, for durations that may exceed 49 days.
ULONGLONG GetTickCount64();
