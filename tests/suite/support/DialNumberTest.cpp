// Which number a text written by a person dials.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/TextConv.h"
#include "suite/support/DialNumber.h"

namespace {

TEST(CleanDialNumber, TheLastNumberWrittenWithSeparatorsIsTakenWhole) {
  struct Row {
    const char16_t* text;
    const char16_t* number;
  };
  const Row rows[] = {
      // As numbers are written in address books and by the host's own prompt.
      {u"+420 777 123 456", u"+420777123456"},
      {u"Al\u017Ebeta Kov\u00E1\u010Dov\u00E1 (+421 900 556 877)", u"+421900556877"},
      {u"Office 2 (+420 123)", u"+420123"},
      {u"+49 (0) 171 555-12", u"+4917155512"},
      {u"(02) 9876 5432", u"0298765432"},
      {u"*101#", u"*101#"},
      {u"Jan Nov\u00E1k", u""},
      // Separators of every kind, and a no-break space as some locales group digits.
      {u"0171/55.55-1 2", u"0171555512"},
      {u"+49\u00A030\u00A01234", u"+49301234"},
      {u"0049 (0) 30 1234", u"0049301234"},
      // A "(0)" that is not after an international prefix is dialled.
      {u"(0) 171 555", u"0171555"},
      {u"+1 (555) 010-9999", u"+15550109999"},
      // The last number of the text is the one.
      {u"Anna (home) (0171 555)", u"0171555"},
      {u"Room 5, call 777 123", u"777123"},
      {u"Office (0800 12", u"080012"},
      {u"a) 12 (3) 4", u"1234"},
      {u")123(", u"123"},
      // Pause letters between digits pause; inside words they are letters.
      {u"555P1234W9", u"555P1234W9"},
      {u"Office 12p34w5 ext", u"12p34w5"},
      {u"777 123 work", u"777123"},
      {u"Help 123", u"123"},
      {u"Philip", u""},
      // Nothing to dial.
      {u"C++", u""},
      {u"()", u""},
      {u"", u""},
      {u"\uFF11\uFF12", u""},  // full-width digits are not dial characters
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text));
    EXPECT_EQ(vor::text::CleanDialNumber(row.text), std::u16string(row.number));
  }
}

}  // namespace
