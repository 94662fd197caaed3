// Device paths on their own: what Parse accepts, and how names match search patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "suite/vormina/DevicePath.h"
#include "suite/vormina/ImageText.h"

namespace {

// Checks the parsing of device paths and the wildcard matching of names, each with a table of
// cases run through one loop. A path must start with a backslash; one at the end is tolerated,
// while empty, dot and dot-dot components are refused. Parsed components are compared only where
// parsing should succeed.
TEST(DevicePathTest, ParseKeepsValidComponentsAndRefusesTheRest) {
  const struct {
    std::u16string text;
    DWORD code;
    std::vector<std::u16string> components;
  } cases[] = {
      {u"\\", 0, {}},
      {u"\\a\\b c", 0, {u"a", u"b c"}},
      {u"\\a\\b\\", 0, {u"a", u"b"}},
      {u"\\%FSROOT%\\Příloha.txt", 0, {u"%FSROOT%", u"Příloha.txt"}},
      {u"", ERROR_BAD_PATHNAME, {}},
      {u"a\\b", ERROR_BAD_PATHNAME, {}},
      {u"\\a\\\\b", ERROR_INVALID_NAME, {}},
      {u"\\a\\..\\b", ERROR_INVALID_NAME, {}},
      {u"\\.", ERROR_INVALID_NAME, {}},
      {u"\\a*b", ERROR_INVALID_NAME, {}},
      {u"\\a/b", ERROR_INVALID_NAME, {}},
      {std::u16string(u"\\a\x0001", 3), ERROR_INVALID_NAME, {}},
      {u"\\" + std::u16string(256, u'x'), ERROR_INVALID_NAME, {}},
  };
  for (const auto& c : cases) {
    CDevicePath path;
    EXPECT_EQ(CDevicePath::Parse(c.text, &path), c.code) << WideToImageText(c.text);
    if (c.code == 0) {
      EXPECT_EQ(path.Components(), c.components) << WideToImageText(c.text);
    }
  }
}

// A star may stand for nothing and a question mark needs exactly one character, so a?c refuses
// "ac". For "abcbd" against a*b? the star takes "bc", the second b matches itself and the question
// mark takes d. The pattern *.* also accepts a name without a dot.
TEST(DevicePathTest, PatternsMatchWithStarsQuestionMarksAndFoldedLetters) {
  const struct {
    std::u16string name;
    std::u16string pattern;
    bool matches;
  } cases[] = {
      {u"readme.txt", u"*.txt", true},
      {u"README.TXT", u"readme.txt", true},
      {u"noextension", u"*.*", true},
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"abcbd", u"a*b?", true},
      {u"abcbd", u"*x*", false},
      {u"Příloha.txt", u"p*.TXT", true},
      {u"", u"*", true},
      {u"", u"?", false},
      // A name from an image may hold '*' or '?' itself: the pattern's own stay wildcards.
      {u"O*x", u"*O*", true},
      {u"a*b*c", u"*b*", true},
      {u"x?y", u"x*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
        << WideToImageText(c.name) << " ~ " << WideToImageText(c.pattern);
  }
}

}  // namespace
