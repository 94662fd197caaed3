// FILETIME (100 ns units since 1601-01-01 UTC) and its conversions.
//
// Local times use the time zone rules in force at the instant converted (localtime_r), so a
// summer date shown in winter keeps its summer offset. Windows' FileTimeToLocalFileTime uses
// today's offset for every date and shifts such times by an hour; callers here get the
// clock time the user saw when the file was written.
#pragma once

#include <ctime>

#include "platform/win/WinTypes.h"

// 100 ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ull;
inline constexpr ULONGLONG kFileTimeTicksPerSecond = 10000000ull;

constexpr ULONGLONG FileTimeToU64(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
constexpr FILETIME U64ToFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Times before 1601 become 0; whole seconds only.
FILETIME TimeTToFileTime(std::time_t time);
// Rounds towards the earlier second.
std::time_t FileTimeToTimeT(const FILETIME& time);
FILETIME TimespecToFileTime(const timespec& time);
timespec FileTimeToTimespec(const FILETIME& time);

void GetSystemTimeAsFileTime(FILETIME* time);
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);

// FALSE with ERROR_INVALID_PARAMETER for a null pointer, a FILETIME above 0x7FFFFFFFFFFFFFFF
// or a SYSTEMTIME field out of range (wDayOfWeek is ignored on input, filled in on output).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// The local broken-down time of a FILETIME, for strftime("%x %X"). False when out of range.
[[nodiscard]] bool FileTimeToLocalTm(const FILETIME& time, std::tm& local);
