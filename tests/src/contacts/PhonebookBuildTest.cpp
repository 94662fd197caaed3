// Contact phonebooks built from classic phonebooks held in memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/contacts/CPhonebook.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

// Adds an item under its stream number; `fill` gives it content (none: an empty position).
template <typename Fill>
void AddItem(::CPhonebook& classic, DWORD number, Fill fill) {
  auto item = std::make_unique<CPhonebookItem>(number);
  // Index and stream number differ by one: number 0 gets index 1, number 7 gets index 8. The first
  // test checks the same relation on the built contacts.
  item->SetIndex(number + 1);
  fill(*item);
  // Runs after `fill`, because a setter such as SetIndex marks the item as modified; with the mark
  // cleared here, an item enters the phonebook unmodified until a test changes it.
  item->SetModified(false);
  std::unique_ptr<CClassStream> stream = std::move(item);
  // A failed ASSERT in a helper returns from the helper alone; the calling test goes on with the
  // item missing.
  ASSERT_EQ(classic.AddStream(stream), 0u);
}
void AddNamed(::CPhonebook& classic, DWORD number, const std::u16string& label) {
  AddItem(classic, number, [&](CPhonebookItem& item) { item.SetLabel(label); });
}
void AddEmpty(::CPhonebook& classic, DWORD number) {
  AddItem(classic, number, [](CPhonebookItem&) {});
}

TEST(PhonebookBuildTest, EveryItemWithContentBecomesAContactUnderItsStreamNumber) {
  ::CPhonebook classic;
  // Added in the order 5, 1, 3, 0, 7, so the ascending list expected below comes from the contact
  // map's order and not from the order of adding.
  AddNamed(classic, 5, u"Eve");
  AddEmpty(classic, 1);
  AddNamed(classic, 3, u"Carl");
  // A number without a label counts as content, and so does a lone middle name at position 7.
  AddItem(classic, 0, [](CPhonebookItem& item) { (void)item.AddNumberPart(PBN_TYPE_MOBILE, u"123", 0x81); });
  AddItem(classic, 7, [](CPhonebookItem& item) { (void)item.SetNameField(PBN_TYPE_MIDDLE_NAME, u"M"); });

  CPhonebook phonebook(0);
  ASSERT_EQ(phonebook.Build(classic, false), 0u);
  std::vector<DWORD> numbers;
  for (const auto& [number, contact] : phonebook.GetContacts()) {
    numbers.push_back(number);
    const auto reverse = phonebook.GetStreamNumbers().find(contact.Get());
    ASSERT_NE(reverse, phonebook.GetStreamNumbers().end());
    EXPECT_EQ(reverse->second, number);
    EXPECT_EQ(contact->GetIndex(), static_cast<INT>(number + 1));
    // The loop binds the contact by reference and so adds none; a count of 1 also shows that the
    // reverse map, keyed by the raw pointer, holds no reference.
    EXPECT_EQ(contact->GetRefCount(), 1u) << "the phonebook's own reference";
    EXPECT_EQ(contact->GetDescription(), phonebook.GetDescription()->GetContactDescription());
  }
  EXPECT_EQ(numbers, (std::vector<DWORD>{0, 3, 5, 7})) << "the empty position 1 gives none";
  EXPECT_EQ(phonebook.GetStreamNumbers().size(), 4u);
  EXPECT_EQ(phonebook.GetContacts().at(3)->GetDisplayName(true), u"Carl");
  EXPECT_EQ(phonebook.GetContacts().at(0)->GetEntries().front()->GetText(), u"123");
}

TEST(PhonebookBuildTest, ARebuildReplacesTheContactsButHeldOnesLiveOn) {
  ::CPhonebook first;
  AddNamed(first, 0, u"Ann");
  AddNamed(first, 1, u"Bob");
  CPhonebook phonebook(0);
  ASSERT_EQ(phonebook.Build(first, false), 0u);
  const CReferencedObjectPtr<CContact> kept = phonebook.GetContacts().at(1);
  EXPECT_EQ(kept->GetRefCount(), 2u);

  ::CPhonebook second;
  AddNamed(second, 4, u"Dan");
  ASSERT_EQ(phonebook.Build(second, false), 0u);
  ASSERT_EQ(phonebook.GetContacts().size(), 1u);
  EXPECT_EQ(phonebook.GetContacts().begin()->first, 4u);
  // `kept` is still alive, so no new contact can have its address and the lookup by pointer is
  // meaningful.
  EXPECT_EQ(phonebook.GetStreamNumbers().count(kept.Get()), 0u);
  EXPECT_EQ(kept->GetRefCount(), 1u) << "only the test's reference is left";
  EXPECT_EQ(kept->GetDisplayName(true), u"Bob");

  phonebook.Clear();
  EXPECT_TRUE(phonebook.GetContacts().empty());
  EXPECT_TRUE(phonebook.GetStreamNumbers().empty());
}

TEST(PhonebookBuildTest, KeepModifiedCarriesEachItemsState) {
  ::CPhonebook classic;
  AddNamed(classic, 0, u"Clean");
  AddNamed(classic, 1, u"Changed");
  // AddItem cleared the mark, and this change sets it again on position 1 only, so just that
  // contact can differ between the two builds.
  static_cast<CPhonebookItem*>(classic.FindStream(1))->SetIndex(40);
  for (const bool keep : {true, false}) {
    CPhonebook phonebook(0);
    ASSERT_EQ(phonebook.Build(classic, keep), 0u);
    EXPECT_FALSE(phonebook.GetContacts().at(0)->IsModified());
    EXPECT_EQ(phonebook.GetContacts().at(1)->IsModified(), keep);
  }
}

}  // namespace
}  // namespace newapi
