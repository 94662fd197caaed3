// Converting an item for a class: one table of cases, each a class description, an item, and
// what the item must look like afterwards with the result flags.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/FileTime.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CSimplePhonebookFilter.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/CTypeMapping.h"
#include "src/phonebook/ItemFilter.h"
#include "src/phonebook/ItemParameters.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/phonebook/fakes/MappingParameters.h"
#include "tests/src/streams/support/LogCapture.h"

namespace {

using mapping_test::Section;
using mapping_test::With;
using PartView = std::vector<std::pair<WORD, std::u16string>>;

// Reduces an item to (type, value) pairs in list order, so one EXPECT_EQ catches a missing, extra,
// reordered or retyped part. The label, the name fields and the synchronization id do not show up
// here, and the cases read them through their own getters.
PartView Parts(const CRawPhonebookItem& item) {
  PartView view;
  for (const auto& part : item.GetParts()) {
    view.emplace_back(part->GetType(), part->GetValue());
  }
  return view;
}

std::u16string SubText(const CRawItemPart* part, WORD type) {
  const auto* address = dynamic_cast<const CAddressPart*>(part);
  if (address == nullptr || address->FindPart(type) == nullptr) {
    return u"<none>";
  }
  return std::u16string(address->FindPart(type)->GetText());
}

// 1990-05-17 12:34:56 UTC.
ULONGLONG Birthday() {
  // std::tm counts years from 1900 and months from 0, so 90 and 4 stand for May 1990.
  std::tm utc{};
  utc.tm_year = 90;
  utc.tm_mon = 4;
  utc.tm_mday = 17;
  utc.tm_hour = 12;
  utc.tm_min = 34;
  utc.tm_sec = 56;
  // timegm reads the fields as UTC, so the value does not depend on the machine's time zone. Here
  // it gives 642947696 seconds, which are scaled to ticks before the epoch offset is added,
  // because that offset is already in ticks.
  return static_cast<ULONGLONG>(timegm(&utc)) * kFileTimeTicksPerSecond + kFileTimeUnixEpoch;
}

// Carries references to the locals of one turn of the test loop, so a check must not keep it
// beyond its call.
struct Outcome {
  const CPhonebookItem& item;
  DWORD flags;
  DWORD result;
  const SetAsideParts& setAside;
  const streams_test::CLogCapture& log;
};

// One row of the table. The sections, flags and name length go to With() to build the class
// description, setup prepares the item, and check judges the outcome. In a section the first
// number is how many uses one entry gets of it, shared by all the types listed, and each type
// comes with its length limit.
struct ApplyCase {
  const char* name;
  std::vector<Section> sections;
  DWORD parameterFlags;
  DWORD nameLength;
  // Receives the mapping table as well, so that a case can plant or teach a mapping before the
  // conversion runs.
  std::function<void(CPhonebookItem&, CTypeMapping&)> setup;
  std::function<void(const Outcome&)> check;
};

// The ASSERT in these helpers leaves only the helper, not the lambda that called it. A failed add
// is reported, but the case still goes on to convert and check.
void AddNumber(CPhonebookItem& item, WORD type, const char16_t* text) {
  ASSERT_NE(item.AddNumberPart(type, text, kDefaultNumberType), nullptr);
}
void AddText(CPhonebookItem& item, WORD type, const char16_t* text) { ASSERT_EQ(item.AddText(type, text), 0u); }
void SetName(CPhonebookItem& item, WORD type, const char16_t* text) { ASSERT_EQ(item.SetNameField(type, text), 0u); }

// Built once, on the first call, and kept for the rest of the run. The lambdas capture nothing, so
// no state passes from one case to another through them.
const std::vector<ApplyCase>& Cases() {
  static const std::vector<ApplyCase> cases = {
      {"second_mobile_has_no_room_and_is_set_aside",
       {{1, {{0x0103, 20}, {0x0102, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         AddNumber(item, 0x0103, u"111");
         AddNumber(item, 0x0103, u"222");
       },
       [](const Outcome& o) {
         // The section's single use is shared by 0x0103 and 0x0102. The first number takes it, so
         // the second cannot escape into 0x0102 either.
         EXPECT_EQ(Parts(o.item), (PartView{{0x0103, u"111"}}));
         ASSERT_EQ(o.setAside.size(), 1u);
         EXPECT_EQ(o.setAside[0]->GetType(), 0x0103);
         EXPECT_EQ(o.setAside[0]->GetValue(), u"222");
         // Setting a part aside is not a loss, so no flag is raised, yet the item counts as
         // modified because its part list became shorter.
         EXPECT_EQ(o.flags, 0u);
         EXPECT_TRUE(o.item.IsModified());
       }},
      {"home_email_becomes_email",
       {{1, {{0x0207, 60}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0218, u"jan.novak@example.com"); },
       [](const Outcome& o) {
         // The class has no 0x0218 but does have 0x0207, so only the type changes. The text is
         // shorter than the limit of 60 and comes through whole.
         EXPECT_EQ(Parts(o.item), (PartView{{0x0207, u"jan.novak@example.com"}}));
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED);
       }},
      {"home_email_in_another_script_becomes_email",
       {{1, {{0x0207, 60}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0218, u"用户@例子.中国"); },
       [](const Outcome& o) {
         // Guards against a check of the address that accepts only ASCII letters.
         EXPECT_EQ(Parts(o.item), (PartView{{0x0207, u"用户@例子.中国"}}));
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED);
       }},
      {"home_email_with_two_at_signs_is_dropped",
       {{1, {{0x0207, 60}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0218, u"jan@novak@example.com"); },
       [](const Outcome& o) {
         // A text with two at signs is not accepted as an email. The part goes away, and the flags
         // hold the drop alone, without a type change, because nothing was converted.
         EXPECT_TRUE(Parts(o.item).empty());
         EXPECT_EQ(o.flags, APPLY_DROPPED);
       }},
      {"company_becomes_occupation",
       {{1, {{0x0204, 30}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0205, u"ACME"); },
       [](const Outcome& o) { EXPECT_EQ(Parts(o.item), (PartView{{0x0204, u"ACME"}})); }},
      {"lone_city_becomes_the_postal_text",
       {{1, {{0x020A, 200}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x020B, u"Prague"); },
       [](const Outcome& o) {
         // The postal text has five fields split by semicolons: street, postal code, city, region,
         // country. A lone city is the third, which leaves two empty fields before it and two
         // after.
         EXPECT_EQ(Parts(o.item), (PartView{{0x020A, u";;Prague;;"}}));
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED);
       }},
      {"address_texts_join_one_postal_text",
       {{1, {{0x020A, 200}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // Added as street, country, city on purpose: the result has to follow the order of the
         // fields, not the order in which the parts arrive.
         AddText(item, 0x020F, u"Main 1");
         AddText(item, 0x020E, u"Czechia");
         AddText(item, 0x020B, u"Prague");
       },
       [](const Outcome& o) { EXPECT_EQ(Parts(o.item), (PartView{{0x020A, u"Main 1;;Prague;;Czechia"}})); }},
      {"postal_text_becomes_an_address",
       {{1, {{0x0501, 0}}}, {1024, {{0x020F, 40}, {0x020D, 10}, {0x020B, 30}, {0x020C, 30}, {0x020E, 30}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x020A, u"Main 1;11000;Prague;Bohemia;Czechia"); },
       [](const Outcome& o) {
         // The reverse direction: the five fields are handed out by position to 0x020F, 0x020D,
         // 0x020B, 0x020C and 0x020E. The ASSERT on the count protects the GetPart(0) below it.
         ASSERT_EQ(o.item.GetPartCount(), 1u);
         const CRawItemPart* part = o.item.GetPart(0);
         EXPECT_EQ(part->GetType(), 0x0501);
         EXPECT_EQ(SubText(part, 0x020F), u"Main 1");
         EXPECT_EQ(SubText(part, 0x020D), u"11000");
         EXPECT_EQ(SubText(part, 0x020B), u"Prague");
         EXPECT_EQ(SubText(part, 0x020C), u"Bohemia");
         EXPECT_EQ(SubText(part, 0x020E), u"Czechia");
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED);
       }},
      {"postal_field_the_class_lacks_is_left_out",
       {{1, {{0x0501, 0}}}, {1024, {{0x020F, 40}, {0x020D, 3}, {0x020B, 30}, {0x020E, 30}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x020A, u"Main 1;11000;Prague;Bohemia;Czechia"); },
       [](const Outcome& o) {
         // Two things go wrong in one address. The class lists no 0x020C, so the region is lost,
         // and it allows 0x020D three characters, so 11000 becomes 110. The other fields still
         // arrive.
         ASSERT_EQ(o.item.GetPartCount(), 1u);
         EXPECT_EQ(SubText(o.item.GetPart(0), 0x020C), u"<none>");
         EXPECT_EQ(SubText(o.item.GetPart(0), 0x020D), u"110");  // cut to its limit
         // The flags are bits that add up over the whole item: one for the new type, one for the
         // lost region and one for the shortened code. The comparison is exact, so a stray extra
         // bit would fail too.
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED | APPLY_DROPPED | APPLY_TEXT_CUT);
       }},
      {"address_becomes_the_postal_text",
       {{1, {{0x020A, 200}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // The city is added before the street, but the street must come first in the text. A
         // whole address part is joined with a comma and a space, unlike single address texts,
         // which go into semicolon fields.
         CAddressPart* address = item.AddAddressPart(0x0501);
         ASSERT_NE(address, nullptr);
         ASSERT_EQ(address->AddPart(0x020B, std::u16string_view(u"Prague")), 0u);
         ASSERT_EQ(address->AddPart(0x020F, std::u16string_view(u"Main 1")), 0u);
       },
       [](const Outcome& o) { EXPECT_EQ(Parts(o.item), (PartView{{0x020A, u"Main 1, Prague"}})); }},
      {"merged_label_last_name_first",
       {{1, {{0x0201, 30}, {0x0202, 30}}}}, PBPARAM_MERGED_LABEL, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // No label is set. With PBPARAM_MERGED_LABEL it is built from the name fields, 0x0202
         // before 0x0201, with one space between them.
         SetName(item, 0x0201, u"Jan");
         SetName(item, 0x0202, u"Novak");
       },
       [](const Outcome& o) { EXPECT_EQ(o.item.GetLabel(), u"Novak Jan"); }},
      {"merged_label_first_name_first",
       {{1, {{0x0201, 30}, {0x0202, 30}}}}, PBPARAM_MERGED_LABEL | PBPARAM_FIRSTNAME_FIRST, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // The same names as in the case before. PBPARAM_FIRSTNAME_FIRST is the only difference,
         // and it turns the order round.
         SetName(item, 0x0201, u"Jan");
         SetName(item, 0x0202, u"Novak");
       },
       [](const Outcome& o) { EXPECT_EQ(o.item.GetLabel(), u"Jan Novak"); }},
      {"label_split_at_a_run_of_spaces",
       {{1, {{0x0201, 30}, {0x0202, 30}}}}, PBPARAM_MERGED_LABEL, 0,
       [](CPhonebookItem& item, CTypeMapping&) { item.SetLabel(u"Novak   Jan"); },
       [](const Outcome& o) {
         // The opposite way: a label without name fields is split into them. The last name is
         // taken first because PBPARAM_FIRSTNAME_FIRST is not set, and the three spaces act as one
         // separator, so the second name gets no leading space.
         EXPECT_EQ(o.item.GetNameField(0x0202), u"Novak");
         EXPECT_EQ(o.item.GetNameField(0x0201), u"Jan");
       }},
      {"empty_description_keeps_everything",
       {}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // A description without sections means no limits at all, not a class that can hold
         // nothing. The number, the text, the name and the id must all pass untouched.
         AddNumber(item, 0x0103, u"777");
         AddText(item, 0x0218, u"x@y.z");
         SetName(item, 0x0214, u"Maria");
         const BYTE id[] = {1, 2, 3};
         ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_SYNCUNIQUEID, id, 3), 0u);
       },
       [](const Outcome& o) {
         // The id was added with AddBLOBPart but is not in the part list, which is why it is
         // checked through GetSyncId.
         EXPECT_EQ(Parts(o.item), (PartView{{0x0103, u"777"}, {0x0218, u"x@y.z"}}));
         EXPECT_EQ(o.item.GetNameField(0x0214), u"Maria");
         EXPECT_EQ(o.item.GetSyncId().size(), 3u);
         EXPECT_EQ(o.flags, 0u);
       }},
      {"extras_keep_their_type",
       {{1, {{0x0101, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // The class lists 0x0101 alone. An extra is neither matched against the sections nor
         // dropped for being absent from them.
         const BYTE id[] = {7, 0, 0, 0};
         ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_EXTRA_MASTERID, id, 4), 0u);
       },
       [](const Outcome& o) {
         ASSERT_EQ(o.item.GetPartCount(), 1u);
         EXPECT_EQ(o.item.GetPart(0)->GetType(), PBN_TYPE_EXTRA_MASTERID);
       }},
      {"number_without_number_types_is_dropped",
       {{1024, {{0x0209, 100}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddNumber(item, 0x0103, u"123"); },
       [](const Outcome& o) {
         // The section allows 1024 uses, so a lack of room cannot be the reason: a number is not
         // turned into a text such as a note.
         EXPECT_TRUE(Parts(o.item).empty());
         EXPECT_EQ(o.flags, APPLY_DROPPED);
       }},
      {"birthday_becomes_a_note",
       {{1, {{0x0209, 100}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { ASSERT_NE(item.AddFileTimePart(0x0401, Birthday()), nullptr); },
       [](const Outcome& o) {
         ASSERT_EQ(o.item.GetPartCount(), 1u);
         EXPECT_EQ(o.item.GetPart(0)->GetType(), 0x0209);
         // Whatever the user's formats, the date shows its day, month and year, and the time.
         const std::u16string text = o.item.GetPart(0)->GetValue();
         // The pieces are looked for separately because the layout depends on the user's settings.
         // "90" matches a year written with two digits or with four.
         for (const char* piece : {"17", "05", "90", ":", " "}) {
           // Widens character by character, which is right here because the pieces are plain
           // ASCII.
           const std::u16string wide(piece, piece + std::char_traits<char>::length(piece));
           EXPECT_NE(text.find(wide), std::u16string::npos) << piece;
         }
         EXPECT_TRUE(o.item.GetPart(0)->IsModified());
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED);
       }},
      {"unsupported_conversion_leaves_the_part_and_goes_on",
       {{1, {{0x0101, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping& table) {
         // Planting this entry by hand sends the conversion to a pair of types it cannot convert.
         // The number added after the picture shows that the loop carries on past it.
         ASSERT_EQ(table.Add(0x0601, 0x0101, 20), 0u);
         ASSERT_NE(item.AddPicturePart(0x0601), nullptr);
         AddNumber(item, 0x0103, u"5");
       },
       [](const Outcome& o) {
         // The picture keeps its place and its type, and the number behind it still becomes
         // 0x0101, the type the class offers.
         EXPECT_EQ(o.item.GetPart(0)->GetType(), 0x0601);
         EXPECT_EQ(o.item.GetPart(1)->GetType(), 0x0101);
         int lines = 0;
         for (const std::string& line : o.log.Lines()) {
           // The comparison adds 0 or 1, so the sum is the number of matching lines. It must be
           // exactly one: the problem is reported, and not repeated.
           lines += line.find("unsupported conversion requested: 0x0601 -> PBN_TYPE_NUMBER") != std::string::npos;
         }
         EXPECT_EQ(lines, 1);
       }},
      {"text_is_cut_to_its_limit",
       {{1, {{0x0209, 5}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0209, u"abcdefgh"); },
       [](const Outcome& o) {
         // Eight characters against a limit of five leave "abcde". The type stays the same, so the
         // cut is the only flag.
         EXPECT_EQ(Parts(o.item), (PartView{{0x0209, u"abcde"}}));
         EXPECT_EQ(o.flags, APPLY_TEXT_CUT);
       }},
      {"label_is_cut_to_the_name_length_and_the_index_set",
       {{1, {{0x0101, 20}}}}, 0, 4,
       [](CPhonebookItem& item, CTypeMapping&) { item.SetLabel(u"Alexander"); },
       [](const Outcome& o) {
         // The name length of 4 limits the label; no section plays a part in that.
         EXPECT_EQ(o.item.GetLabel(), u"Alex");
         // The test loop creates each item with stream number 3, and the conversion sets the index
         // to that number plus one.
         EXPECT_EQ(o.item.GetIndex(), 3u + 1u);
         EXPECT_EQ(o.flags, APPLY_TEXT_CUT);
       }},
      {"names_are_cut_or_removed_by_their_limits",
       {{1, {{0x0201, 3}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // The class knows only 0x0201, with three characters. The first name is shortened to fit,
         // while 0x0202 has nowhere to go.
         SetName(item, 0x0201, u"Johnny");
         SetName(item, 0x0202, u"Smith");
       },
       [](const Outcome& o) {
         EXPECT_EQ(o.item.GetNameField(0x0201), u"Joh");
         EXPECT_EQ(o.item.GetNameField(0x0202), u"");
         // Emptying the last name raises no APPLY_DROPPED, so the cut of the first name is all
         // that is reported.
         EXPECT_EQ(o.flags, APPLY_TEXT_CUT);
       }},
      {"synchronization_id_the_class_cannot_keep_is_cleared",
       {{1, {{0x0101, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // The class lists 0x0101 and nothing that could hold an id. The id is cleared instead of
         // being kept for later.
         const BYTE id[] = {1, 2};
         ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_SYNCUNIQUEID, id, 2), 0u);
       },
       [](const Outcome& o) { EXPECT_TRUE(o.item.GetSyncId().empty()); }},
      {"synchronization_id_is_kept_where_supported",
       {{1, {{0x0101, 20}, {0xFF05, 0}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         // The 0xFF05 entry in the section is the only difference from the case before, and it is
         // what lets the id stay.
         const BYTE id[] = {1, 2};
         ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_SYNCUNIQUEID, id, 2), 0u);
       },
       [](const Outcome& o) { EXPECT_EQ(o.item.GetSyncId().size(), 2u); }},
      // Names are never parts: a nickname kept as a middle name goes to the name field.
      {"nickname_kept_as_middle_name_goes_to_the_name_field",
       {{1, {{0x0214, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0217, u"Bobby"); },
       [](const Outcome& o) {
         EXPECT_TRUE(Parts(o.item).empty());
         EXPECT_EQ(o.item.GetNameField(0x0214), u"Bobby");
         // The part list ends up empty, but the text lives on in the name field, so this counts as
         // a change of type and not as a drop.
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED);
       }},
      // A nickname the class keeps as its middle name is held to the middle name's limit.
      {"nickname_kept_as_middle_name_is_cut_to_its_limit",
       {{1, {{0x0214, 5}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0217, u"Robertino"); },
       [](const Outcome& o) {
         // Nine letters against a limit of five. Moving to a name field and being cut there are
         // two separate events, and both are flagged.
         EXPECT_EQ(o.item.GetNameField(0x0214), u"Rober");
         EXPECT_EQ(o.flags, APPLY_TYPE_CHANGED | APPLY_TEXT_CUT);
       }},
      // The middle name is taken and the class has no other place for a nickname.
      {"nickname_with_the_middle_name_taken_and_no_other_place_is_dropped",
       {{1, {{0x0214, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) {
         SetName(item, 0x0214, u"Maria");
         AddText(item, 0x0217, u"Bobby");
       },
       [](const Outcome& o) {
         // The name already in the field wins: the nickname neither replaces it nor is appended to
         // it. The move did not happen, so the flags show the drop alone.
         EXPECT_TRUE(Parts(o.item).empty());
         EXPECT_EQ(o.item.GetNameField(0x0214), u"Maria");
         EXPECT_EQ(o.flags, APPLY_DROPPED);
       }},
      // The table learned "nickname -> middle name" from an entry whose nickname section was
      // full; in this entry the nickname's own type is free, so it stays a nickname.
      {"nickname_with_the_middle_name_taken_keeps_a_free_type_of_its_family",
       {{1, {{0x0217, 20}, {0x0209, 50}}}, {1, {{0x0214, 20}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping& table) {
         CPhonebookItem earlier(0);
         // The note takes the single use shared by 0x0217 and 0x0209, which pushes the nickname
         // after it to 0x0214 in the second section. That is the mapping the table has to learn.
         AddText(earlier, 0x0209, u"note");
         AddText(earlier, 0x0217, u"Bob");
         // The earlier item is checked against a description of its own, so the table is all it
         // shares with the conversion under test.
         CPhonebookParameters learn = With({{1, {{0x0217, 20}, {0x0209, 50}}}, {1, {{0x0214, 20}}}});
         DWORD ignored = 0;
         ASSERT_EQ(CheckLimits(earlier, learn, table, ignored), 0u);
         // Makes sure the table really learned the mapping. Without it the case could pass while
         // testing nothing.
         ASSERT_EQ(table.Find(0x0217)->front().target, 0x0214);
         SetName(item, 0x0214, u"Maria");
         AddText(item, 0x0217, u"Bobby");
       },
       [](const Outcome& o) {
         // A learned target is a preference, not an order: with the middle name taken, the
         // nickname uses its own free type. Nothing changed, so no flag is set.
         EXPECT_EQ(Parts(o.item), (PartView{{0x0217, u"Bobby"}}));
         EXPECT_EQ(o.item.GetNameField(0x0214), u"Maria");
         EXPECT_EQ(o.flags, 0u);
       }},
      // The postal text has no field for a post-office box: reported as dropped, not kept as
      // an empty postal text.
      {"post_office_box_cannot_join_the_postal_text",
       {{1, {{0x020A, 200}}}}, 0, 0,
       [](CPhonebookItem& item, CTypeMapping&) { AddText(item, 0x0212, u"PO Box 12"); },
       [](const Outcome& o) {
         EXPECT_TRUE(Parts(o.item).empty());
         // Tests the one bit only, because this case makes no claim about the others.
         EXPECT_NE(o.flags & APPLY_DROPPED, 0u);
         EXPECT_TRUE(o.log.Contains("Unhandled address part: 0x0212"));
       }},
  };
  return cases;
}

// Each case gets a fresh item, description, table and log, so the order of the rows does not
// matter. The conversion has to return 0 in every case, even when parts are dropped or cannot be
// converted; such events show up in the flags, the set-aside list or the log.
TEST(ApplyParametersTest, Cases) {
  for (const ApplyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Created inside the loop, so a case that counts log lines sees only its own.
    streams_test::CLogCapture log;
    CPhonebookParameters parameters = With(c.sections, c.parameterFlags, c.nameLength);
    CPhonebookItem item(3);
    CTypeMapping table;
    c.setup(item, table);
    // Must stand between setup and the conversion. Filling the item may mark it modified, and a
    // later IsModified would then say nothing about the conversion.
    item.SetModified(false);
    SetAsideParts setAside;
    DWORD flags = 0;
    const DWORD result = ApplyParameters(item, parameters, table, setAside, flags);
    EXPECT_EQ(result, 0u);
    // The temporary Outcome lives until check returns, and the locals it refers to live longer
    // than that.
    c.check(Outcome{item, flags, result, setAside, log});
  }
}

// The texts of one address make one postal text (or one address part) of one entry, which
// takes one use of its section between them: converted on its own, and after the whole
// phonebook filled the table first, the entry comes out the same.
struct AddressCase {
  const char* name;
  std::vector<Section> sections;
  // Called on a new item for each of the two runs, and the same check has to hold for both.
  std::function<void(CPhonebookItem&)> fill;
  std::function<void(const CPhonebookItem&, const SetAsideParts&, DWORD)> check;
};

const std::vector<AddressCase>& AddressCases() {
  static const std::vector<AddressCase> cases = {
      {"fields_join_one_postal_text",
       {{1, {{0x020A, 200}}}},
       [](CPhonebookItem& item) {
         AddText(item, 0x020F, u"Main 1");
         AddText(item, 0x020E, u"Czechia");
         AddText(item, 0x020B, u"Prague");
       },
       [](const CPhonebookItem& item, const SetAsideParts& setAside, DWORD flags) {
         // Three texts fit into a section with one use, and nothing is set aside: the joined text
         // is charged once, not once per field.
         EXPECT_EQ(Parts(item), (PartView{{0x020A, u"Main 1;;Prague;;Czechia"}}));
         EXPECT_TRUE(setAside.empty());
         EXPECT_EQ(flags, APPLY_TYPE_CHANGED);
       }},
      {"field_joins_a_postal_text_later_in_the_list",
       {{1, {{0x020A, 200}}}},
       [](CPhonebookItem& item) {
         // The city comes before the postal text it belongs to, so the conversion cannot rely on
         // the target having been met already. The empty third field of "Main 1;;;;Czechia" takes
         // the city, and no second postal text appears.
         AddText(item, 0x020B, u"Prague");
         AddText(item, 0x020A, u"Main 1;;;;Czechia");
       },
       [](const CPhonebookItem& item, const SetAsideParts& setAside, DWORD flags) {
         EXPECT_EQ(Parts(item), (PartView{{0x020A, u"Main 1;;Prague;;Czechia"}}));
         EXPECT_TRUE(setAside.empty());
         EXPECT_EQ(flags, APPLY_TYPE_CHANGED);
       }},
      {"fields_join_one_address_part",
       {{1, {{0x0501, 0}}}, {1024, {{0x020F, 40}, {0x020B, 30}}}},
       [](CPhonebookItem& item) {
         AddText(item, 0x020F, u"Main 1");
         AddText(item, 0x020B, u"Prague");
       },
       [](const CPhonebookItem& item, const SetAsideParts& setAside, DWORD) {
         // Both texts end up in a single 0x0501 part. Its fields are limited by the second
         // section, while the part itself takes the one use of the first.
         ASSERT_EQ(item.GetPartCount(), 1u);
         EXPECT_EQ(item.GetPart(0)->GetType(), 0x0501);
         EXPECT_EQ(SubText(item.GetPart(0), 0x020F), u"Main 1");
         EXPECT_EQ(SubText(item.GetPart(0), 0x020B), u"Prague");
         EXPECT_TRUE(setAside.empty());
       }},
      // The section's one use went to the note: the whole address moves on together.
      {"address_without_room_moves_on_whole",
       {{1, {{0x020A, 200}, {0x0209, 50}}}},
       [](CPhonebookItem& item) {
         // Added first so that it takes the section's single use before the address texts are
         // reached.
         AddText(item, 0x0209, u"note");
         AddText(item, 0x020B, u"Prague");
         AddText(item, 0x020F, u"Main 1");
       },
       [](const CPhonebookItem& item, const SetAsideParts& setAside, DWORD) {
         EXPECT_EQ(Parts(item), (PartView{{0x0209, u"note"}}));
         ASSERT_EQ(setAside.size(), 2u);
         // The texts wait with their original types and in their original order, so nothing is
         // lost or half converted before they are placed elsewhere.
         EXPECT_EQ(setAside[0]->GetType(), 0x020B);
         EXPECT_EQ(setAside[1]->GetType(), 0x020F);
       }},
  };
  return cases;
}

TEST(ApplyParametersTest, AddressStaysInOneEntryWithOrWithoutAFilledTable) {
  for (const AddressCase& c : AddressCases()) {
    for (const bool tableFirst : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (tableFirst ? ", table filled first" : ", on its own"));
      CPhonebookItem item(0);
      c.fill(item);
      item.SetModified(false);
      CTypeMapping table;
      // CheckLimits teaches the table where each type goes. The conversion that follows then
      // starts from known mappings instead of finding them itself, and has to reach the same
      // result.
      if (tableFirst) {
        CPhonebookParameters check = With(c.sections);
        DWORD ignored = 0;
        // Runs on the very item that is converted next, which works only because a check leaves
        // the item as it is.
        ASSERT_EQ(CheckLimits(item, check, table, ignored), 0u);
      }
      // A new description for the conversion: only the table carries over from the check.
      CPhonebookParameters parameters = With(c.sections);
      SetAsideParts setAside;
      DWORD flags = 0;
      ASSERT_EQ(ApplyParameters(item, parameters, table, setAside, flags), 0u);
      c.check(item, setAside, flags);
    }
  }
}

TEST(CheckLimitsTest, ReportsCutsAndFillsTheTableWithoutChanges) {
  // The name length of 3 makes the label too long, the limit of 5 makes the text too long, and the
  // number has to move from 0x0103 to 0x0101.
  CPhonebookParameters parameters = With({{1, {{0x0209, 5}}}, {1, {{0x0101, 20}}}}, 0, 3);
  CPhonebookItem item(0);
  item.SetLabel(u"Long label");
  ASSERT_EQ(item.AddText(0x0209, u"abcdefgh"), 0u);
  ASSERT_NE(item.AddNumberPart(0x0103, u"123", kDefaultNumberType), nullptr);
  CTypeMapping table;
  DWORD flags = 0;
  ASSERT_EQ(CheckLimits(item, parameters, table, flags), 0u);
  // Two cuts share one bit. The planned move of the number raises no APPLY_TYPE_CHANGED, since a
  // check only learns the mapping and does not carry it out.
  EXPECT_EQ(flags, APPLY_TEXT_CUT);
  EXPECT_EQ(item.GetLabel(), u"Long label");
  EXPECT_EQ(item.GetPart(0)->GetValue(), u"abcdefgh");
  ASSERT_NE(table.Find(0x0103), nullptr);
  // The front of the list is the preferred target.
  EXPECT_EQ(table.Find(0x0103)->front().target, 0x0101);

  // The counterpart: three characters under a limit of five must leave the flags at zero.
  CPhonebookItem fits(1);
  ASSERT_EQ(fits.AddText(0x0209, u"abc"), 0u);
  DWORD clean = 0;
  CPhonebookParameters fresh = With({{1, {{0x0209, 5}}}});
  ASSERT_EQ(CheckLimits(fits, fresh, table, clean), 0u);
  EXPECT_EQ(clean, 0u);
}

// The item's members are the free functions applied to it: the same item made twice, one
// converted by each, must come out alike, and the conversion must have done something.
void FillForMembers(CPhonebookItem& item) {
  item.SetLabel(u"Long label");
  ASSERT_EQ(item.AddText(0x0209, u"abcdefgh"), 0u);
  ASSERT_NE(item.AddNumberPart(0x0103, u"123", kDefaultNumberType), nullptr);
  ASSERT_NE(item.AddNumberPart(0x0103, u"456", kDefaultNumberType), nullptr);
  // Comes last, so a modified mark seen later was made by the call under test.
  item.SetModified(false);
}

TEST(CPhonebookItemMembersTest, ApplyParametersForwards) {
  // One number fits the class: the second is set aside, and the text is cut.
  const std::vector<Section> sections = {{1, {{0x0209, 5}}}, {1, {{0x0103, 20}}}};
  // Two equal items are needed because the conversion changes the one it works on. Each also gets
  // its own description, table and list, so neither run can help the other.
  CPhonebookItem byFunction(0);
  CPhonebookItem byMember(0);
  FillForMembers(byFunction);
  FillForMembers(byMember);

  CPhonebookParameters functionParameters = With(sections, 0, 3);
  CTypeMapping functionTable;
  SetAsideParts functionAside;
  DWORD functionFlags = 0;
  const DWORD functionResult =
      ApplyParameters(byFunction, functionParameters, functionTable, functionAside, functionFlags);

  CPhonebookParameters memberParameters = With(sections, 0, 3);
  CTypeMapping memberTable;
  SetAsideParts memberAside;
  DWORD memberFlags = 0;
  const DWORD memberResult = byMember.ApplyParameters(memberParameters, memberTable, memberAside, memberFlags);

  // Two runs that both did nothing would also agree, so the test first insists on a flag and on
  // one part set aside.
  ASSERT_NE(functionFlags, 0u) << "the case must convert something";
  ASSERT_EQ(functionAside.size(), 1u);
  EXPECT_EQ(memberResult, functionResult);
  EXPECT_EQ(memberFlags, functionFlags);
  // Only the sizes are compared: the parts set aside are separate objects, one from each item.
  EXPECT_EQ(memberAside.size(), functionAside.size());
  EXPECT_EQ(Parts(byMember), Parts(byFunction));
  EXPECT_EQ(byMember.GetLabel(), byFunction.GetLabel());
  EXPECT_EQ(byMember.IsModified(), byFunction.IsModified());
  // Shows that the member worked on the table it was given.
  ASSERT_NE(memberTable.Find(0x0103), nullptr);
}

TEST(CPhonebookItemMembersTest, CheckLimitsForwards) {
  CPhonebookItem item(0);
  FillForMembers(item);
  CPhonebookParameters parameters = With({{1, {{0x0209, 5}}}, {1, {{0x0101, 20}}}}, 0, 3);
  CTypeMapping table;
  DWORD flags = 0;
  ASSERT_EQ(item.CheckLimits(parameters, table, flags), 0u);
  EXPECT_EQ(flags, APPLY_TEXT_CUT);
  ASSERT_NE(table.Find(0x0103), nullptr);
  EXPECT_EQ(table.Find(0x0103)->front().target, 0x0101);
  EXPECT_EQ(item.GetPart(0)->GetValue(), u"abcdefgh") << "a check changes nothing";
  EXPECT_FALSE(item.IsModified());

  CPhonebookItem fits(1);
  ASSERT_EQ(fits.AddText(0x0209, u"abc"), 0u);
  CPhonebookParameters fresh = With({{1, {{0x0209, 5}}}});
  DWORD clean = 0;
  // The table still holds what the first item taught it. A mapping for 0x0103 must not raise a
  // flag for a text that fits.
  ASSERT_EQ(fits.CheckLimits(fresh, table, clean), 0u);
  EXPECT_EQ(clean, 0u);
}

TEST(CPhonebookItemMembersTest, FilterForwards) {
  CPhonebookItem item(0);
  // The item holds one part of several kinds, so that the two filters and the extras switch can
  // each make a difference.
  CNumberPart* number = item.AddNumberPart(0x0103, u"123", kDefaultNumberType);
  ASSERT_NE(number, nullptr);
  ASSERT_NE(item.AddTimestampPart(0x0301, number, 5), nullptr);
  ASSERT_EQ(item.AddText(0x0209, u"note"), 0u);
  ASSERT_NE(item.AddAccountPart(u"n", u"t", u"l", u"", true), nullptr);

  CSimplePhonebookFilter everything;
  CSimplePhonebookFilter textsOnly;
  textsOnly.SetTypeTest([](WORD type) { return PbnFormat(type) == PBN_FORMAT_TEXT; });
  for (const IPhonebookFilter* filter : {static_cast<const IPhonebookFilter*>(&everything),
                                         static_cast<const IPhonebookFilter*>(&textsOnly)}) {
    for (const bool extras : {false, true}) {
      SCOPED_TRACE(testing::Message() << (filter == &everything ? "all types" : "texts only")
                                      << (extras ? ", extras" : ""));
      // Both lists start with the same row. A member that handled rows already present differently
      // from the function would show in the comparison.
      std::vector<CRawItemPart*> byFunction = {item.GetItemPart()};  // rows already in the pass
      std::vector<CRawItemPart*> byMember = byFunction;
      ASSERT_EQ(FilterItem(item, byFunction, *filter, extras), 0u);
      ASSERT_EQ(item.Filter(byMember, *filter, extras), 0u);
      // Compares pointers: the same part objects in the same order, not merely equal contents.
      EXPECT_EQ(byMember, byFunction);
    }
  }
  // The four calls differ from each other, so a member that ignored an argument shows.
  std::vector<CRawItemPart*> all;
  std::vector<CRawItemPart*> withExtras;
  std::vector<CRawItemPart*> texts;
  ASSERT_EQ(item.Filter(all, everything, false), 0u);
  ASSERT_EQ(item.Filter(withExtras, everything, true), 0u);
  ASSERT_EQ(item.Filter(texts, textsOnly, false), 0u);
  // Asking for extras adds exactly one row for this item.
  EXPECT_EQ(withExtras.size(), all.size() + 1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->GetType(), 0x0209);
}

}  // namespace
