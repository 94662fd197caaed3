// The text form of the sample phonebooks: what each line becomes, and how a faulty line is
// reported.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win/FileTime.h"
#include "platform/win/WinError.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/tools/SampleBook.h"

namespace {

// For texts that must be accepted. The checks here do not stop the test, so callers assert the
// number of entries before they index into the result. The "t" is the name that error messages
// begin with.
std::vector<SSampleEntry> Parse(const std::string& text) {
  std::vector<SSampleEntry> entries;
  std::string error;
  EXPECT_EQ(ParseSampleBook(text, "t", &entries, &error), 0u) << error;
  EXPECT_EQ(error, "");
  return entries;
}

// The FILETIME of a day at the birthday hour, worked out with the calendar of <chrono>.
ULONGLONG BirthdayFileTime(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // Days since 1970-01-01 in UTC plus the birthday hour. 1985-04-12 is day 5580, so 482112000
  // seconds before the hour is added.
  const sys_seconds at = sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
                         hours{kSampleBirthdayHourUtc};
  const long long seconds = at.time_since_epoch().count();
  // A FILETIME counts steps of 100 ns, ten million to a second. The sum is done in signed numbers
  // because a birthday before 1970 gives negative seconds, and the epoch offset then brings it
  // above zero.
  return static_cast<ULONGLONG>(static_cast<long long>(kFileTimeUnixEpoch) + seconds * 10000000ll);
}

TEST(SampleBook, EveryFieldKeywordGivesItsType) {
  struct Case {
    std::string line;
    WORD type;
    std::u16string text;
    bool isDefault;
  };
  // The texts must arrive as written: spaces inside a quoted number stay, and a doubled quote
  // inside quotes becomes one. A # inside a word, as in *101# or a#b, or inside quotes belongs to
  // the text.
  const Case cases[] = {
      {"first Jiří", PBN_TYPE_FIRST_NAME, u"Jiří", false},
      {"last \"van der Berg\"", PBN_TYPE_LAST_NAME, u"van der Berg", false},
      {"middle Maria", PBN_TYPE_MIDDLE_NAME, u"Maria", false},
      {"prefix Dr.", PBN_TYPE_NAME_PREFIX, u"Dr.", false},
      {"suffix Jr.", PBN_TYPE_NAME_SUFFIX, u"Jr.", false},
      {"number 5", PBN_TYPE_NUMBER, u"5", false},
      {"home \"+420 2 1234 5678\"", PBN_TYPE_HOME, u"+420 2 1234 5678", false},
      {"mobile 603123456 default", PBN_TYPE_MOBILE, u"603123456", true},
      {"fax 0301234", PBN_TYPE_FAX, u"0301234", false},
      {"work *101#", PBN_TYPE_WORK, u"*101#", false},
      {"email zoe@example.com", PBN_TYPE_EMAIL, u"zoe@example.com", false},
      {"url https://example.org/a#b", PBN_TYPE_URL, u"https://example.org/a#b", false},
      {"company \"Müller & Söhne\"", PBN_TYPE_COMPANY, u"Müller & Söhne", false},
      {"note \"Code \"\"4711\"\" # not a comment\"", PBN_TYPE_NOTE, u"Code \"4711\" # not a comment", false},
      {"nickname Honza", PBN_TYPE_NICKNAME, u"Honza", false},
      {"group \"Sport club\"", PBN_TYPE_HINT_GROUP, u"Sport club", false},
  };
  for (const Case& c : cases) {
    // Each line also gets a trailing comment, so every row shows that a # after a space ends the
    // words without touching the field before it.
    const auto entries = Parse("contact X\n  " + c.line + "   # a comment\n");
    ASSERT_EQ(entries.size(), 1u) << c.line;
    ASSERT_EQ(entries[0].fields.size(), 1u) << c.line;
    const SSampleField& field = entries[0].fields[0];
    EXPECT_EQ(field.type, c.type) << c.line;
    EXPECT_EQ(field.text, c.text) << c.line;
    EXPECT_EQ(field.isDefault, c.isDefault) << c.line;
    // Lines count from 1, and "contact X" takes the first.
    EXPECT_EQ(field.line, 2) << c.line;
  }
}

TEST(SampleBook, EntriesKeepTheirLabelsLinesAndOrder) {
  const auto entries = Parse(
      "# a phonebook\n"
      "contact \"Šárka Bláhová\"\n"
      "  mobile 1\n"
      "empty\n"
      "contact \"\"\n"
      "  company \"Pizzerie U Čápa\"\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label, u"Šárka Bláhová");
  EXPECT_EQ(entries[0].line, 2);
  EXPECT_FALSE(entries[0].empty);
  EXPECT_TRUE(entries[1].empty);
  EXPECT_EQ(entries[1].line, 4);
  // An empty label and an empty position are different things: only the keyword "empty" sets the
  // flag.
  EXPECT_EQ(entries[2].label, u"");
  EXPECT_FALSE(entries[2].empty) << "an entry without a label is still an entry";
  ASSERT_EQ(entries[2].fields.size(), 1u);
  EXPECT_EQ(entries[2].fields[0].text, u"Pizzerie U Čápa");
}

TEST(SampleBook, AddressesKeepTheirKindAndFieldsInOrder) {
  struct Case {
    std::string line;
    WORD type;
  };
  // The kind is optional. In the first row the word after "address" is already a field name, so
  // the parser has to tell "home" and "work" from names such as "street".
  for (const Case& c : {Case{"address", PBN_TYPE_ADDRESS}, Case{"address home", PBN_TYPE_HOME_ADDRESS},
                        Case{"address work", PBN_TYPE_WORK_ADDRESS}}) {
    const auto entries = Parse("contact X\n" + c.line +
                               " street \"Údolní 53\" extended \"2. patro\" pobox 12 zip \"602 00\" city Brno"
                               " state Morava country \"Česká republika\"\n");
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].fields.size(), 1u);
    const SSampleField& field = entries[0].fields[0];
    EXPECT_EQ(field.type, c.type) << c.line;
    // The order is that of the text line, not that of the type values, and the post box number
    // stays text.
    const std::vector<std::pair<WORD, std::u16string>> expected = {
        {PBN_TYPE_STREET, u"Údolní 53"}, {PBN_TYPE_ADDREXT, u"2. patro"}, {PBN_TYPE_POBOX, u"12"},
        {PBN_TYPE_ZIP, u"602 00"},       {PBN_TYPE_CITY, u"Brno"},        {PBN_TYPE_STATE, u"Morava"},
        {PBN_TYPE_COUNTRY, u"Česká republika"}};
    EXPECT_EQ(field.address, expected) << c.line;
  }
}

TEST(SampleBook, BirthdaysAreDaysAtTheBirthdayHour) {
  struct Case {
    std::string word;
    int year;
    unsigned month;
    unsigned day;
  };
  // 2000 is a leap year, so 29 February exists. A date that starts with -- has no year and is
  // stored under kSampleNoYear.
  const Case cases[] = {
      {"1985-04-12", 1985, 4, 12},
      {"2000-02-29", 2000, 2, 29},
      {"1602-01-01", 1602, 1, 1},
      {"--12-24", kSampleNoYear, 12, 24},
      {"--01-01", kSampleNoYear, 1, 1},
  };
  for (const Case& c : cases) {
    const auto entries = Parse("contact X\nbirthday " + c.word + "\n");
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].fields.size(), 1u);
    EXPECT_EQ(entries[0].fields[0].type, PBN_TYPE_BIRTHDATE);
    EXPECT_EQ(entries[0].fields[0].fileTime, BirthdayFileTime(c.year, c.month, c.day)) << c.word;
  }
}

TEST(SampleBook, PicturesNameTheirAvatar) {
  // Colours are read without regard to case, in the prefix as well as in the digits: 0X8e3b46
  // gives 0x8E3B46. The line is not indented, so indentation carries no meaning.
  const auto entries = Parse("contact X\npicture \"zoë.png\" 96 0xF5E6C8 0X8e3b46\n");
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].fields.size(), 1u);
  const SSampleField& field = entries[0].fields[0];
  EXPECT_EQ(field.type, PBN_TYPE_ITEMPICTURE);
  EXPECT_EQ(field.avatar.fileName, u"zoë.png");
  EXPECT_EQ(field.avatar.size, 96u);
  EXPECT_EQ(field.avatar.foreground, 0xF5E6C8u);
  EXPECT_EQ(field.avatar.background, 0x8E3B46u);
}

TEST(SampleBook, FaultyLinesAreNamedWithTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"mobile 1\n", "t:1: \"mobile\" before the first contact"},
      {"contact\n", "t:1: contact takes one label"},
      {"contact a b\n", "t:1: contact takes one label"},
      {"contact X\nhobby chess\n", "t:2: unknown field \"hobby\""},
      {"contact X\nnote \"open\n", "t:2: a quoted word is not closed"},
      {"contact X\nnote\n", "t:2: note takes one text"},
      {"contact X\nnote \"\"\n", "t:2: note needs a text that is not empty"},
      {"contact X\nnote \"\xC3\x28\"\n", "t:2: \"\xC3\x28\" is not UTF-8"},
      {"contact X\nfirst A\nfirst B\n", "t:3: the entry has a first name already"},
      {"contact X\nmobile 1 primary\n", "t:2: mobile takes one number and an optional \"default\""},
      {"contact X\nmobile taxi\n", "t:2: \"taxi\" holds no digit"},
      {"contact X\nmobile 1 default\nhome 2 default\n", "t:3: the entry has a default number already (line 2)"},
      {"contact X\naddress\n", "t:2: address takes pairs of field and text"},
      {"contact X\naddress home city\n", "t:2: address takes pairs of field and text"},
      {"contact X\naddress planet Mars\n", "t:2: unknown address field \"planet\""},
      {"contact X\naddress city A city B\n", "t:2: the address has a city already"},
      {"contact X\naddress city \"\"\n", "t:2: the city of an address is not empty"},
      {"contact X\nbirthday 1985-02-30\n", "t:2: birthday takes one date"},
      {"contact X\nbirthday 1601-05-01\n", "t:2: birthday takes one date"},
      {"contact X\nbirthday --02-29\n", "t:2: birthday takes one date"},
      {"contact X\nbirthday 12.4.1985\n", "t:2: birthday takes one date"},
      {"contact X\nbirthday 1985-4-12\n", "t:2: birthday takes one date"},
      {"contact X\npicture a.png 7 0xFFFFFF 0x000000\n", "t:2: a picture's size is 8 to 256 pixels"},
      {"contact X\npicture a.png 257 0xFFFFFF 0x000000\n", "t:2: a picture's size is 8 to 256 pixels"},
      {"contact X\npicture a.png 32 #FFFFFF 0x000000\n", "t:2: picture takes a file name, a size and two colours"},
      {"contact X\npicture a.png 32 0xFFFFFG 0x000000\n", "t:2: colours are written 0xRRGGBB"},
      {"contact X\npicture a.png 32 0xFFFFF 0x000000\n", "t:2: colours are written 0xRRGGBB"},
      {"empty now\n", "t:1: empty takes no words"},
      {"contact X\nempty\nmobile 1\n", "t:3: an empty position holds no \"mobile\""},
      // A phone ends a text at its first 0: found by the sample-book fuzzer.
      {std::string("contact \"A\0\"\n", 13), "t:1: a text holds a 0 character"},
      {std::string("contact X\nnote a\0b\n", 19), "t:2: a text holds a 0 character"},
      {std::string("contact X\nmobile \"1\0 2\"\n", 24), "t:2: a text holds a 0 character"},
      {std::string("contact X\naddress street \"8 16\0\0\" city Leeds\n", 45), "t:2: a text holds a 0 character"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so nothing from the row before can satisfy a check.
    std::vector<SSampleEntry> entries;
    std::string error;
    EXPECT_EQ(ParseSampleBook(c.text, "t", &entries, &error), ERROR_INVALID_DATA) << c.text;
    // Only the beginning is compared, so a message may go on after the expected part. One that is
    // too short still fails, since substr then returns all of it.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
}

TEST(SampleBook, AFaultyLineKeepsTheEntriesBeforeIt) {
  std::vector<SSampleEntry> entries;
  std::string error;
  EXPECT_EQ(ParseSampleBook("contact A\nmobile 1\ncontact B\nhobby x\ncontact C\n", "t", &entries, &error),
            ERROR_INVALID_DATA);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, u"A");
  EXPECT_EQ(entries[1].label, u"B");
}

}  // namespace
