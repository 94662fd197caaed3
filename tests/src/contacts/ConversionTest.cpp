// Contacts filled from classic phonebook items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/FileTime.h"
#include "platform/win/WinError.h"
#include "src/contacts/CAccountEntryPart.h"
#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CAudioEntryPart.h"
#include "src/contacts/CContact.h"
#include "src/contacts/CDatetimeEntryPart.h"
#include "src/contacts/CExtraEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPictureEntryPart.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/CUnknownEntryPart.h"
#include "src/contacts/ContactErrors.h"
#include "src/contacts/EntryPartFactory.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CBLOBPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

// Fills a fresh contact from the item, using the default description when the caller passes none.
// The result of Fill is checked with EXPECT, so after a failed conversion the contact is still
// returned and the caller's own checks go on to show how far it got.
CReferencedObjectPtr<CContact> Convert(const CPhonebookItem& item, bool keepModified = false,
                                       std::shared_ptr<const CContactDescription> description = nullptr) {
  auto contact = CContact::Create(description ? description : CContactDescription::GetDefault());
  EXPECT_EQ(contact->Fill(item, keepModified), 0u);
  return contact;
}

// Lists the types in entry order and keeps duplicates, so one comparison with a vector checks the
// number of entries, their kinds and their order together.
std::vector<WORD> TypesOf(const CContact& contact) {
  std::vector<WORD> types;
  for (const auto& entry : contact.GetEntries()) {
    types.push_back(entry->GetType());
  }
  return types;
}

// Gives typed access to the part of one entry. A part of another kind, or an entry without a part,
// makes the dynamic_cast null; that is recorded as a failure and an empty part is returned, so a
// getter chained to the call still has an object to work on. An index past the end makes at()
// throw instead.
template <typename Part>
const Part& PartOf(const CContact& contact, std::size_t index) {
  const CEntryPart* part = contact.GetEntries().at(index)->GetPart();
  const auto* typed = dynamic_cast<const Part*>(part);
  if (typed == nullptr) {
    ADD_FAILURE() << "entry " << index << " holds another kind";
    // Returned by reference, so it has to outlive the call; being static inside a template, there
    // is one such object for each Part type.
    static const Part none = [] {
      // The date part is built with a format, the other kinds without arguments. With if constexpr
      // the branch not taken is never instantiated, so a kind needs only the constructor its own
      // branch uses.
      if constexpr (std::is_same_v<Part, CDatetimeEntryPart>) {
        return Part(PBN_FORMAT_DATETIME);
      } else {
        return Part();
      }
    }();
    return none;
  }
  return *typed;
}

TEST(ConversionTest, NameFieldsPartsAndTheLabelBecomeEntriesInThatOrder) {
  CPhonebookItem item(4);
  item.SetIndex(5);
  item.SetLabel(u"Annie");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"Ann"), 0u);
  // The space and the dash are there to be dropped: "+420 777-123" is expected back as
  // "+420777123", with the leading plus kept.
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"+420 777-123", 0x91), nullptr);
  item.SetModified(false);

  const auto contact = Convert(item);
  EXPECT_EQ(TypesOf(*contact), (std::vector<WORD>{PBN_TYPE_FIRST_NAME, PBN_TYPE_MOBILE, PBN_TYPE_LABEL}));
  EXPECT_EQ(contact->GetEntries()[0]->GetText(), u"Ann");
  EXPECT_EQ(contact->GetEntries()[1]->GetText(), u"+420777123");
  EXPECT_EQ(contact->GetEntries()[2]->GetText(), u"Annie");
  EXPECT_EQ(contact->GetIndex(), 5);
  // The label wins over the name here: the entries hold both "Ann" and "Annie", and the display
  // name is "Annie".
  EXPECT_EQ(contact->GetDisplayName(true), u"Annie");
  // The name and the number must both sit in the description's first group. The comparison is by
  // pointer, so an equal group from another description would not do.
  for (std::size_t g : {0u, 1u}) {
    EXPECT_EQ(contact->GetEntries()[g]->GetGroup(), contact->GetDescription()->GetGroup(0));
  }
}

// Adds parts of every classic kind to one item and then reads the entries by index. The indexes
// used below follow the order of the Add calls, so a part added in the middle shifts all the
// checks after it.
TEST(ConversionTest, EveryKindOfClassicPartArrives) {
  CPhonebookItem item(0);
  item.SetExtraFlag(true);
  ASSERT_EQ(item.AddText(PBN_TYPE_EMAIL, u"ann@example.com"), 0u);
  CNumberPart* home = item.AddNumberPart(PBN_TYPE_HOME, u"123", 0x81);
  // The time 0 is a real time and must not be taken for a missing one; its entry is checked below
  // against the epoch value.
  ASSERT_NE(item.AddTimestampPart(PBN_TYPE_DATE, home, 0), nullptr);
  ASSERT_NE(item.AddFileTimePart(PBN_TYPE_BIRTHDATE, 125911584000000000ull), nullptr);
  CAddressPart* address = item.AddAddressPart(PBN_TYPE_HOME_ADDRESS);
  ASSERT_NE(address, nullptr);
  // The zip goes in before the street, yet the text expected below is "Main 1, 60200": the order
  // of insertion does not show in the converted address.
  ASSERT_EQ(address->AddPart(PBN_TYPE_ZIP, std::u16string_view(u"60200")), 0u);
  ASSERT_EQ(address->AddPart(PBN_TYPE_STREET, std::u16string_view(u"Main 1")), 0u);
  // The classic address accepts this sub-text and returns 0, so it is the conversion that has to
  // leave it out.
  ASSERT_EQ(address->AddPart(PBN_TYPE_PERSONAL, std::u16string_view(u"not a field")), 0u);
  CPicturePart* picture = item.AddPicturePart(PBN_TYPE_ITEMPICTURE);
  ASSERT_NE(picture, nullptr);
  picture->SetMimeType("image/png");
  // The true passed with the file name comes out of the conversion as GetLinked() == 1.
  picture->SetFileName(u"ann.png", true);
  const BYTE image[] = {0x89, 'P', 'N', 'G'};
  ASSERT_EQ(picture->SetData(image, sizeof image), 0u);
  const BYTE group[] = {7, 0};
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_HINT_GROUP, group, sizeof group), 0u);
  const BYTE masterId[] = {1, 2, 3, 4};
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_EXTRA_MASTERID, masterId, sizeof masterId), 0u);
  // The arguments run name, type, label, data set. A CAccount written in braces has the label
  // before the type, so the two orders must not be mixed up.
  ASSERT_NE(item.AddAccountPart(u"ann@example.com", u"com.example", u"Work", u"set", true), nullptr);
  const BYTE shortAccount[] = {3, 0, 0, 0};
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_EXTRA_ACCOUNT, shortAccount, sizeof shortAccount), 0u);
  // This part is appended without bytes. It still gets an entry of its own, and index 10 below
  // expects that entry to hold an empty audio part.
  ASSERT_NE(item.AppendPart(std::make_unique<CBLOBPart>(nullptr, PBN_TYPE_PCM_AUDIO)), nullptr);
  item.SetModified(false);

  const auto contact = Convert(item);
  // The blob added as PBN_TYPE_EXTRA_ACCOUNT is expected as a second PBN_TYPE_ACCOUNT entry. The
  // label entry closes the list even though the item never got a label, which makes twelve
  // entries, index 0 to 11.
  EXPECT_EQ(TypesOf(*contact),
            (std::vector<WORD>{PBN_TYPE_EMAIL, PBN_TYPE_HOME, PBN_TYPE_DATE, PBN_TYPE_BIRTHDATE, PBN_TYPE_HOME_ADDRESS,
                               PBN_TYPE_ITEMPICTURE, PBN_TYPE_HINT_GROUP, PBN_TYPE_EXTRA_MASTERID, PBN_TYPE_ACCOUNT,
                               PBN_TYPE_ACCOUNT, PBN_TYPE_PCM_AUDIO, PBN_TYPE_LABEL}));
  EXPECT_TRUE(contact->GetExtraFlag());
  EXPECT_EQ(PartOf<CTextEntryPart>(*contact, 0).GetText(), u"ann@example.com");
  EXPECT_EQ(PartOf<CNumberEntryPart>(*contact, 1).GetNumber(), u"123");
  // Seconds since 1970 become FILETIME ticks: 0 is the epoch itself.
  EXPECT_EQ(PartOf<CDatetimeEntryPart>(*contact, 2).GetValue(), kFileTimeUnixEpoch);
  // A file time passes through with its value unchanged, unlike the timestamp before it, which is
  // converted from seconds to ticks.
  EXPECT_EQ(PartOf<CDatetimeEntryPart>(*contact, 3).GetValue(), 125911584000000000ull);
  EXPECT_EQ(PartOf<CDatetimeEntryPart>(*contact, 3).GetFormat(), PBN_FORMAT_DATETIMEEX);
  // Fields the address has, in the address's order; other sub-texts are dropped.
  EXPECT_EQ(PartOf<CAddressEntryPart>(*contact, 4).GetText(), u"Main 1, 60200");
  const auto& photo = PartOf<CPictureEntryPart>(*contact, 5);
  EXPECT_EQ(photo.GetMimeType(), "image/png");
  EXPECT_EQ(photo.GetLinked(), 1u);
  EXPECT_EQ(photo.GetFileName(), u"ann.png");
  EXPECT_EQ(photo.GetBytes(), CByteString(image, image + sizeof image));
  // Both blobs keep their bytes as they are, but the type decides the kind of part: the group hint
  // becomes an unknown part, the master id an extra part.
  EXPECT_EQ(PartOf<CUnknownEntryPart>(*contact, 6).GetBytes(), CByteString(group, group + sizeof group));
  EXPECT_EQ(PartOf<CExtraEntryPart>(*contact, 7).GetBytes(), CByteString(masterId, masterId + sizeof masterId));
  const CAccount& account = PartOf<CAccountEntryPart>(*contact, 8).GetAccount();
  EXPECT_EQ(account.name, u"ann@example.com");
  EXPECT_EQ(account.type, u"com.example");
  EXPECT_EQ(account.label, u"Work");
  EXPECT_EQ(account.dataSet, u"set");
  // AddAccountPart takes four texts and a flag, so there is no icon to carry over and the field
  // stays empty.
  EXPECT_EQ(account.icon, u"");
  // A record too short to be an account stays bytes, which an account entry cannot take.
  EXPECT_TRUE(PartOf<CAccountEntryPart>(*contact, 9).GetAccount().IsBlank());
  EXPECT_TRUE(PartOf<CAudioEntryPart>(*contact, 10).IsEmpty());
  EXPECT_TRUE(contact->GetEntries()[11]->IsEmpty()) << "an item without a label gives an empty label entry";
}

// The number is entry 0, so the three dates are entries 1 to 3 in the order they are added. Only
// kNoTimestamp counts as missing: it still gives an entry, but one with an empty date.
TEST(ConversionTest, AMissingCallTimeGivesNoDate) {
  CPhonebookItem item(0);
  CNumberPart* number = item.AddNumberPart(PBN_TYPE_NUMBER, u"5", 0x81);
  ASSERT_NE(item.AddTimestampPart(PBN_TYPE_DATE, number, kNoTimestamp), nullptr);
  // The top bit makes this a negative time: read as a signed 32-bit value it is -2147483648
  // seconds, not a date after 2038.
  ASSERT_NE(item.AddTimestampPart(PBN_TYPE_DATE, number, 0x80000000u), nullptr);
  ASSERT_NE(item.AddTimestampPart(PBN_TYPE_DATE, number, 86400), nullptr);
  const auto contact = Convert(item);
  EXPECT_TRUE(PartOf<CDatetimeEntryPart>(*contact, 1).IsEmpty());
  // Other times are a signed 32-bit time_t: the lowest one lies in 1901.
  EXPECT_EQ(PartOf<CDatetimeEntryPart>(*contact, 2).GetValue(),
            kFileTimeUnixEpoch - 2147483648ull * kFileTimeTicksPerSecond);
  // One day after the epoch: 86400 seconds times 10,000,000 ticks of 100 ns is 864,000,000,000
  // ticks.
  EXPECT_EQ(PartOf<CDatetimeEntryPart>(*contact, 3).GetValue(), kFileTimeUnixEpoch + 86400 * kFileTimeTicksPerSecond);
}

// Runs the same two numbers through each way of choosing the default. The first number is never
// marked, so in the first case the mark on the second one competes with the position of the first
// and has to lose.
TEST(ConversionTest, NumbersTakeTheirTypeAndTheItemsDefault) {
  struct Case {
    DWORD mode;
    bool secondMarked;
    // Expected IsDefault() of the first and of the second number.
    std::vector<bool> defaults;
  };
  const Case cases[] = {
      {0, true, {true, false}},  // mode 0: the first number, whatever the marks
      {1, true, {false, true}},  // otherwise the marked ones
      {1, false, {false, false}},
  };
  for (const Case& c : cases) {
    // A new item for each case keeps the mode and the mark of one case from reaching the next.
    CPhonebookItem item(0);
    item.SetDefaultNumberMode(c.mode);
    ASSERT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"111", 0x81), nullptr);
    CNumberPart* second = item.AddNumberPart(PBN_TYPE_MOBILE, u"222", 0x91);
    second->SetDefaultMark(c.secondMarked);
    const auto contact = Convert(item);
    // Fatal on purpose: the checks below read the entries by index and make sense only when both
    // numbers are there.
    ASSERT_EQ(TypesOf(*contact), (std::vector<WORD>{PBN_TYPE_MOBILE, PBN_TYPE_MOBILE, PBN_TYPE_LABEL}));
    EXPECT_EQ(PartOf<CNumberEntryPart>(*contact, 0).IsDefault(), c.defaults[0]) << c.mode;
    EXPECT_EQ(PartOf<CNumberEntryPart>(*contact, 1).IsDefault(), c.defaults[1]) << c.mode;
    // The number type is carried over for each number separately, whichever of them becomes the
    // default.
    EXPECT_EQ(PartOf<CNumberEntryPart>(*contact, 0).GetNumberType(), 0x81);
    EXPECT_EQ(PartOf<CNumberEntryPart>(*contact, 1).GetNumberType(), 0x91);
  }
}

TEST(ConversionTest, ValuesLongerThanThePrototypesLimitAreCut) {
  // Each prototype carries its own limit as the constructor argument. The map owns the prototypes
  // and is moved into the group, so it has to be complete before the description is built.
  CContactDescription::CPrototypeMap limited;
  limited.emplace(PBN_TYPE_MOBILE, std::make_unique<CNumberEntryPart>(4));
  limited.emplace(PBN_TYPE_NOTE, std::make_unique<CTextEntryPart>(3));
  limited.emplace(PBN_TYPE_LABEL, std::make_unique<CTextEntryPart>(2));
  auto description = std::make_shared<const CContactDescription>(std::vector<std::shared_ptr<const CContactDescription::CGroup>>{
      std::make_shared<const CContactDescription::CGroup>(std::move(limited), CContactDescription::kUnlimited)});

  CPhonebookItem item(0);
  item.SetLabel(u"Annie");
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"1234567", 0x81), nullptr);
  // The prototype for notes allows three characters, so "abcdef" is read as "abc"; the mobile
  // number above is cut to its first four characters in the same way.
  ASSERT_EQ(item.AddText(PBN_TYPE_NOTE, u"abcdef"), 0u);
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_HOME, u"1234567", 0x81), nullptr);  // no prototype: no limit
  const auto contact = Convert(item, false, description);
  // The home number has no prototype but keeps its place between the note and the label, so
  // falling back does not reorder the entries.
  EXPECT_EQ(TypesOf(*contact), (std::vector<WORD>{PBN_TYPE_MOBILE, PBN_TYPE_NOTE, PBN_TYPE_HOME, PBN_TYPE_LABEL}));
  EXPECT_EQ(contact->GetEntries()[0]->GetText(), u"1234");
  EXPECT_EQ(contact->GetEntries()[1]->GetText(), u"abc");
  EXPECT_EQ(contact->GetEntries()[2]->GetText(), u"1234567");
  // The label is set, not read: the limit is the conversion's readers' only.
  EXPECT_EQ(contact->GetEntries()[3]->GetText(), u"Annie");
}

TEST(ConversionTest, WithoutALabelPrototypeThereIsNoLabelEntry) {
  CContactDescription::CPrototypeMap numbersOnly;
  // The only prototype in this description, so neither the last name nor the label set below finds
  // one of its type.
  numbersOnly.emplace(PBN_TYPE_MOBILE, MakeEntryPart(PBN_TYPE_MOBILE));
  // The count limit of 1 leaves room in the group for one number; the second mobile number below
  // goes past it.
  auto description = std::make_shared<const CContactDescription>(std::vector<std::shared_ptr<const CContactDescription::CGroup>>{
      std::make_shared<const CContactDescription::CGroup>(std::move(numbersOnly), 1)});
  CPhonebookItem item(0);
  item.SetLabel(u"Annie");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Lee"), 0u);
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"1", 0x81), nullptr);
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"2", 0x81), nullptr);
  const auto contact = Convert(item, false, description);
  // Names and the second number fall back to plain entries; the label has no place.
  EXPECT_EQ(TypesOf(*contact), (std::vector<WORD>{PBN_TYPE_LAST_NAME, PBN_TYPE_MOBILE, PBN_TYPE_MOBILE}));
  // One group index per entry. The last name has no prototype and the second number is over the
  // limit, so both report kNoGroup; only the first number belongs to group 0.
  EXPECT_EQ(contact->GetEntryGroups(), (std::vector<INT>{CContact::kNoGroup, 0, CContact::kNoGroup}));
  EXPECT_EQ(contact->GetEntries()[2]->GetText(), u"2");
}

// Crosses three states of the item with both values of keepModified. With true the contact is
// modified when the item or one of its parts was changed; with false it comes out unmodified in
// all three states.
TEST(ConversionTest, KeepModifiedFollowsTheItemAndOtherwiseNothingIsModified) {
  enum class Change { kNone, kPart, kItem };
  struct Case {
    Change change;
    bool keep;
    bool modified;
  };
  const Case cases[] = {
      {Change::kNone, true, false}, {Change::kPart, true, true}, {Change::kItem, true, true},
      {Change::kNone, false, false}, {Change::kPart, false, false}, {Change::kItem, false, false},
  };
  for (const Case& c : cases) {
    CPhonebookItem item(0);
    item.SetLabel(u"Ann");
    CNumberPart* number = item.AddNumberPart(PBN_TYPE_MOBILE, u"1", 0x81);
    // Drops the marks left by building the item, so that only the change made below can count.
    item.SetModified(false);
    if (c.change == Change::kPart) {
      // Touches only the part and never calls the item, so a modified contact here shows that a
      // change in a part is seen through the item.
      number->SetText(u"2");
    } else if (c.change == Change::kItem) {
      // The opposite case: the index belongs to the item itself, and no part is touched.
      item.SetIndex(9);
    }
    const auto contact = Convert(item, c.keep);
    // On failure the message runs the two values together: "10" stands for kPart with keep false.
    EXPECT_EQ(contact->IsModified(), c.modified) << static_cast<int>(c.change) << c.keep;
    // Without keepModified the marks must be gone on every level, from the contact through the
    // entry down to its part.
    if (!c.keep) {
      for (const auto& entry : contact->GetEntries()) {
        EXPECT_FALSE(entry->IsModified());
        EXPECT_FALSE(entry->GetPart()->IsModified());
      }
    }
  }
}

// Fills entries directly, without a contact around them. The modified state of the classic part
// moves to the entry, while the new part inside starts unmodified, so the two marks have to be
// read separately.
TEST(ConversionTest, AFilledEntryCarriesThePartsModifiedState) {
  CPhonebookItem item(0);
  CNumberPart* number = item.AddNumberPart(PBN_TYPE_MOBILE, u"1", 0x81);
  for (const bool modified : {false, true}) {
    number->SetModified(modified);
    // A new entry for each turn, so the state seen after Fill cannot come from the turn before.
    CEntry entry(CContactDescription::GetDefault()->GetGroup(0), PBN_TYPE_MOBILE);
    EXPECT_EQ(entry.Fill(*number), 0u);
    EXPECT_EQ(entry.IsModified(), modified);
    EXPECT_FALSE(entry.GetPart()->IsModified()) << "the part's own state is clean";
  }
  // An entry that cannot hold the value stays empty.
  CEntry none(CContactDescription::GetDefault()->GetGroup(1), PBN_TYPE_MOBILE);
  EXPECT_EQ(none.Fill(*number), kErrorUnsupportedType);
  EXPECT_EQ(none.GetPart(), nullptr);
}

// Takes byte values the other way, from an entry part to the classic blob, and checks that only a
// real write changes the blob or marks it modified.
TEST(ConversionTest, BytesWrittenBackReplaceTheClassicData) {
  CPhonebookItem item(0);
  const BYTE old[] = {1, 2};
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_HINT_RINGTONE, old, sizeof old), 0u);
  // The cast is not checked at run time; it relies on the blob being the item's first part.
  auto* classic = static_cast<CBLOBPart*>(item.GetPart(0));
  classic->SetModified(false);

  // An empty value counts as success but must not wipe the two bytes that are there.
  CUnknownEntryPart empty;
  EXPECT_EQ(empty.WriteItemPart(*classic), 0u);
  EXPECT_EQ(classic->GetSize(), 2u) << "an empty value writes nothing";
  EXPECT_FALSE(classic->IsModified());

  CUnknownEntryPart tone;
  tone.SetData(MakeBytes(CByteString{9, 8, 7}));
  EXPECT_EQ(tone.WriteItemPart(*classic), 0u);
  // Has to stop the test on a mismatch, because the next line reads three bytes straight from
  // GetData().
  ASSERT_EQ(classic->GetSize(), 3u);
  EXPECT_EQ(CByteString(classic->GetData(), classic->GetData() + 3), (CByteString{9, 8, 7}));
  EXPECT_TRUE(classic->IsModified());

  CTextPart text(&item, PBN_TYPE_NOTE, std::u16string_view(u"x"));
  EXPECT_EQ(tone.WriteItemPart(text), ERROR_INVALID_PARAMETER);
  // A refused read must leave the target alone too: the three bytes set before are still there
  // afterwards.
  EXPECT_EQ(tone.ReadItemPart(text), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(tone.GetBytes(), (CByteString{9, 8, 7}));
}

TEST(ConversionTest, AnAccountWrittenBackFillsTheClassicTexts) {
  CPhonebookItem item(0);
  // All four old texts differ from the new ones, so a text that the write skips shows up in the
  // checks below.
  CAccountPart* classic = item.AddAccountPart(u"old name", u"old type", u"old label", u"old set", false);
  ASSERT_NE(classic, nullptr);
  classic->SetModified(false);

  CAccountEntryPart entry;
  CAccount account;
  account.name = u"me@example.com";
  account.type = u"com.example";
  account.label = u"Work";
  account.dataSet = u"plus";
  account.icon = u"icon.png";
  entry.SetAccount(account);
  // The label goes to the third text and the type to the second, although CAccount lists the label
  // before the type.
  EXPECT_EQ(entry.WriteItemPart(*classic), 0u);
  EXPECT_EQ(classic->GetText1(), u"me@example.com");
  EXPECT_EQ(classic->GetText2(), u"com.example");
  EXPECT_EQ(classic->GetText3(), u"Work");
  EXPECT_EQ(classic->GetText4(), u"plus");
  EXPECT_FALSE(classic->GetFlag()) << "the flag is left as it was";
  EXPECT_TRUE(classic->IsModified());

  // Reading the part back gives the same account (the icon has no classic text).
  CAccountEntryPart back;
  // Starts from a blank part, so every field compared below can only have come from the classic
  // texts.
  ASSERT_EQ(back.ReadItemPart(*classic), 0u);
  EXPECT_EQ(back.GetAccount().name, account.name);
  EXPECT_EQ(back.GetAccount().type, account.type);
  EXPECT_EQ(back.GetAccount().label, account.label);
  EXPECT_EQ(back.GetAccount().dataSet, account.dataSet);

  // Writing the same account again is no change; a set flag stays set.
  CAccountPart* flagged = item.AddAccountPart(u"me@example.com", u"com.example", u"Work", u"plus", true);
  ASSERT_NE(flagged, nullptr);
  flagged->SetModified(false);
  EXPECT_EQ(entry.WriteItemPart(*flagged), 0u);
  EXPECT_FALSE(flagged->IsModified());
  EXPECT_TRUE(flagged->GetFlag());

  // An empty account empties the texts.
  CAccountEntryPart blank;
  // Unlike an empty byte value, which writes nothing, an empty account overwrites all four texts.
  // The flag is not part of that: the part counts as empty while the flag is still set.
  EXPECT_EQ(blank.WriteItemPart(*flagged), 0u);
  EXPECT_TRUE(flagged->IsEmpty());
  EXPECT_EQ(flagged->GetText4(), u"");
  EXPECT_TRUE(flagged->IsModified());
  EXPECT_TRUE(flagged->GetFlag());

  // Another kind of part is refused and left alone.
  CTextPart text(&item, PBN_TYPE_NOTE, std::u16string_view(u"x"));
  text.SetModified(false);
  EXPECT_EQ(entry.WriteItemPart(text), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(text.GetText(), u"x");
  EXPECT_FALSE(text.IsModified());
}

}  // namespace
}  // namespace newapi
