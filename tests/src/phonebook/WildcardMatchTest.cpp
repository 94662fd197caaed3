// The search of the phonebook list: "*" and "?" over texts folded to plain lower-case letters.
#include <gtest/gtest.h>

#include <string>

#include "src/phonebook/WildcardMatch.h"

namespace {

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    out += unit < 0x80 ? static_cast<char>(unit) : '#';
  }
  return out;
}

TEST(WildcardMatchTest, Table) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    bool matches;
  };
  const Case cases[] = {
      {u"", u"", true},
      {u"*", u"", true},
      {u"*", u"anything", true},
      {u"novak", u"Novak", true},
      {u"novak", u"Novakova", false},  // the whole text has to match
      {u"nov*", u"Novakova", true},
      {u"*vak*", u"Novakova", true},
      {u"*dvorak*", u"Antonín Dvořák", true},  // accents and case folded on both sides
      {u"*DVOŘÁK*", u"antonin dvorak", true},
      {u"zoe saldana", u"Zoe\u0308 Saldana", true},  // a combining mark is dropped
      {u"j?n", u"Jan", true},
      {u"j?n", u"Jaan", false},  // one question mark is exactly one character
      {u"j??n", u"Jaan", true},
      {u"j?n", u"Jn", false},
      {u"a*b*c", u"aXXbYYc", true},
      {u"a*b*c", u"aXXbYY", false},
      {u"*a*a*a*a*b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {u"?", u"\U0001F600", true},  // a character outside the basic plane is one character
      {u"\u4e2d*", u"\u4e2d\u6587", true},  // other scripts match themselves
      {u"o'brien", u"O\u2019Brien", true},
      {u"*-*", u"Jean\u2013Luc", true},
      {u"st?phane", u"Stéphane", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches) << Narrow(c.pattern) << " / " << Narrow(c.text);
  }
}

TEST(WildcardMatchTest, FoldingMakesPlainLowerCaseLetters) {
  EXPECT_EQ(FoldForMatch(u"ÀÉÎÕÜ çñ ŁŚŹŻ Øß"), u"aeiou cn lszz oß");
  EXPECT_EQ(FoldForMatch(u"Tiếng Việt"), u"tieng viet");
}

TEST(WildcardMatchTest, PatternFoldedOnceServesManyTexts) {
  const CWildcardPattern pattern(u"*MÜLLER*");
  EXPECT_FALSE(pattern.IsEmpty());
  EXPECT_TRUE(pattern.Matches(u"Hans Muller"));
  EXPECT_TRUE(pattern.Matches(u"müller-lüdenscheidt"));
  EXPECT_FALSE(pattern.Matches(u"Miller"));
  EXPECT_TRUE(CWildcardPattern().IsEmpty());
}

}  // namespace
