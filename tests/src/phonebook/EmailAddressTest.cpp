// Which texts pass as e-mail addresses when a part is retyped to the e-mail type.
#include <gtest/gtest.h>

#include "src/phonebook/EmailAddress.h"
#include "src/phonebook/UnicodeLetters.h"

namespace {

TEST(EmailAddressTest, Table) {
  struct Case {
    const char16_t* text;
    bool valid;
  };
  const Case cases[] = {
      {u"jan.novak@example.com", true},
      {u"a_b-c@mail-1.example.cz", true},
      {u"jiří@příklad.cz", true},
      {u"a@b", true},
      {u"", false},
      {u"no-at-sign.example.com", false},
      {u"@example.com", false},
      {u"a@b@example.com", false},
      {u"a@.example.com", false},
      {u"a@example..com", false},
      {u"a@example.com.", false},
      {u"a@", false},
      {u"a b@example.com", false},
      {u"a+tag@example.com", false},
      {u"a@exa;mple.com", false},
      {u"2\u00d73@example.com", false},
      // Letters of every script count, with the vowel signs and points written on them.
      {u"用户@例子.中国", true},
      {u"مستخدم@مثال.عرب", true},
      {u"משתמש@דוגמה.ישראל", true},
      {u"संपर्क@उदाहरण.भारत", true},
      {u"ผู้ใช้@ตัวอย่าง.ไทย", true},
      {u"θέμα@παράδειγμα.ελ", true},
      {u"\U00020000@example.com", true},  // a letter beyond the 16-bit range
      {u"सं१२@example.com", true},          // digits of another script
      // Still no symbols, punctuation or broken text, whatever the script.
      {u"用户。@example.com", false},
      {u"\u263a@example.com", false},
      {u"\u0301a@example.com", false},  // a mark with no letter to sit on
      {u"a\xd800@example.com", false},  // half a surrogate pair
      {u"a@example\xdc00.com", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

// The generated tables: the ends of the code space and of the ranges searched.
TEST(UnicodeLettersTest, Table) {
  struct Case {
    char32_t code;
    bool letter;
    bool mark;
    bool digit;
  };
  const Case cases[] = {
      {0x0000, false, false, false},   {U'A', true, false, false},      {U'z', true, false, false},
      {U'0', false, false, true},      {0x00D7, false, false, false},   {0x00AA, true, false, false},
      {0x0301, false, true, false},    {0x093E, false, true, false},    {0x0966, false, false, true},
      {0x05D0, true, false, false},    {0x4E00, true, false, false},    {0x3002, false, false, false},
      {0x20000, true, false, false},   {0x2A6DF, true, false, false},   {0xE0100, false, true, false},
      {0x10FFFF, false, false, false}, {0x110000, false, false, false}, {0xFFFFFFFF, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned long>(c.code));
    EXPECT_EQ(IsUnicodeLetter(c.code), c.letter);
    EXPECT_EQ(IsUnicodeMark(c.code), c.mark);
    EXPECT_EQ(IsUnicodeDigit(c.code), c.digit);
  }
}

}  // namespace
