// Which texts pass as e-mail addresses when a part is retyped to the e-mail type.
#include <gtest/gtest.h>

#include "src/phonebook/EmailAddress.h"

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

}  // namespace
