/*
 * Checks conversions between FILETIME, calendar fields, time_t and timespec, and between UTC and
 * local time. Values are mostly sent one way and back, with fixed tick counts and field values in
 * between, so two errors that cancel out are still caught. Only the local time tests depend on the
 * process environment; they force a time zone before each test and restore the old one afterwards.
 */
#include "platform/win/FileTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

// Leaves wDayOfWeek out, since the weekday is a result: KnownInstants compares it on the way back.
SYSTEMTIME MakeSystemTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  SYSTEMTIME t;
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  return t;
}

TEST(FileTimeTest, KnownInstants) {
  struct Case {
    const char* name;
    SYSTEMTIME utc;
    WORD dayOfWeek;
    ULONGLONG ticks;
  };
  // A tick is 100 nanoseconds, so a second has 10,000,000 of them, 250 ms are 2,500,000 and 999 ms
  // are 9,990,000. Weekdays count from Sunday as 0, which makes the first day of 1601 a Monday, 1.
  // The last row has more seconds since 1970 than a signed 32-bit number can hold.
  const Case cases[] = {
      {"start of the count", MakeSystemTime(1601, 1, 1, 0, 0, 0, 0), 1, 0},
      {"unix epoch", MakeSystemTime(1970, 1, 1, 0, 0, 0, 0), 4, kFileTimeUnixEpoch},
      {"leap day", MakeSystemTime(2024, 2, 29, 13, 45, 30, 250), 4,
       kFileTimeUnixEpoch + (1709214330ull * 10000000ull) + 2500000ull},
      {"after 2038", MakeSystemTime(2040, 12, 31, 23, 59, 59, 999), 1,
       kFileTimeUnixEpoch + 2240611199ull * 10000000ull + 9990000ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &fileTime));
    EXPECT_EQ(FileTimeToU64(fileTime), c.ticks);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(back.wYear, c.utc.wYear);
    EXPECT_EQ(back.wMonth, c.utc.wMonth);
    EXPECT_EQ(back.wDay, c.utc.wDay);
    EXPECT_EQ(back.wHour, c.utc.wHour);
    EXPECT_EQ(back.wMinute, c.utc.wMinute);
    EXPECT_EQ(back.wSecond, c.utc.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.utc.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
}

TEST(FileTimeTest, HalvesTimeTAndTimespecRoundTrip) {
  // All eight bytes differ, so swapped halves or a wrong shift cannot go unnoticed.
  const ULONGLONG value = 0x01D9A1B2C3D4E5F6ull;
  const FILETIME split = U64ToFileTime(value);
  EXPECT_EQ(split.dwHighDateTime, 0x01D9A1B2u);
  EXPECT_EQ(split.dwLowDateTime, 0xC3D4E5F6u);
  EXPECT_EQ(FileTimeToU64(split), value);

  // Includes a value beyond signed 32 bits and one a day before 1970, which is still long after
  // the count starts in 1601.
  for (const std::time_t t : {std::time_t{0}, std::time_t{1}, std::time_t{1700000000}, std::time_t{4102444800},
                              std::time_t{-86400}}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(FileTimeToTimeT(TimeTToFileTime(t)), t);
  }
  // 1601 lies 11644473600 seconds before 1970, so this is one second too early; the result stops
  // at 0 and does not wrap to a huge count.
  EXPECT_EQ(FileTimeToU64(TimeTToFileTime(-11644473601LL)), 0u);  // before 1601

  // The nanoseconds are a multiple of 100, the length of a tick, so nothing is lost on the way.
  const timespec precise{1700000000, 123456700};
  const timespec back = FileTimeToTimespec(TimespecToFileTime(precise));
  EXPECT_EQ(back.tv_sec, precise.tv_sec);
  EXPECT_EQ(back.tv_nsec, precise.tv_nsec);
  // Sub-second parts never round a time_t up into the next second.
  EXPECT_EQ(FileTimeToTimeT(TimespecToFileTime(timespec{10, 999999999})), 10);
}

TEST(FileTimeTest, SystemTimeValidation) {
  // Each row breaks a single rule: the year before the count begins, a leap day in a common year,
  // months 13 and 0, the 31st of a short month, and each time field one past its maximum. A 60th
  // second is refused too, so leap seconds cannot be expressed.
  const SYSTEMTIME bad[] = {
      MakeSystemTime(1600, 12, 31, 0, 0, 0, 0), MakeSystemTime(2023, 2, 29, 0, 0, 0, 0),
      MakeSystemTime(2024, 13, 1, 0, 0, 0, 0),  MakeSystemTime(2024, 0, 1, 0, 0, 0, 0),
      MakeSystemTime(2024, 4, 31, 0, 0, 0, 0),  MakeSystemTime(2024, 1, 1, 24, 0, 0, 0),
      MakeSystemTime(2024, 1, 1, 0, 60, 0, 0),  MakeSystemTime(2024, 1, 1, 0, 0, 60, 0),
      MakeSystemTime(2024, 1, 1, 0, 0, 0, 1000),
  };
  for (const auto& t : bad) {
    SCOPED_TRACE(testing::Message() << t.wYear << "-" << t.wMonth << "-" << t.wDay);
    FILETIME out;
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&t, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The top bit is set, so the count would be negative as a signed 64-bit number.
  const FILETIME tooLarge = U64ToFileTime(0x8000000000000000ull);
  SYSTEMTIME out;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &out));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &out));
}

// Local time follows the zone rules of the instant, so a summer time keeps its summer offset.
class LocalFileTimeTest : public ::testing::Test {
protected:
  // The zone is given as a POSIX rule, so the test needs no time zone database. Its sign counts
  // westwards: CET-1 is one hour ahead of UTC. Summer time runs from the last Sunday in March to
  // the last Sunday in October.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    m_hadTz = old != nullptr;
    if (m_hadTz) m_oldTz = old;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  void TearDown() override {
    if (m_hadTz) {
      ::setenv("TZ", m_oldTz.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

private:
  // Tells an unset TZ from an empty one, which must be restored differently.
  bool m_hadTz = false;
  std::string m_oldTz;
};

TEST_F(LocalFileTimeTest, OffsetOfTheInstantBothWays) {
  struct Case {
    const char* name;
    SYSTEMTIME utc;
    WORD localHour;
  };
  // The same UTC hour gives 11 in winter and 12 in summer. Applying today's offset to both would
  // fail one row at any time of the year.
  const Case cases[] = {
      {"winter", MakeSystemTime(2023, 1, 15, 10, 0, 0, 0), 11},
      {"summer", MakeSystemTime(2023, 7, 15, 10, 0, 0, 0), 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FILETIME utc;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME shown;
    // This conversion adds no offset of its own, so it shows the hour already stored in local.
    ASSERT_TRUE(FileTimeToSystemTime(&local, &shown));
    EXPECT_EQ(shown.wHour, c.localHour);
    FILETIME back;
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(FileTimeToU64(back), FileTimeToU64(utc));

    std::tm tm{};
    ASSERT_TRUE(FileTimeToLocalTm(utc, tm));
    EXPECT_EQ(tm.tm_hour, c.localHour);
  }
}

TEST(FileTimeTest, CompareAndNow) {
  const FILETIME early = TimeTToFileTime(100);
  const FILETIME late = TimeTToFileTime(200);
  EXPECT_EQ(CompareFileTime(&early, &late), -1);
  EXPECT_EQ(CompareFileTime(&late, &early), 1);
  EXPECT_EQ(CompareFileTime(&early, &early), 0);

  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::time_t wall = std::time(nullptr);
  // The two clocks are read one after the other, so a second may tick over in between.
  EXPECT_LE(std::llabs(static_cast<long long>(FileTimeToTimeT(now) - wall)), 2);
}

}  // namespace
