/*
 * Checks how contacts are built from typed entries and how those entries take their parts, keep
 * their state and make up the display name. An entry is added either plainly by its type or from a
 * group of the contact's description, which supplies the prototype and may limit how many entries
 * it gives. The contact's empty and modified states follow its entries, and it has a modified mark
 * of its own besides. The later tests cover the reference count by which contacts are held and the
 * description a new phonebook starts with.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CContact.h"
#include "src/contacts/CDatetimeEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPhonebook.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/ContactErrors.h"
#include "src/contacts/EntryPartFactory.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

CReferencedObjectPtr<CContact> NewContact() { return CContact::Create(CContactDescription::GetDefault()); }

// The checks for null and for the part's class end only this helper when they fail, not the
// calling test; that is marked failed and goes on with the text unset.
void SetText(CEntry* entry, const std::u16string& text) {
  ASSERT_NE(entry, nullptr);
  auto* part = dynamic_cast<CTextEntryPart*>(entry->GetPart());
  ASSERT_NE(part, nullptr);
  part->SetText(text);
}

TEST(ContactTest, AddEntryMakesThePartOfTheTypesFormat) {
  struct Case {
    WORD type;
    WORD partFormat;  // 0: no entry
  };
  // A type can get an entry and still have no known format: the part of PBN_TYPE_HINT_GROUP
  // reports PBN_FORMAT_UNKNOWN. PBN_TYPE_EMPTY and 0x0901 get no entry at all.
  const Case cases[] = {
      {PBN_TYPE_MOBILE, PBN_FORMAT_NUMBER},       {PBN_TYPE_NOTE, PBN_FORMAT_TEXT},
      {PBN_TYPE_DATEEND, PBN_FORMAT_DATETIME},    {PBN_TYPE_DATEENDEX, PBN_FORMAT_DATETIMEEX},
      {PBN_TYPE_WORK_ADDRESS, PBN_FORMAT_ADDRESS}, {PBN_TYPE_ITEMPICTURE, PBN_FORMAT_PICTURE},
      {PBN_TYPE_PCM_AUDIO, PBN_FORMAT_AUDIO},     {PBN_TYPE_ACCOUNT, PBN_FORMAT_ACCOUNT},
      {PBN_TYPE_EXTRA_MASTERID, PBN_FORMAT_EXTRA}, {PBN_TYPE_HINT_GROUP, PBN_FORMAT_UNKNOWN},
      {PBN_TYPE_EMPTY, 0},                        {0x0901, 0},
  };
  for (const Case& c : cases) {
    auto contact = NewContact();
    CEntry* entry = contact->AddEntry(c.type);
    if (c.partFormat == 0) {
      EXPECT_EQ(entry, nullptr) << c.type;
      EXPECT_TRUE(contact->GetEntries().empty()) << c.type;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.type;
    EXPECT_EQ(entry->GetType(), c.type);
    ASSERT_NE(entry->GetPart(), nullptr);
    EXPECT_EQ(entry->GetPart()->GetFormat(), c.partFormat) << c.type;
    EXPECT_TRUE(entry->IsEmpty());
    EXPECT_FALSE(entry->IsModified());
    // AddEntry goes round the description's groups, so the entry has no group and the contact
    // reports kNoGroup in its place.
    EXPECT_EQ(entry->GetGroup(), nullptr);
    EXPECT_EQ(contact->GetEntryGroups(), std::vector<INT>{CContact::kNoGroup});
  }
}

TEST(ContactTest, EntriesFromTheDefaultGroupsAreNeverLimited) {
  auto contact = NewContact();
  for (int i = 0; i < 5; ++i) {
    CEntry* entry = contact->CreateEntryFromGroup(PBN_TYPE_MOBILE);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->GetGroup(), contact->GetDescription()->GetGroup(0));
    EXPECT_NE(dynamic_cast<CNumberEntryPart*>(entry->GetPart()), nullptr);
  }
  EXPECT_EQ(contact->GetEntries().size(), 5u);
  EXPECT_EQ(contact->GetGroupCounts(), (std::vector<DWORD>{5, 0}));

  CEntry* address = contact->CreateEntryFromGroup(PBN_TYPE_HOME_ADDRESS);
  ASSERT_NE(address, nullptr);
  const auto* part = dynamic_cast<const CAddressEntryPart*>(address->GetPart());
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetFields().size(), CAddressEntryPart::kFieldCount);
  EXPECT_TRUE(part->IsEmpty());
  EXPECT_EQ(contact->GetGroupCounts(), (std::vector<DWORD>{5, 1}));
  EXPECT_EQ(contact->GetEntryGroups(), (std::vector<INT>{0, 0, 0, 0, 0, 1}));

  // A type without a prototype falls back to a plain entry.
  EXPECT_EQ(contact->CreateEntryFromGroup(PBN_TYPE_DATEEND), nullptr);
  // Still the five numbers and the address: the refused type added nothing, so the caller is free
  // to fall back to AddEntry.
  EXPECT_EQ(contact->GetEntries().size(), 6u);
  ASSERT_NE(contact->AddEntry(PBN_TYPE_DATEEND), nullptr);
  EXPECT_EQ(contact->GetEntryGroups().back(), CContact::kNoGroup);
}

TEST(ContactTest, AFullGroupPassesTheTypeToTheNextGroup) {
  // Both groups offer the same type, told apart by the length limit of their prototypes: 0 from
  // MakeEntryPart in the first, 20 in the second. The first takes one entry and the second two.
  CContactDescription::CPrototypeMap first;
  first.emplace(PBN_TYPE_MOBILE, MakeEntryPart(PBN_TYPE_MOBILE));
  CContactDescription::CPrototypeMap second;
  second.emplace(PBN_TYPE_MOBILE, std::make_unique<CNumberEntryPart>(20));
  auto description = std::make_shared<const CContactDescription>(std::vector<std::shared_ptr<const CContactDescription::CGroup>>{
      std::make_shared<const CContactDescription::CGroup>(std::move(first), 1),
      std::make_shared<const CContactDescription::CGroup>(std::move(second), 2)});
  auto contact = CContact::Create(description);

  std::vector<DWORD> limits;
  // Runs until both groups are full: the first call fills group 0, the next two go to group 1 and
  // the fourth gives null.
  while (CEntry* entry = contact->CreateEntryFromGroup(PBN_TYPE_MOBILE)) {
    limits.push_back(static_cast<const CNumberEntryPart*>(entry->GetPart())->GetMaxLength());
  }
  EXPECT_EQ(limits, (std::vector<DWORD>{0, 20, 20})) << "one from the first group, two from the second";
  EXPECT_EQ(contact->GetGroupCounts(), (std::vector<DWORD>{1, 2}));
  EXPECT_EQ(contact->GetEntryGroups(), (std::vector<INT>{0, 1, 1}));

  contact->Clear();
  EXPECT_TRUE(contact->GetEntries().empty());
  EXPECT_EQ(contact->GetGroupCounts(), (std::vector<DWORD>{0, 0}));
  EXPECT_NE(contact->CreateEntryFromGroup(PBN_TYPE_MOBILE), nullptr) << "the limits start again";
}

TEST(ContactTest, FindEntryGivesTheFirstOfTheType) {
  auto contact = NewContact();
  SetText(contact->AddEntry(PBN_TYPE_EMAIL), u"one@example.com");
  SetText(contact->AddEntry(PBN_TYPE_EMAIL), u"two@example.com");
  ASSERT_NE(contact->FindEntry(PBN_TYPE_EMAIL), nullptr);
  EXPECT_EQ(contact->FindEntry(PBN_TYPE_EMAIL)->GetText(), u"one@example.com");
  EXPECT_EQ(contact->FindEntry(PBN_TYPE_HOME_EMAIL), nullptr);
  EXPECT_EQ(contact->GetEntries().size(), 2u) << "finding creates nothing";
}

TEST(EntryTest, SetTypeWithoutAGroupOnlyRestartsTheSameType) {
  CEntry entry(PBN_TYPE_NOTE, MakeEntryPart(PBN_TYPE_NOTE));
  static_cast<CTextEntryPart*>(entry.GetPart())->SetText(u"remember");
  // Setting the text marked the part as modified; clearing that lets the checks below see what
  // SetType alone does.
  entry.SetModified(false);

  EXPECT_EQ(entry.SetType(PBN_TYPE_EMAIL), kErrorUnsupportedType);
  EXPECT_EQ(entry.GetType(), PBN_TYPE_NOTE);
  EXPECT_EQ(entry.GetText(), u"remember");
  EXPECT_FALSE(entry.IsModified());

  // Asking for the type the entry already has succeeds, but the content starts afresh: "remember"
  // is gone and the entry counts as modified.
  EXPECT_EQ(entry.SetType(PBN_TYPE_NOTE), 0u);
  EXPECT_TRUE(entry.IsEmpty());
  EXPECT_TRUE(entry.IsModified());
}

TEST(EntryTest, SetTypeWithAGroupTakesTheOtherTypesPrototype) {
  const auto& group = CContactDescription::GetDefault()->GetGroup(0);
  CEntry entry(group, PBN_TYPE_MOBILE);
  static_cast<CNumberEntryPart*>(entry.GetPart())->SetNumber(u"123");
  entry.SetModified(false);

  struct Case {
    WORD type;
    DWORD result;
    WORD typeAfter;
    WORD formatAfter;
  };
  // The cases run in turn on one entry, so each starts with the type the last one left. The two
  // refusals keep the mobile type, the birth date and the e-mail each change the format, and the
  // second e-mail restarts the same type.
  const Case cases[] = {
      {PBN_TYPE_HOME_ADDRESS, kErrorUnsupportedType, PBN_TYPE_MOBILE, PBN_FORMAT_NUMBER},  // group 1's type
      {PBN_TYPE_DATEEND, kErrorUnsupportedType, PBN_TYPE_MOBILE, PBN_FORMAT_NUMBER},
      {PBN_TYPE_BIRTHDATE, 0, PBN_TYPE_BIRTHDATE, PBN_FORMAT_DATETIMEEX},
      {PBN_TYPE_EMAIL, 0, PBN_TYPE_EMAIL, PBN_FORMAT_TEXT},
      {PBN_TYPE_EMAIL, 0, PBN_TYPE_EMAIL, PBN_FORMAT_TEXT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry.SetType(c.type), c.result) << c.type;
    EXPECT_EQ(entry.GetType(), c.typeAfter) << c.type;
    ASSERT_NE(entry.GetPart(), nullptr);
    EXPECT_EQ(entry.GetPart()->GetFormat(), c.formatAfter) << c.type;
    EXPECT_EQ(entry.IsModified(), c.result == 0) << c.type;
    EXPECT_TRUE(entry.IsEmpty() || c.result != 0) << c.type;
    // Cleared so that the next case shows its own effect; the flag has to be set exactly when
    // SetType gives 0.
    entry.SetModified(false);
  }
  EXPECT_EQ(entry.GetGroup(), group);
}

TEST(EntryTest, AGroupWithoutThePrototypeGivesAnEmptyEntry) {
  CEntry entry(CContactDescription::GetDefault()->GetGroup(1), PBN_TYPE_MOBILE);
  // Group 1 has no mobile prototype. The entry then exists without a part, and its other methods
  // have to cope with that: it counts as empty and gives an empty text.
  EXPECT_EQ(entry.GetPart(), nullptr);
  EXPECT_EQ(entry.GetType(), PBN_TYPE_EMPTY);
  EXPECT_TRUE(entry.IsEmpty());
  EXPECT_EQ(entry.GetText(), u"");
  // Here even the type the entry already reports is refused, unlike the restart of a type that has
  // a part.
  EXPECT_EQ(entry.SetType(PBN_TYPE_EMPTY), kErrorUnsupportedType);
}

TEST(EntryTest, ModifiedStateCombinesEntryAndPart) {
  CEntry entry(PBN_TYPE_NOTE, MakeEntryPart(PBN_TYPE_NOTE));
  EXPECT_FALSE(entry.IsModified());
  static_cast<CTextEntryPart*>(entry.GetPart())->SetText(u"x");
  EXPECT_TRUE(entry.IsModified()) << "through the part";
  entry.SetModified(true);
  entry.SetModified(false);
  EXPECT_FALSE(entry.IsModified());
  EXPECT_FALSE(entry.GetPart()->IsModified()) << "clearing reaches the part";
  entry.SetModified(true);
  EXPECT_TRUE(entry.IsModified());
  EXPECT_FALSE(entry.GetPart()->IsModified()) << "setting marks the entry only";
}

TEST(ContactTest, ModifiedAndEmptyFollowTheEntries) {
  auto contact = NewContact();
  EXPECT_TRUE(contact->IsEmpty());
  EXPECT_FALSE(contact->IsModified());
  CEntry* note = contact->AddEntry(PBN_TYPE_NOTE);
  contact->AddEntry(PBN_TYPE_MOBILE);
  EXPECT_TRUE(contact->IsEmpty());
  SetText(note, u"x");
  EXPECT_FALSE(contact->IsEmpty());
  EXPECT_TRUE(contact->IsModified());

  contact->SetModified(false);
  EXPECT_FALSE(contact->IsModified());
  EXPECT_FALSE(note->IsModified());
  // Setting works differently from clearing: the mark stays with the contact and the note does not
  // get it.
  contact->SetModified(true);
  EXPECT_TRUE(contact->IsModified());
  EXPECT_FALSE(note->IsModified());

  contact->SetIndex(7);
  contact->SetExtraFlag(true);
  // Clear puts the index back to -1 but does not take back the modified mark set above.
  contact->Clear();
  EXPECT_EQ(contact->GetIndex(), -1);
  EXPECT_TRUE(contact->GetExtraFlag()) << "Clear keeps the flags";
  EXPECT_TRUE(contact->IsModified());
}

TEST(ContactTest, DisplayNameTakesLabelThenNamesThenCompany) {
  struct Case {
    const char* name;
    std::vector<std::pair<WORD, std::u16string>> entries;
    std::u16string firstNameFirst;
    std::u16string lastNameFirst;
  };
  // The entries are added in the listed order, which does not matter between types: a label after
  // the last name still wins. Within a type it does: an empty first label hides "Later", so the
  // name falls to the company.
  const Case cases[] = {
      {"label", {{PBN_TYPE_FIRST_NAME, u"Ann"}, {PBN_TYPE_LABEL, u"Annie"}}, u"Annie", u"Annie"},
      {"empty label, both names",
       {{PBN_TYPE_LABEL, u""}, {PBN_TYPE_FIRST_NAME, u"Ann"}, {PBN_TYPE_LAST_NAME, u"Lee"}},
       u"Ann Lee", u"Lee Ann"},
      {"first name only", {{PBN_TYPE_LAST_NAME, u""}, {PBN_TYPE_FIRST_NAME, u"Ann"}}, u"Ann", u"Ann"},
      {"last name only", {{PBN_TYPE_LAST_NAME, u"Lee"}, {PBN_TYPE_COMPANY, u"ACME"}}, u"Lee", u"Lee"},
      {"company only", {{PBN_TYPE_COMPANY, u"ACME"}, {PBN_TYPE_NOTE, u"n"}}, u"ACME", u"ACME"},
      // Only the first entry of a type counts.
      {"second label", {{PBN_TYPE_LABEL, u""}, {PBN_TYPE_LABEL, u"Later"}, {PBN_TYPE_COMPANY, u"ACME"}}, u"ACME",
       u"ACME"},
      {"nothing", {{PBN_TYPE_NOTE, u"n"}, {PBN_TYPE_EMAIL, u"a@b.c"}}, u"", u""},
      {"label after the last name", {{PBN_TYPE_LAST_NAME, u"Lee"}, {PBN_TYPE_LABEL, u"Annie"}}, u"Annie", u"Annie"},
      {"last name before the first", {{PBN_TYPE_LAST_NAME, u"Lee"}, {PBN_TYPE_FIRST_NAME, u"Ann"}}, u"Ann Lee",
       u"Lee Ann"},
      {"company after an empty first name", {{PBN_TYPE_FIRST_NAME, u""}, {PBN_TYPE_COMPANY, u"ACME"}}, u"ACME",
       u"ACME"},
  };
  for (const Case& c : cases) {
    auto contact = NewContact();
    for (const auto& [type, text] : c.entries) {
      SetText(contact->AddEntry(type), text);
    }
    EXPECT_EQ(contact->GetDisplayName(true), c.firstNameFirst) << c.name;
    EXPECT_EQ(contact->GetDisplayName(false), c.lastNameFirst) << c.name;
    // The resolver writes many names one after the other into one buffer: the name goes
    // after what is there, and a contact without a name adds nothing.
    std::u16string names = u"Before|";
    // For "Ann" and "Lee" the buffer ends as "Before|Ann Lee|Lee Ann"; for the case without a name
    // it is "Before||".
    contact->AppendDisplayName(names, true);
    names += u'|';
    contact->AppendDisplayName(names, false);
    EXPECT_EQ(names, u"Before|" + c.firstNameFirst + u'|' + c.lastNameFirst) << c.name;
  }
}

// Counts its destruction, so the test sees when the last reference went.
class CCountedObject : public CReferencedObject {
public:
  // The counter is held by reference, so it must outlive the object: the tests below declare it
  // first.
  explicit CCountedObject(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}
  ~CCountedObject() override { ++m_destroyed; }

private:
  std::atomic<int>& m_destroyed;
};

TEST(ReferencedObjectTest, TheLastReferenceDeletesTheObject) {
  std::atomic<int> destroyed{0};
  auto* object = new CCountedObject(destroyed);
  // A new object starts at 0, not 1; it is the first pointer that takes a reference.
  EXPECT_EQ(object->GetRefCount(), 0u);
  {
    CReferencedObjectPtr<CCountedObject> first(object);
    CReferencedObjectPtr<CCountedObject> second = first;
    EXPECT_EQ(object->GetRefCount(), 2u);
    CReferencedObjectPtr<CCountedObject> moved = std::move(second);
    // The move hands its reference on instead of taking another, so the count stays at 2 and the
    // source is left empty.
    EXPECT_EQ(object->GetRefCount(), 2u);
    EXPECT_FALSE(second);
    first.Reset();
    EXPECT_EQ(destroyed.load(), 0);
  }
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(ReferencedObjectTest, AReleaseWithoutAReferenceIsRefused) {
  std::atomic<int> destroyed{0};
  auto* object = new CCountedObject(destroyed);
  object->Release();  // never referenced: the count stays at 0 and the object lives
  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_EQ(object->GetRefCount(), 0u);
  // A count gone below 0 would show here: the first real reference must still bring it to 1. This
  // pointer also deletes the object, which the refused release left alive.
  CReferencedObjectPtr<CCountedObject> owner(object);
  EXPECT_EQ(object->GetRefCount(), 1u);
  owner.Reset();
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(ReferencedObjectTest, ReferencesTakenAndDroppedOnManyThreadsDeleteOnce) {
  std::atomic<int> destroyed{0};
  // This pointer keeps one reference throughout, so the count cannot properly reach 0 while the
  // threads copy. Over 8 threads and 160000 copies, a lost update would leave a count other than 1
  // or delete the object too early.
  CReferencedObjectPtr<CCountedObject> shared(new CCountedObject(destroyed));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        CReferencedObjectPtr<CCountedObject> copy = shared;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(shared->GetRefCount(), 1u);
  EXPECT_EQ(destroyed.load(), 0);
  shared.Reset();
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(ContactPhonebookTest, ANewPhonebookIsEmptyOnADefaultDescription) {
  struct Case {
    DWORD streamCount;
    bool growable;
  };
  // A stream count of 0 sets no fixed size, so the phonebook can grow; 250 makes it fixed.
  for (const Case c : {Case{0, true}, Case{250, false}}) {
    CPhonebook phonebook(c.streamCount);
    EXPECT_TRUE(phonebook.GetContacts().empty());
    EXPECT_TRUE(phonebook.GetStreamNumbers().empty());
    const auto& description = phonebook.GetDescription();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->GetStreamCount(), c.streamCount);
    EXPECT_EQ(description->IsGrowable(), c.growable);
    EXPECT_EQ(description->GetContactDescription(), CContactDescription::GetDefault());
  }
  // Each phonebook has accounts of its own but shares the contact description.
  CPhonebook a(0);
  // Both phonebooks are alive at the comparison, so different addresses really mean different
  // objects.
  CPhonebook b(0);
  EXPECT_NE(a.GetDescription()->GetAccountsDescription(), b.GetDescription()->GetAccountsDescription());
}

}  // namespace
}  // namespace newapi
