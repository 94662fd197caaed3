/*
 * Checks the conversions between narrow text in the locale's charset and UTF-16, for fixed buffers
 * and for allocated copies. Each test first sets the charset it needs, converts, and then compares
 * the returned code with what is left in the output buffer. The charset outlives the call that
 * sets it, so the fixture clears it after each test.
 */
#include "src/core/exports/NarrowText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/CodePage.h"
#include "platform/win/WinError.h"

namespace {

// "Příliš žluťoučký kůň" in UTF-8 and in ISO-8859-2.
const char kCzechUtf8[] = "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88";
const char kCzechLatin2[] = "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2";
const char16_t kCzechWide[] = u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148";

class NarrowTextTest : public ::testing::Test {
protected:
  void TearDown() override { SetAnsiCharset({}); }
};

TEST_F(NarrowTextTest, NonAsciiTextRoundTripsInTheLocalesCharset) {
  struct Case {
    const char* charset;
    const char* narrow;
  };
  const Case cases[] = {{"UTF-8", kCzechUtf8}, {"ISO-8859-2", kCzechLatin2}};
  for (const Case& c : cases) {
    SetAnsiCharset(c.charset);
    char block[260] = {};
    std::strcpy(block, c.narrow);
    WCHAR wide[260];
    ASSERT_EQ(AnsiBufferToWide(block, sizeof block, wide, 260), 0u) << c.charset;
    EXPECT_EQ(std::u16string(wide), kCzechWide) << c.charset;

    char back[260];
    // The filler makes a missing terminator visible: without one the comparison would run on into
    // the x bytes.
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(WideToAnsiBuffer(wide, 260, back, sizeof back), 0u) << c.charset;
    EXPECT_STREQ(back, c.narrow) << c.charset;
  }
}

TEST_F(NarrowTextTest, AFixedBufferWithoutTerminatorIsReadOnlyToItsEnd) {
  SetAnsiCharset("UTF-8");
  char block[8];
  std::memcpy(block, "ABCDEFGH", 8);  // no terminator anywhere
  WCHAR wide[16];
  // With every unit set to # beforehand, the string can only end after H if the conversion wrote
  // the terminator itself.
  std::fill(std::begin(wide), std::end(wide), u'#');
  ASSERT_EQ(AnsiBufferToWide(block, sizeof block, wide, 16), 0u);
  EXPECT_EQ(std::u16string(wide), u"ABCDEFGH");
}

TEST_F(NarrowTextTest, BytesThatAreNoTextAreAnErrorNotQuestionMarks) {
  SetAnsiCharset("UTF-8");
  // C3 opens a two-byte sequence that the parenthesis cannot continue, and FF never occurs in
  // UTF-8.
  const char bad[] = "ab\xC3(\xFF";
  WCHAR wide[16] = {u'#'};
  EXPECT_EQ(AnsiBufferToWide(bad, sizeof bad, wide, 16), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(wide[0], 0) << "nothing half-converted is left";
}

TEST_F(NarrowTextTest, TheWayBackCutsWholeCharactersToFit) {
  SetAnsiCharset("UTF-8");
  // Each of these takes two bytes (or four for the emoji) in UTF-8.
  const WCHAR wide[] = u"\u0159\u0159\u0159\U0001F600";
  struct Case {
    std::size_t capacity;
    const char* expected;
  };
  // The capacity counts the terminator: 7 holds three two-byte characters and the zero, 10 leaves
  // only three bytes for the four-byte emoji, and 11 is 6 + 4 + 1.
  const Case cases[] = {
      {1, ""},
      {2, ""},  // a two-byte character and the terminator do not fit in two bytes
      {3, "\xC5\x99"},
      {4, "\xC5\x99"},
      {7, "\xC5\x99\xC5\x99\xC5\x99"},
      {10, "\xC5\x99\xC5\x99\xC5\x99"},  // the emoji needs four bytes
      {11, "\xC5\x99\xC5\x99\xC5\x99\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    // Larger than the biggest capacity in the table, so the byte just past the stated capacity can
    // be inspected.
    char narrow[16];
    std::memset(narrow, 'x', sizeof narrow);
    ASSERT_EQ(WideToAnsiBuffer(wide, std::size(wide), narrow, c.capacity), 0u) << c.capacity;
    EXPECT_STREQ(narrow, c.expected) << c.capacity;
    EXPECT_EQ(narrow[c.capacity], 'x') << "nothing written past the buffer";
  }
}

TEST_F(NarrowTextTest, ACharacterTheCharsetLacksLeavesTheCallersBufferAlone) {
  SetAnsiCharset("ISO-8859-2");
  const WCHAR euro[] = u"price \u20AC";
  char narrow[16] = "unchanged";
  EXPECT_EQ(WideToAnsiBuffer(euro, std::size(euro), narrow, sizeof narrow), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_STREQ(narrow, "unchanged");
}

TEST_F(NarrowTextTest, WideCopiesTellFailureFromAbsence) {
  SetAnsiCharset("UTF-8");
  // Starts as true so that the null input has to reset it; a null result alone does not tell
  // absence from failure.
  bool failed = true;
  EXPECT_EQ(MakeWideCopy(nullptr, &failed), nullptr);
  EXPECT_FALSE(failed);
  const CWideCopy copy = MakeWideCopy(kCzechUtf8, &failed);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(std::u16string(copy.get()), kCzechWide);
  EXPECT_EQ(MakeWideCopy("bad \xFF", &failed), nullptr);
  EXPECT_TRUE(failed);
}

}  // namespace
