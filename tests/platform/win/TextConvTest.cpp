/*
 * Checks the conversions between UTF-16 and UTF-8, each in a lenient and a strict form. Valid text
 * must convert identically in both; for broken text the lenient form puts in U+FFFD while the
 * strict form returns false.
 */
#include "platform/win/TextConv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same text in both encodings, so one row tests both directions.
struct RoundTripCase {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

// Czech accents, a three-byte character and an emoji (a surrogate pair in UTF-16).
const RoundTripCase kRoundTrips[] = {
    {"empty", u"", ""},
    {"ascii", u"report.txt", "report.txt"},
    {"czech", u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
     "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88"},
    {"euro", u"\u20ac 5", "\xE2\x82\xAC 5"},
    {"emoji", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
    {"highest", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
};

TEST(TextConvTest, ConvertsBothWaysAndStrictAgrees) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.utf16);
    std::string strict8;
    std::u16string strict16;
    ASSERT_TRUE(ToUtf8Strict(c.utf16, strict8));
    ASSERT_TRUE(FromUtf8Strict(c.utf8, strict16));
    EXPECT_EQ(strict8, c.utf8);
    EXPECT_EQ(strict16, c.utf16);
  }
}

// Broken UTF-8 and the UTF-16 text the lenient conversion must make of it.
struct BadUtf8Case {
  const char* name;
  std::string input;
  std::u16string lenient;
};

TEST(TextConvTest, BadUtf8BecomesReplacementAndStrictFails) {
  // The number of replacements matters. A sequence that starts well but is cut short, such as E2
  // 82, becomes one U+FFFD. Bytes that can never belong together, such as C0 AF, become one each.
  // In the last row the second C5 must not be swallowed with the first, because it forms U+0159
  // with 99.
  const BadUtf8Case cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated at end", "ab\xC5", u"ab\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF\xFEx", u"\uFFFD\uFFFDx"},
      {"good after bad", "\xC5\xC5\x99", u"\uFFFD\u0159"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf8(c.input), c.lenient);
    // Only the return value is checked; the content of out after a failure is left open.
    std::u16string out;
    EXPECT_FALSE(FromUtf8Strict(c.input, out));
  }
}

TEST(TextConvTest, LoneSurrogatesBecomeReplacementAndStrictFails) {
  const std::u16string cases[] = {
      std::u16string(u"a") + char16_t(0xD83D),                       // high at the end
      std::u16string(u"a") + char16_t(0xD83D) + u"b",                // high before a non-low
      std::u16string(1, char16_t(0xDE00)) + u"b",                    // low without high
      std::u16string(1, char16_t(0xD83D)) + char16_t(0xD83D) + char16_t(0xDE00),  // doubled high
  };
  // The literals are split before "b" because a hex escape would take it as another digit. In the
  // last case only the first high surrogate is replaced; the second pairs with DE00 to give
  // U+1F600.
  const std::string expected[] = {"a\xEF\xBF\xBD", "a\xEF\xBF\xBD" "b", "\xEF\xBF\xBD" "b",
                                  "\xEF\xBF\xBD\xF0\x9F\x98\x80"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ToUtf8(cases[i]), expected[i]);
    std::string out;
    EXPECT_FALSE(ToUtf8Strict(cases[i], out));
  }
}

TEST(TextConvTest, EmbeddedNulSurvives) {
  // The explicit length is needed, since construction from a bare literal would stop at the NUL.
  const std::u16string withNul(u"a\0b", 3);
  EXPECT_EQ(ToUtf8(withNul), std::string("a\0b", 3));
  EXPECT_EQ(FromUtf8(std::string("a\0b", 3)), withNul);
}

TEST(TextConvTest, TerminatedTextHelpers) {
  const WCHAR text[] = u"P\u0159\U0001F600";
  // Counts UTF-16 units, not characters: one each for the two letters and two for the emoji.
  EXPECT_EQ(WStrLen(text), 4u);
  EXPECT_EQ(WStr(text), std::u16string(text));
  // A null pointer is treated as empty text.
  EXPECT_EQ(WStrLen(nullptr), 0u);
  EXPECT_TRUE(WStr(nullptr).empty());
  EXPECT_EQ(WStrLen(u""), 0u);
}

}  // namespace
