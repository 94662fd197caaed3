/*
 * Converts between FILETIME, time_t, timespec and SYSTEMTIME, with a 64-bit count of 100 ns ticks
 * since 1601 as the common form. Calendar dates go through a day number counted from 1970, which
 * DaysFromCivil and CivilFromDays translate in both directions. Local time is reached by adding or
 * subtracting the offset that localtime_r reports for an instant. The functions that return BOOL
 * refuse null pointers and results out of range with ERROR_INVALID_PARAMETER.
 */
#include "platform/win/FileTime.h"

#include <time.h>

#include <chrono>
#include <limits>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

// 11644473600 seconds, exactly 134774 days, so dividing it by 86400 below loses nothing.
constexpr LONGLONG kUnixEpochSeconds = static_cast<LONGLONG>(kFileTimeUnixEpoch / kFileTimeTicksPerSecond);
// The largest signed 64-bit value; a larger count would turn negative when cast to LONGLONG.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

BOOL Fail() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm), so dates
// far outside time_t's comfortable range need no C library help.
LONGLONG DaysFromCivil(LONGLONG year, unsigned month, unsigned day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  year -= month <= 2;
  // Division truncates toward zero; taking off 399 first makes negative years round down to their
  // 400-year era.
  const LONGLONG era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  // March is month 0 and February month 11, and the 153 / 5 formula gives the days before each.
  // For 2000-03-01 era is 5 and doy and doe are 0, so the result is 5 * 146097 - 719468 = 11017.
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 10957 becomes 730425 after the shift: era 4, doe 146037, yoe
// 399, doy 306, mp 10. That is day 1 of month 1, and the year 1600 + 399 gets 1 added because
// January closes the March-based year: 2000-01-01.
void CivilFromDays(LONGLONG days, LONGLONG& year, unsigned& month, unsigned& day) {
  days += 719468;
  const LONGLONG era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<LONGLONG>(yoe) + era * 400 + (month <= 2);
}

bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Seconds east of UTC in force at the instant `unixSeconds`.
bool OffsetAt(std::time_t unixSeconds, long& offset) {
  std::tm local{};
  // localtime_r returns null when the year does not fit into tm.
  if (localtime_r(&unixSeconds, &local) == nullptr) return false;
  offset = local.tm_gmtoff;
  return true;
}

}  // namespace

FILETIME TimeTToFileTime(std::time_t time) {
  const LONGLONG seconds = static_cast<LONGLONG>(time) + kUnixEpochSeconds;
  // An instant before 1601 gives a zero FILETIME; cast to unsigned it would become a huge count
  // instead.
  if (seconds < 0) return {};
  return U64ToFileTime(static_cast<ULONGLONG>(seconds) * kFileTimeTicksPerSecond);
}

// Fractions are cut off in the unsigned count from 1601, so times before 1970 round down: half a
// second before 1970 gives -1, not 0.
std::time_t FileTimeToTimeT(const FILETIME& time) {
  const ULONGLONG ticks = FileTimeToU64(time);
  return static_cast<std::time_t>(static_cast<LONGLONG>(ticks / kFileTimeTicksPerSecond) - kUnixEpochSeconds);
}

FILETIME TimespecToFileTime(const timespec& time) {
  const LONGLONG seconds = static_cast<LONGLONG>(time.tv_sec) + kUnixEpochSeconds;
  if (seconds < 0) return {};
  // Anything below 100 ns is dropped: 199 ns counts as one tick.
  return U64ToFileTime(static_cast<ULONGLONG>(seconds) * kFileTimeTicksPerSecond +
                       static_cast<ULONGLONG>(time.tv_nsec) / 100u);
}

timespec FileTimeToTimespec(const FILETIME& time) {
  const ULONGLONG ticks = FileTimeToU64(time);
  timespec out{};
  out.tv_sec = static_cast<time_t>(static_cast<LONGLONG>(ticks / kFileTimeTicksPerSecond) - kUnixEpochSeconds);
  // The remainder is never negative, as timespec needs: half a second before 1970 is tv_sec -1
  // with tv_nsec 500000000.
  out.tv_nsec = static_cast<long>((ticks % kFileTimeTicksPerSecond) * 100u);
  return out;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  *time = TimespecToFileTime(now);
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FileTimeToSystemTime(&now, time);
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  FILETIME now;
  FILETIME local;
  GetSystemTimeAsFileTime(&now);
  // If no local time can be worked out, the UTC time is reported.
  if (!FileTimeToLocalFileTime(&now, &local)) local = now;
  FileTimeToSystemTime(&local, time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (fileTime == nullptr || systemTime == nullptr) return Fail();
  const ULONGLONG ticks = FileTimeToU64(*fileTime);
  // Beyond this limit the value is refused; the limit itself falls in the year 30828, so the year
  // fits a WORD.
  if (ticks > kMaxFileTime) return Fail();
  const ULONGLONG totalSeconds = ticks / kFileTimeTicksPerSecond;
  const LONGLONG days = static_cast<LONGLONG>(totalSeconds / 86400) - kUnixEpochSeconds / 86400;
  const ULONGLONG secondOfDay = totalSeconds % 86400;
  LONGLONG year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  // 1601-01-01 was a Monday; day 0 of the epoch count above is 1970-01-01, a Thursday.
  systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
  systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
  systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
  systemTime->wMilliseconds = static_cast<WORD>(ticks % kFileTimeTicksPerSecond / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  if (systemTime == nullptr || fileTime == nullptr) return Fail();
  const SYSTEMTIME& t = *systemTime;
  // The order matters: the month is checked before DaysInMonth uses it as an index. 30827 is the
  // last year that lies wholly below kMaxFileTime. wDayOfWeek is not looked at.
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
      t.wMilliseconds > 999) {
    return Fail();
  }
  const LONGLONG days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kUnixEpochSeconds / 86400;
  const ULONGLONG seconds = static_cast<ULONGLONG>(days) * 86400 + t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
  *fileTime = U64ToFileTime(seconds * kFileTimeTicksPerSecond + t.wMilliseconds * 10000ull);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) return Fail();
  const ULONGLONG ticks = FileTimeToU64(*fileTime);
  long offset = 0;
  // Uses the offset in force at that instant, not today's, so a winter time converted in summer
  // keeps its winter offset.
  if (!OffsetAt(FileTimeToTimeT(*fileTime), offset)) return Fail();
  const LONGLONG shifted = static_cast<LONGLONG>(ticks) + static_cast<LONGLONG>(offset) * 10000000LL;
  if (shifted < 0 || static_cast<ULONGLONG>(shifted) > kMaxFileTime) return Fail();
  *localFileTime = U64ToFileTime(static_cast<ULONGLONG>(shifted));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (localFileTime == nullptr || fileTime == nullptr) return Fail();
  const ULONGLONG ticks = FileTimeToU64(*localFileTime);
  // The offset depends on the UTC instant we are looking for: guess with the offset at the
  // local reading taken as UTC, then correct once (enough except inside a DST jump).
  long offset = 0;
  const std::time_t asUtc = FileTimeToTimeT(*localFileTime);
  if (!OffsetAt(asUtc, offset)) return Fail();
  long corrected = offset;
  // Say clocks go from UTC+1 to UTC+2 at 01:00 UTC. Local 01:30 that day, read as UTC, gives 7200;
  // two hours earlier the offset is 3600, so the result is 00:30 UTC. The first guess alone would
  // give 23:30.
  if (!OffsetAt(asUtc - offset, corrected)) return Fail();
  const LONGLONG shifted = static_cast<LONGLONG>(ticks) - static_cast<LONGLONG>(corrected) * 10000000LL;
  if (shifted < 0 || static_cast<ULONGLONG>(shifted) > kMaxFileTime) return Fail();
  *fileTime = U64ToFileTime(static_cast<ULONGLONG>(shifted));
  return TRUE;
}

// A null pointer counts as time 0, so two nulls compare equal.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const ULONGLONG a = first != nullptr ? FileTimeToU64(*first) : 0;
  const ULONGLONG b = second != nullptr ? FileTimeToU64(*second) : 0;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The fraction of a second is lost. local is left untouched when the time is above kMaxFileTime.
bool FileTimeToLocalTm(const FILETIME& time, std::tm& local) {
  if (FileTimeToU64(time) > kMaxFileTime) return false;
  const std::time_t seconds = FileTimeToTimeT(time);
  return localtime_r(&seconds, &local) != nullptr;
}
