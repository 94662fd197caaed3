// Locale conversions and the time formatter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>
#include <memory>
#include <string>

#include "platform/win/CodePage.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/support/Support.h"

namespace {

// Checks the conversions between the locale's narrow text and UTF-16, and the time formatter. The
// basString2 functions return malloc memory that the caller frees, hence the deleter, and report
// failure as null plus a last error. The charset and the time zone are process-wide, so the tests
// that change them must set them before converting or formatting. The time tests compare with
// strftime under TZ=UTC, which makes the results the same on every machine.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The tests run in a UTF-8 environment locale (C.UTF-8 or a plain C locale, which the library
// takes as UTF-8).
class LocaleTextTest : public ::testing::Test {};

TEST_F(LocaleTextTest, WideAndAnsiCopiesRoundTrip) {
  const char* narrow = "Nov\xC3\xA1 zpr\xC3\xA1va \xE2\x82\xAC";  // "Nová zpráva €"
  std::unique_ptr<WCHAR, FreeDeleter> wide(basString2Wide(narrow));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide.get()), u"Nov\u00e1 zpr\u00e1va \u20ac");
  std::unique_ptr<char, FreeDeleter> back(basString2Ansi(wide.get()));
  // The pointer is checked before it is read as a string, here and after the other conversions.
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back.get(), narrow);

  // Empty input is not a failure: it gives an allocated string with only the terminator, which the
  // caller must free as well.
  std::unique_ptr<WCHAR, FreeDeleter> empty(basString2Wide(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty.get()[0], 0);
}

TEST_F(LocaleTextTest, FailuresGiveNullAndSayWhy) {
  struct Row {
    const char* name;
    // Returning void* lets the narrow and the wide converter share one table.
    std::function<void*()> convert;
    DWORD error;
  };
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  const Row rows[] = {
      {"invalid UTF-8", [] { return static_cast<void*>(basString2Wide("bad \xFF byte")); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"lone surrogate", [&] { return static_cast<void*>(basString2Ansi(loneSurrogate)); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"null narrow", [] { return static_cast<void*>(basString2Wide(nullptr)); }, ERROR_INVALID_PARAMETER},
      {"null wide", [] { return static_cast<void*>(basString2Ansi(nullptr)); }, ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SetLastError(0);
    void* result = row.convert();
    EXPECT_EQ(result, nullptr) << row.name;
    // Does nothing for the expected null, and frees the buffer if a conversion succeeds by
    // mistake.
    std::free(result);
    EXPECT_EQ(GetLastError(), row.error) << row.name;
  }
}

TEST_F(LocaleTextTest, LegacyCharsetConvertsBothWays) {
  // A Czech Windows-style locale: č is 0xE8 in ISO-8859-2.
  SetAnsiCharset("ISO-8859-2");
  std::unique_ptr<WCHAR, FreeDeleter> wide(basString2Wide("\xE8\xE1p"));
  ASSERT_NE(wide, nullptr);
  // In this charset the byte E8 is U+010D and E1 is U+00E1. In UTF-8 the same bytes would be
  // malformed, so the result shows that the new charset is in use.
  EXPECT_EQ(std::u16string(wide.get()), u"\u010d\u00e1p");
  std::unique_ptr<char, FreeDeleter> back(basString2Ansi(wide.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back.get(), "\xE8\xE1p");
  // The euro sign has no place in ISO-8859-2: an error, never a silent '?'.
  SetLastError(0);
  EXPECT_EQ(basString2Ansi(u"\u20ac"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(basA2U("\xE8"), u"\u010d");
  SetAnsiCharset("");
}

// Unlike basString2Wide, which returns null for a bad byte, basA2U always yields text here and
// puts U+FFFD where the byte was.
TEST_F(LocaleTextTest, A2UKeepsWhatItCannotConvertVisible) {
  EXPECT_EQ(basA2U("image/jpeg"), u"image/jpeg");
  EXPECT_EQ(basA2U("\xC4\x8D"), u"\u010d");
  EXPECT_EQ(basA2U("a\xFFz"), u"a\uFFFDz");
}

class TimeFormatTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    m_savedTz = tz ? tz : "";
    // Remembered separately, because m_savedTz is empty both for an unset and for an empty TZ, and
    // TearDown must tell them apart.
    m_hadTz = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (m_hadTz) {
      ::setenv("TZ", m_savedTz.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string m_savedTz;
  bool m_hadTz = false;
};

// What strftime in the C library gives for the same moment, as UTF-16; the formatter must
// agree with it and add only the conversion.
std::u16string Expected(std::time_t t, const char* format) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char text[256];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  // Widens each byte to one UTF-16 unit, which is correct as long as strftime gives plain ASCII.
  return std::u16string(text, text + n);
}

TEST_F(TimeFormatTest, FormatsTimeOfDayAndDateTime) {
  WCHAR buffer[260];
  ASSERT_GT(basTime2StringW(3600, u"%X", buffer, 260), 0u);
  EXPECT_EQ(std::u16string(buffer), Expected(3600, "%X"));
  // 3600 seconds after the epoch is one o'clock in UTC. This also guards against both sides
  // agreeing on a wrong zone.
  EXPECT_NE(std::u16string(buffer).find(u"01:00:00"), std::u16string::npos);

  const std::size_t n = basTime2StringW(86400, u"%x %X", buffer, 260);
  EXPECT_EQ(std::u16string(buffer), Expected(86400, "%x %X"));
  // The returned length doesn't count the terminator.
  EXPECT_EQ(n, std::u16string(buffer).size());
}

TEST_F(TimeFormatTest, RefusesWhatDoesNotFitAndBadArguments) {
  // Filled with a visible character, so the zero expected at the start must have been written by
  // the call.
  WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
  SetLastError(0);
  EXPECT_EQ(basTime2StringW(86400, u"%x %X", buffer, 4), 0u);
  EXPECT_EQ(buffer[0], 0);  // never a half-written date
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A null format, a null buffer and a size of 0 are each refused with 0.
  EXPECT_EQ(basTime2StringW(0, nullptr, buffer, 4), 0u);
  EXPECT_EQ(basTime2StringW(0, u"%X", nullptr, 4), 0u);
  EXPECT_EQ(basTime2StringW(0, u"%X", buffer, 0), 0u);
}

}  // namespace
