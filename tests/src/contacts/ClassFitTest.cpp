// A contact written to a class with tight limits: the whole phonebook is fitted to the class
// (the mapping table filled from every item first, as a write does), stored in the item
// encoding and read back into the contact model. What the class can hold stays in the one
// entry; the result flags say what was changed, cut or dropped.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/contacts/CContact.h"
#include "src/contacts/CEntry.h"
#include "src/contacts/CPhonebook.h"
#include "src/device/CStreamCounter.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/CMemBuffer.h"
#include "src/streams/COutputGrowableStream.h"

namespace {

// A class with one postal text, three numbers (mobile or home), short middle names and no
// pictures.
CPhonebookParameters TightClass() {
  CPhonebookParameters parameters;
  CPhonebookFormat& format = parameters.GetFormat();
  format.AddSection(1).limits = {{PBN_TYPE_POSTAL, 40}};
  format.AddSection(3).limits = {{PBN_TYPE_HOME, 16}, {PBN_TYPE_MOBILE, 16}};
  format.AddSection(1024).limits = {{PBN_TYPE_FIRST_NAME, 10}, {PBN_TYPE_LAST_NAME, 10}, {PBN_TYPE_MIDDLE_NAME, 5}};
  parameters.SetFlags(PBPARAM_SAMELABELS_MASK);
  return parameters;
}

CPhonebookItem& AddItem(CPhonebook& phonebook, DWORD number) {
  std::unique_ptr<CClassStream> stream = phonebook.CreateStreamObject(number);
  auto* item = static_cast<CPhonebookItem*>(stream.get());
  EXPECT_EQ(phonebook.AddStream(stream), 0u);
  return *item;
}

// The item as the phone would store it and give it back.
void StoreAndReadBack(const CPhonebookItem& item, CPhonebook& into) {
  COutputGrowableStream out;
  ASSERT_EQ(item.CreateStream(out), 0u);
  CInputMemStream input(out.GetData().data(), static_cast<DWORD>(out.GetData().size()));
  CMemBuffer buffer;
  ASSERT_EQ(AddItem(into, item.GetStreamId()).ProcessStream(input, buffer), 0u);
}

TEST(ClassFitTest, AContactWrittenToATightClassComesBackAsOneEntry) {
  CPhonebook phonebook;
  CPhonebookItem& item = AddItem(phonebook, 0);
  item.SetLabel(u"Novak Jan");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"Jan"), 0u);
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Novak"), 0u);
  ASSERT_EQ(item.AddText(PBN_TYPE_STREET, u"Main 1"), 0u);
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"+420777123456", kDefaultNumberType), nullptr);
  ASSERT_EQ(item.AddText(PBN_TYPE_CITY, u"Prague"), 0u);
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_HOME, u"+420222333444", kDefaultNumberType), nullptr);
  ASSERT_EQ(item.AddText(PBN_TYPE_COUNTRY, u"Czechia"), 0u);
  ASSERT_NE(item.AddNumberPart(PBN_TYPE_WORK, u"+420555666777", kDefaultNumberType), nullptr);
  ASSERT_EQ(item.AddText(PBN_TYPE_NICKNAME, u"Bobby Lee"), 0u);
  ASSERT_NE(item.AddPicturePart(PBN_TYPE_ITEMPICTURE), nullptr);
  AddItem(phonebook, 1);  // room for an overflow entry, which must stay unused

  DWORD flags = 0;
  ASSERT_EQ(phonebook.ApplyParameters(TightClass(), CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  // Types changed (address texts, work number, nickname), the picture dropped, the nickname
  // cut; nothing moved to another entry.
  EXPECT_EQ(flags, APPLY_TYPE_CHANGED | APPLY_DROPPED | APPLY_TEXT_CUT);
  ASSERT_NE(phonebook.GetItem(1), nullptr);
  EXPECT_TRUE(phonebook.GetItem(1)->IsEmpty()) << "a second entry was made";

  CPhonebook stored;
  for (const DWORD number : {0u, 1u}) {
    StoreAndReadBack(*phonebook.GetItem(number), stored);
  }
  newapi::CPhonebook contacts(0);
  ASSERT_EQ(contacts.Build(stored, false), 0u);
  ASSERT_EQ(contacts.GetContacts().size(), 1u);
  const newapi::CContact& contact = *contacts.GetContacts().begin()->second;

  std::multimap<WORD, std::u16string> entries;
  for (const auto& entry : contact.GetEntries()) {
    entries.emplace(entry->GetType(), entry->GetText());
  }
  const std::multimap<WORD, std::u16string> expected = {
      {PBN_TYPE_FIRST_NAME, u"Jan"},
      {PBN_TYPE_LAST_NAME, u"Novak"},
      {PBN_TYPE_MIDDLE_NAME, u"Bobby"},
      {PBN_TYPE_POSTAL, u"Main 1;;Prague;;Czechia"},
      {PBN_TYPE_MOBILE, u"+420777123456"},
      {PBN_TYPE_HOME, u"+420222333444"},
      {PBN_TYPE_HOME, u"+420555666777"},
      {PBN_TYPE_LABEL, u"Novak Jan"},
  };
  EXPECT_EQ(entries, expected);
}

}  // namespace
