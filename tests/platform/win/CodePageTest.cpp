/*
 * Checks conversion between UTF-16 and byte text in UTF-8, a numbered code page and CP_ACP, whose
 * character set a test can force through SetAnsiCharset. The forced set is shared state that later
 * conversions depend on, so it is set right before them and put back after each test. Beyond round
 * trips, the tests fix how lengths are counted, and that bad text, short buffers and wrong
 * arguments return 0 with a specific last error.
 */
#include "platform/win/CodePage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

// The same 16 characters in three forms. Seven of them carry accents and take two bytes in UTF-8,
// which makes 23 bytes there but 16 in Latin-2, so mixing up the encodings changes the length too.
const std::u16string kCzech = u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd";
const std::string kCzechUtf8 = "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD";
const std::string kCzechLatin2 = "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD";

// Restores the locale's character set after a test that forced one.
class CodePageTest : public ::testing::Test {
protected:
  // Runs even when an assertion ended the test early, so a forced character set cannot leak into
  // the next one.
  void TearDown() override { SetAnsiCharset(""); }
};

// Converts in two passes: a call without a buffer asks for the size, the second fills exactly that
// much and must report the same count. It uses EXPECT because the ASSERT macros return without a
// value and do not compile in a function that returns a string; a failed first pass therefore goes
// on with an empty string.
std::u16string ToWide(UINT codePage, const std::string& text, DWORD flags = MB_PRECOMPOSED | MB_USEGLYPHCHARS) {
  const int needed = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  EXPECT_GT(needed, 0) << GetLastError();
  std::u16string out(static_cast<std::size_t>(needed > 0 ? needed : 0), u'\0');
  EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), needed), needed);
  return out;
}

// The reverse of ToWide with the same two passes. It gives no default character, so text the
// target cannot hold fails and is not replaced.
std::string ToNarrow(UINT codePage, const std::u16string& text, DWORD flags = WC_COMPOSITECHECK | WC_SEPCHARS) {
  const int needed =
      WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  EXPECT_GT(needed, 0) << GetLastError();
  std::string out(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  EXPECT_EQ(WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), needed,
                                nullptr, nullptr),
            needed);
  return out;
}

TEST_F(CodePageTest, Utf8AndLegacyCharsetRoundTrip) {
  struct Case {
    const char* name;
    UINT codePage;
    const char* charset;  // forced CP_ACP charset, or null
    std::u16string wide;
    std::string narrow;
  };
  // The emoji is a surrogate pair, so its text has three UTF-16 units and five UTF-8 bytes. The
  // 1250 row uses a letter that is 0x9A there but 0xB9 in Latin-2, which would expose one table
  // used for the other.
  const Case cases[] = {
      {"utf-8 czech", CP_UTF8, nullptr, kCzech, kCzechUtf8},
      {"utf-8 emoji", CP_UTF8, nullptr, u"a\U0001F600", "a\xF0\x9F\x98\x80"},
      {"acp as utf-8", CP_ACP, "UTF-8", kCzech, kCzechUtf8},
      {"acp as latin-2", CP_ACP, "ISO-8859-2", kCzech, kCzechLatin2},
      {"code page 1250", 1250, nullptr, u"\u0159\u0161", "\xF8\x9A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows without a character set drop the one forced by the row before.
    SetAnsiCharset(c.charset != nullptr ? c.charset : "");
    EXPECT_EQ(ToWide(c.codePage, c.narrow), c.wide);
    EXPECT_EQ(ToNarrow(c.codePage, c.wide), c.narrow);
  }
}

// ANSI_X3.4-1968 is the name glibc gives the plain ASCII set of the C locale; taken literally, it
// would leave no room for accented letters.
TEST_F(CodePageTest, CLocaleCountsAsUtf8) {
  // The test environment may run in C or C.UTF-8; either way CP_ACP must take accents.
  EXPECT_NE(AnsiCharset(), "ANSI_X3.4-1968");
  // Under a locale with another character set the UTF-8 bytes would rightly mean something else,
  // so the conversion is checked only here.
  if (AnsiCharset() == "UTF-8") {
    EXPECT_EQ(ToWide(CP_ACP, kCzechUtf8), kCzech);
  }
}

TEST_F(CodePageTest, MinusOneLengthCountsTheTerminator) {
  const char narrow[] = "\xC5\x99x";
  // Three bytes plus the terminator go in; the first two form one letter, so three units come out:
  // the letter, x and the zero.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, narrow, -1, nullptr, 0), 3);
  // Filled with a visible character so that a terminator which is counted but not written shows
  // up.
  WCHAR wide[3] = {u'#', u'#', u'#'};
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide, 3), 3);
  // The explicit length keeps the zero in the comparison; built from a pointer alone, the string
  // would stop before it.
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"\u0159x\0", 3));

  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 4);
  char back[4] = {'#', '#', '#', '#'};
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(back, 4), std::string("\xC5\x99x\0", 4));
}

TEST_F(CodePageTest, TooSmallOutputFails) {
  WCHAR wide[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[2];
  SetLastError(0);
  // A single character can be too long as well: this one needs two bytes and gets room for one.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u0159", 1, narrow, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(CodePageTest, UntranslatableTextIsAnErrorNotQuestionMarks) {
  struct NarrowCase {
    const char* name;
    const char* charset;
    std::string input;
  };
  // The first input stops after the lead byte of a two-byte sequence, the second spells a slash in
  // two bytes where one is required, and the third is a byte to which code page 1250 assigns no
  // character.
  const NarrowCase narrowCases[] = {
      {"bad utf-8", "UTF-8", "ok\xC5"},
      {"overlong utf-8", "UTF-8", "\xC0\xAF"},
      {"byte cp1250 lacks", "CP1250", "\x98"},
  };
  for (const auto& c : narrowCases) {
    SCOPED_TRACE(c.name);
    SetAnsiCharset(c.charset);
    WCHAR out[16];
    SetLastError(0);
    // The output has room to spare, so the failure can only come from the text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, c.input.data(), static_cast<int>(c.input.size()), out, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }

  struct WideCase {
    const char* name;
    const char* charset;
    std::u16string input;
  };
  // In the emoji row the first letter exists in Latin-2, so the call must fail as a whole even
  // though part of the text could be converted.
  const WideCase wideCases[] = {
      {"lone surrogate to utf-8", "UTF-8", std::u16string(u"a") + char16_t(0xD800)},
      {"lone surrogate to latin-2", "ISO-8859-2", std::u16string(1, char16_t(0xDC00))},
      {"emoji to latin-2", "ISO-8859-2", u"\u0159\U0001F600"},
      {"cyrillic to latin-2", "ISO-8859-2", u"\u0416"},
  };
  for (const auto& c : wideCases) {
    SCOPED_TRACE(c.name);
    SetAnsiCharset(c.charset);
    char out[16];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS, c.input.data(),
                                  static_cast<int>(c.input.size()), out, 16, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST_F(CodePageTest, ExplicitDefaultCharReplacesAndSaysSo) {
  SetAnsiCharset("ISO-8859-2");
  // Five units become four bytes: the first letter maps to 0xF8, the surrogate pair to one
  // question mark, the Cyrillic letter to another, and the exclamation mark stays.
  const std::u16string text = u"\u0159\U0001F600\u0416!";
  char out[16] = {};
  BOOL used = FALSE;
  const int written = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, 16, "?", &used);
  // The literal is split because two question marks followed by an exclamation mark form a
  // trigraph in older C++ modes and would turn into a single bar.
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(written)), "\xF8" "??" "!");  // the pair is one character
  EXPECT_TRUE(used);

  // Starts as TRUE so that the call has to write FALSE itself when nothing was replaced.
  used = TRUE;
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, out, 16, "?", &used), 0);
  EXPECT_FALSE(used);
}

TEST_F(CodePageTest, BadArgumentsAndFlags) {
  WCHAR wide[8];
  char narrow[8];
  BOOL used = FALSE;
  struct Case {
    const char* name;
    // Kept as a function so that the call runs inside the loop, after the last error was cleared,
    // and not while the table is built.
    std::function<int()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"zero input length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null output with length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"unknown mb flag", [&] { return MultiByteToWideChar(CP_UTF8, 0x100, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
      {"precomposed and composite",
       [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
      {"unknown code page", [&] { return MultiByteToWideChar(54321, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"unknown wc flag", [&] { return WideCharToMultiByte(CP_UTF8, 0x1, u"a", 1, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"utf-8 with used-default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"null wide input", [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
