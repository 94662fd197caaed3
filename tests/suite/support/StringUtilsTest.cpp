// Text conversions of the string utilities.
#include <gtest/gtest.h>

#include <string>

#include "suite/support/Support.h"

namespace {

// Checks the conversions between UTF-8, UTF-16 and big-endian UCS-2 bytes, and the removal of
// diacritics, against literal expected values. Each test calls the string functions directly and
// shares no state with the others. Malformed input is expected to come out as U+FFFD with the text
// around it kept, not as an error.
TEST(StringUtils, Utf8AndUtf16RoundTripNonAscii) {
  // The literal is split before the "e" because a hex escape takes every hex digit after it:
  // "\x98e" would be read as one character.
  const std::string utf8 = "\xC5\x98" "e\xC5\xBE \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Řež € 😀"
  const std::u16string utf16 = u"\u0158e\u017e \u20ac \U0001F600";
  EXPECT_EQ(Utf8ToUCS2(utf8), utf16);
  EXPECT_EQ(UCS2ToUtf8(utf16), utf8);
  EXPECT_EQ(UCS2ToUtf8(Utf8ToUCS2(utf8)), utf8);
}

TEST(StringUtils, MalformedInputBecomesReplacementCharacters) {
  struct Row {
    const char* name;
    std::string utf8;
    std::u16string expected;
  };
  const Row rows[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated sequence at end", "a\xC5", u"a\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  // The rows expect one U+FFFD per rejected byte, not per sequence: the three bytes ED A0 80 give
  // three marks.
  for (const Row& row : rows) EXPECT_EQ(Utf8ToUCS2(row.utf8), row.expected) << row.name;
  EXPECT_EQ(UCS2ToUtf8(std::u16string(u"x") + char16_t(0xDC00) + u"y"), "x\xEF\xBF\xBDy");
}

TEST(StringUtils, BigEndianUcs2) {
  // The explicit length is needed because the zero bytes would otherwise end the string early.
  EXPECT_EQ(BEUCS2ToUtf8(std::string("\x00" "A" "\x01\x59", 4)), "A\xC5\x99");  // "Ař"
  // The surrogate pair D83D DE00 must be joined: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
  // is four bytes in UTF-8.
  EXPECT_EQ(BEUCS2ToUtf8(std::string("\xD8\x3D\xDE\x00", 4)), "\xF0\x9F\x98\x80");
  // An odd byte at the end is half a character: marked, the rest kept.
  EXPECT_EQ(BEUCS2ToUtf8(std::string("\x00" "B" "\x00", 3)), "B\xEF\xBF\xBD");
  EXPECT_EQ(BEUCS2ToUtf8(""), "");
}

TEST(StringUtils, RemoveDiacriticsTable) {
  struct Row {
    std::u16string in;
    std::u16string out;
    bool changed;
  };
  const Row rows[] = {
      {u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00fap\u011bl \u010f\u00e1belsk\u00e9 \u00f3dy",
       u"Prilis zlutoucky kun upel dabelske ody", true},
      {u"\u0158\u0160\u010c\u017d\u00dd\u00c1\u00cd\u00c9\u00da\u016e\u010e\u0164\u0147\u011a", u"RSCZYAIEUUDTNE", true},
      {u"\u00c0\u00c5\u00c7\u00d1\u00d6\u00d8\u00dc\u00ff", u"AACNOOUy", true},
      {u"\u0141\u00f3d\u017a \u0150\u0171 \u0130\u0131 \u0110\u0111", u"Lodz Ou Ii Dd", true},
      // Letters of their own and non-letters are not diacritics.
      {u"\u00c6\u00df\u0152\u00d7\u00f7\u00de", u"\u00c6\u00df\u0152\u00d7\u00f7\u00de", false},
      // Decomposed accents go, their letters stay.
      {u"e\u0301a\u030c", u"ea", true},
      {u"plain ASCII 123", u"plain ASCII 123", false},
      {u"", u"", false},
      {u"\u4e2d\u6587", u"\u4e2d\u6587", false},
  };
  for (const Row& row : rows) {
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten fails
    // the row.
    bool changed = !row.changed;
    EXPECT_EQ(RemoveDiacritics(row.in, &changed), row.out) << UCS2ToUtf8(row.in);
    EXPECT_EQ(changed, row.changed) << UCS2ToUtf8(row.in);
  }
  EXPECT_EQ(RemoveDiacritics(u"\u017e"), u"z");  // the flag is optional
}

}  // namespace
