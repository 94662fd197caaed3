// Contacts become phonebook entries that the module's own decoder reads back whole, and that
// the class's own parameters keep as they are.
#include "suite/vormina/android/ContactItems.h"

#include <gtest/gtest.h>

#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/CTypeMapping.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "suite/vormina/android/CPhonebookRecordWriter.h"

namespace {

constexpr const char* kName = "vnd.android.cursor.item/name";
constexpr const char* kPhone = "vnd.android.cursor.item/phone_v2";

// Columns count from 1, as in the provider's data1 and data2, so {4, "Chef"} lands in data[3]; a
// column below 1 would write before the array. Columns that are not listed keep no value at all,
// which is different from an empty text. superPrimary sets both marks, so the helper cannot build
// a row that is primary only.
SContactDataRow Row(std::int64_t id, std::int64_t raw, const char* mimetype,
                    std::initializer_list<std::pair<int, std::string>> data, bool superPrimary = false) {
  SContactDataRow row;
  row.id = id;
  row.rawContactId = raw;
  row.mimetype = mimetype;
  row.isSuperPrimary = superPrimary;
  row.isPrimary = superPrimary;
  for (const auto& [column, value] : data) {
    row.data[column - 1] = value;
  }
  return row;
}

// Passes on the decoder's result code, 0 for success. The tests assert that code before they look
// at item, because its parts mean nothing after a failed decode.
DWORD Decode(const std::vector<BYTE>& bytes, CPhonebookItem& item) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  return item.ProcessStream(input);
}

// A failing CreateStream is recorded with EXPECT and does not end the test, so whatever was
// written is still returned. The bytes are copied, since output is gone when the function returns.
std::vector<BYTE> Encode(const CRawPhonebookItem& item) {
  COutputGrowableStream output;
  EXPECT_EQ(item.CreateStream(output), 0u);
  return std::vector<BYTE>(output.GetData().begin(), output.GetData().end());
}

// Finds the nth part of a type, counted from 0, in the order the item holds them. The countdown
// sits behind the &&, so only parts of the right type use it up: with nth = 1 the first match
// lowers it to 0 and the second is returned. The item keeps ownership, so the pointer must not
// outlive it.
const CRawItemPart* PartOf(const CPhonebookItem& item, WORD type, std::size_t nth = 0) {
  for (const auto& part : item.GetParts()) {
    if (part->GetType() == type && nth-- == 0) {
      return part.get();
    }
  }
  return nullptr;
}

std::u16string TextOf(const CPhonebookItem& item, WORD type, std::size_t nth = 0) {
  const auto* part = dynamic_cast<const CTextPart*>(PartOf(item, type, nth));
  return part == nullptr ? u"<none>" : std::u16string(part->GetText());
}

// A contact with every kind of row, with texts that are hard to carry.
std::vector<SContactDataRow> EveryKind() {
  // All rows belong to raw contact 42, so they must end up in one entry. Several are there for one
  // branch each: row 5 has a number without digits, row 9 an address with only the formatted text,
  // row 13 a date without a year, and the note in row 10 looks like the provider's own output and
  // holds a character outside the BMP. The tests below rely on these exact values.
  return {
      Row(1, 42, kName,
          {{1, "Šárka \"Šári\" Bláhová, Ph.D."}, {2, "Šárka"}, {3, "Bláhová"}, {4, "Ing."}, {5, "Marie"}, {6, "Ph.D."}}),
      Row(2, 42, kPhone, {{1, "+420 603 123 456"}, {2, "2"}}),
      Row(3, 42, kPhone, {{1, "(02) 1234-5678,,9;1"}, {2, "1"}}, true),
      Row(4, 42, kPhone, {{1, "555 0100"}, {2, "4"}}),
      Row(5, 42, kPhone, {{1, "no digits"}, {2, "7"}}),
      Row(6, 42, "vnd.android.cursor.item/email_v2", {{1, "sarka@example.com"}, {2, "1"}}),
      Row(7, 42, "vnd.android.cursor.item/email_v2", {{1, "s.b@work.example"}, {2, "2"}}),
      Row(8, 42, "vnd.android.cursor.item/postal-address_v2",
          {{1, "Údolní 53\n602 00 Brno"}, {2, "1"}, {4, "Údolní 53"}, {7, "Brno"}, {9, "602 00"}, {10, "Česko"}}),
      Row(9, 42, "vnd.android.cursor.item/postal-address_v2", {{1, "Hauptstraße 1, 10115 Berlin"}, {2, "2"}}),
      Row(10, 42, "vnd.android.cursor.item/note", {{1, "line one\nRow: 1 _id=2, data2=x\n\xF0\x9F\x98\x80 = ok"}}),
      Row(11, 42, "vnd.android.cursor.item/organization", {{1, "Pizzerie U Čápa"}, {4, "Chef"}, {5, "Kitchen"}}),
      Row(12, 42, "vnd.android.cursor.item/contact_event", {{1, "1985-04-12"}, {2, "3"}}),
      Row(13, 42, "vnd.android.cursor.item/contact_event", {{1, "--06-30"}, {2, "1"}}),
      Row(14, 42, "vnd.android.cursor.item/nickname", {{1, "Šári"}}),
      Row(15, 42, "vnd.android.cursor.item/website", {{1, "https://example.com/a?b=c,d"}, {2, "5"}}),
  };
}

TEST(ContactEntries, EveryKindOfRowBecomesItsPartAndComesBackWhole) {
  const std::vector<SContactEntry> entries = BuildContactEntries(EveryKind());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].rawContactId, 42);
  CPhonebookItem item;
  ASSERT_EQ(Decode(entries[0].stream, item), 0u);
  EXPECT_EQ(item.GetFlags() & 0x3u, 0u) << "neither damaged nor unknown";
  EXPECT_EQ(item.GetIndex(), 42u);
  EXPECT_EQ(item.GetLabel(), u"Šárka \"Šári\" Bláhová, Ph.D.");
  EXPECT_EQ(item.GetNameField(0x0201), u"Šárka");
  EXPECT_EQ(item.GetNameField(0x0202), u"Bláhová");
  EXPECT_EQ(item.GetNameField(0x0215), u"Ing.");
  EXPECT_EQ(item.GetNameField(0x0214), u"Marie");
  EXPECT_EQ(item.GetNameField(0x0216), u"Ph.D.");

  const auto* mobile = dynamic_cast<const CNumberPart*>(PartOf(item, 0x0103));
  ASSERT_NE(mobile, nullptr);
  // The spaces go, the leading plus stays. The number type follows the plus: 0x91 here, 0x81 for
  // the home number below, which has none.
  EXPECT_EQ(mobile->GetText(), u"+420603123456");
  EXPECT_EQ(mobile->GetNumberType(), 0x91);
  const auto* home = dynamic_cast<const CNumberPart*>(PartOf(item, 0x0102));
  ASSERT_NE(home, nullptr);
  // Brackets, spaces and the hyphen are dropped, each comma turns into p and the semicolon into w:
  // "(02) 1234-5678,,9;1" gives 0212345678, then pp, 9, w and 1.
  EXPECT_EQ(home->GetText(), u"0212345678pp9w1");
  EXPECT_EQ(home->GetNumberType(), 0x81);
  // Compares pointers, so the default must be this very part of the item and not an equal copy
  // elsewhere.
  EXPECT_EQ(item.GetDefaultNumber(), home) << "the super-primary number is the default";
  EXPECT_NE(PartOf(item, 0x011F), nullptr) << "work fax";
  EXPECT_EQ(PartOf(item, 0x0101), nullptr) << "a number without digits is left out";

  EXPECT_EQ(TextOf(item, 0x0218), u"sarka@example.com");
  EXPECT_EQ(TextOf(item, 0x021A), u"s.b@work.example");
  EXPECT_EQ(TextOf(item, 0x0209), u"line one\nRow: 1 _id=2, data2=x\n\U0001F600 = ok");
  EXPECT_EQ(TextOf(item, 0x0205), u"Pizzerie U Čápa");
  EXPECT_EQ(TextOf(item, 0x0203), u"Chef");
  EXPECT_EQ(TextOf(item, 0x0206), u"Kitchen");
  EXPECT_EQ(TextOf(item, 0x0217), u"Šári");
  EXPECT_EQ(TextOf(item, 0x021B), u"https://example.com/a?b=c,d");

  const auto* homeAddress = dynamic_cast<const CAddressPart*>(PartOf(item, 0x0502));
  ASSERT_NE(homeAddress, nullptr);
  // Row 8 has single fields, so data4, data7, data9 and data10 become street, town, postcode and
  // country. The street is "Údolní 53" alone: the two-line text in data1 is not used when the
  // fields are there.
  EXPECT_EQ(homeAddress->FindPart(0x020F)->GetText(), u"Údolní 53");
  EXPECT_EQ(homeAddress->FindPart(0x020B)->GetText(), u"Brno");
  EXPECT_EQ(homeAddress->FindPart(0x020D)->GetText(), u"602 00");
  EXPECT_EQ(homeAddress->FindPart(0x020E)->GetText(), u"Česko");
  const auto* workAddress = dynamic_cast<const CAddressPart*>(PartOf(item, 0x0503));
  ASSERT_NE(workAddress, nullptr);
  EXPECT_EQ(workAddress->FindPart(0x020F)->GetText(), u"Hauptstraße 1, 10115 Berlin") << "formatted only: the street";

  const auto* birthday = dynamic_cast<const CFileTimePart*>(PartOf(item, 0x0401));
  ASSERT_NE(birthday, nullptr);
  // 1985-04-12 12:00 UTC: 5579 days after 1970, plus 1601..1970.
  EXPECT_EQ(birthday->GetFileTime(), static_cast<ULONGLONG>((134774LL + 5580) * 86400 + 43200) * 10000000ULL);
  const auto* anniversary = dynamic_cast<const CFileTimePart*>(PartOf(item, 0x0402));
  ASSERT_NE(anniversary, nullptr);
  // 30 June is 29 days after 1 June, and the five months before it have 151 days, so the date lies
  // 180 days after the start of 1601. February counts 28 days because 1601 is no leap year.
  EXPECT_EQ(anniversary->GetFileTime(), static_cast<ULONGLONG>((31 + 28 + 31 + 30 + 31 + 29) * 86400LL + 43200) *
                                            10000000ULL)
      << "a day without a year lies in 1601";
}

TEST(ContactEntries, WithoutDefaultMarksTheBytesAreTheModulesOwn) {
  std::vector<SContactDataRow> rows = EveryKind();
  // Row 3 is built as super-primary, so both marks have to be cleared here before the entries are
  // built.
  for (SContactDataRow& row : rows) {
    row.isPrimary = row.isSuperPrimary = false;
  }
  const std::vector<SContactEntry> entries = BuildContactEntries(rows);
  ASSERT_EQ(entries.size(), 1u);
  CPhonebookItem item;
  ASSERT_EQ(Decode(entries[0].stream, item), 0u);
  // Decoding and encoding again must give the same bytes, not just the same texts. A change in the
  // order of the parts or in their layout fails here even if the decoder would still accept it.
  EXPECT_EQ(Encode(item), entries[0].stream);
}

TEST(ContactEntries, TheClassParametersKeepEveryPart) {
  CPhonebookParameters parameters;
  const std::vector<BYTE> description = ContactFormatDescription();
  ASSERT_EQ(parameters.GetFormat().Parse(description.data(), description.size()), 0u);
  const std::vector<SContactEntry> entries = BuildContactEntries(EveryKind());
  CPhonebookItem item;
  ASSERT_EQ(Decode(entries[0].stream, item), 0u);
  // Counted before ApplyParameters, which works on the item itself; afterwards there would be
  // nothing left to compare with.
  const std::size_t parts = item.GetParts().size();
  CTypeMapping table;
  SetAsideParts setAside;
  DWORD flags = 0;
  ASSERT_EQ(item.ApplyParameters(parameters, table, setAside, flags), 0u);
  EXPECT_EQ(flags, 0u) << "no type changed, nothing set aside, dropped or cut";
  EXPECT_EQ(item.GetParts().size(), parts);
  EXPECT_TRUE(setAside.empty());
}

// The rows come in the order 9, 3, 5, 3, 7, 7, so the test covers both the sorting by raw contact
// and the gathering of rows that are not neighbours: six rows give four entries.
TEST(ContactEntries, OneEntryPerRawContactInIdOrderWithTheLabelThePhoneShows) {
  const std::vector<SContactDataRow> rows = {
      Row(30, 9, kPhone, {{1, "+44 7700 900518"}, {2, "2"}}),
      Row(31, 3, "vnd.android.cursor.item/organization", {{1, "Acme"}}),
      Row(32, 5, "vnd.android.cursor.item/email_v2", {{1, "only@example.com"}}),
      Row(33, 3, kPhone, {{1, "123"}}),
      Row(34, 7, "vnd.android.cursor.item/nickname", {{1, "Nick"}}),
      Row(35, 7, "vnd.android.cursor.item/organization", {{1, "Corp"}}),
  };
  const std::vector<SContactEntry> entries = BuildContactEntries(rows);
  ASSERT_EQ(entries.size(), 4u);
  // None of these contacts has a name row, so the label comes from another one. The company wins
  // over the number for contact 3, the nickname over the company for contact 7, and a lone number
  // is shown without its spaces.
  const std::u16string labels[] = {u"Acme", u"only@example.com", u"Nick", u"+447700900518"};
  const std::int64_t ids[] = {3, 5, 7, 9};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CPhonebookItem item;
    ASSERT_EQ(Decode(entries[i].stream, item), 0u);
    EXPECT_EQ(entries[i].rawContactId, ids[i]);
    EXPECT_EQ(item.GetLabel(), labels[i]);
  }
}

TEST(ContactEntries, TextsAreCutToWhatARecordHoldsWithoutSplittingACharacter) {
  std::string note;
  for (int i = 0; i < 20000; ++i) {
    note += "\xF0\x9F\x98\x80";  // two units each
  }
  const std::vector<SContactEntry> entries =
      BuildContactEntries({Row(1, 1, "vnd.android.cursor.item/note", {{1, note}})});
  CPhonebookItem item;
  ASSERT_EQ(Decode(entries[0].stream, item), 0u);
  EXPECT_EQ(item.GetFlags() & 0x3u, 0u);
  const std::u16string text = TextOf(item, 0x0209);
  // The note has 20000 * 2 = 40000 units and is cut to 32766, which is 16383 whole pairs. A cut
  // after an odd number of units would leave half a character at the end.
  EXPECT_EQ(text.size(), 32766u);
  EXPECT_TRUE(text.back() >= 0xDC00 && text.back() <= 0xDFFF) << "ends with a whole pair";
}

TEST(ContactEntries, DatesThatDoNotExistAreRefused) {
  std::uint64_t fileTime = 0;
  // 2000 is a leap year and 1900 is not, being divisible by 100 but not by 400. A day without a
  // year is placed in 1601, so --02-29 does not exist. 1500 lies before the first file time, and a
  // time of day after the date is accepted.
  const std::pair<const char*, bool> cases[] = {
      {"2000-02-29", true}, {"1900-02-29", false}, {"--02-29", false}, {"--12-31", true}, {"2021-13-01", false},
      {"2021-00-10", false}, {"20210110", false},  {"", false},        {"1999-12-31T00:00:00Z", true},
      {"1500-01-01", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(ParseContactDate(text, &fileTime), valid) << text;
  }
}

}  // namespace
