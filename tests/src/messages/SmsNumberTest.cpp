/*
 * Runs entries, from bare numbers to a name with its number in parentheses, through
 * SmsNumberFromEntry and compares the dialable string that is left. An entry with nothing to dial
 * gives an empty string.
 */
#include "src/messages/SmsNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmsNumberTest, EntryToNumber) {
  // Groups in parentheses are not all treated alike: 555 stays in +1 (555) 010-9999, while the 0
  // in +49 (0) 171 is dropped.
  const struct {
    std::u16string entry;
    std::u16string number;
  } cases[] = {
      {u"+49 (30) 1234-567", u"+49301234567"},
      {u"Anna Berg (+49 30-1234 567)", u"+49301234567"},
      {u"Anna (home) (0171 555)", u"0171555"},
      {u"Office (0800 12", u"080012"},
      {u"Office (0800) ext 12", u"12"},
      {u"+1 (555) 010-9999 x", u"+15550109999"},
      {u"+420 777 123 456", u"+420777123456"},
      {u"+49 (0) 171 555-12", u"+4917155512"},
      {u"  0 1 7 1 / 55.55  ", u"01715555"},
      {u"*#06#", u"*#06#"},
      {u"555P1234W9pw", u"555p1234w9pw"},
      {u"Name only", u""},
      {u"()", u""},
      {u"(", u""},
      {u")123(", u"123"},
      {u"", u""},
      // Only ASCII digits are dialable; other scripts' digits and letters are dropped.
      {u"\u0661\u0662 12", u"12"},
      {u"\uFF11 3", u"3"},
  };
  for (const auto& c : cases) {
    // The label narrows each UTF-16 unit to its low byte, so U+0661 shows as the letter a. Only
    // the failure text is affected.
    EXPECT_EQ(SmsNumberFromEntry(c.entry), c.number)
        << std::string(c.entry.begin(), c.entry.end());
  }
}

}  // namespace
