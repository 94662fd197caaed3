// The dial dialog's number-to-name map: keys, one entry per number and phone, and the lookup's
// answers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/TextConv.h"
#include "src/contacts/CContact.h"
#include "src/contacts/CEntry.h"
#include "src/contacts/CPhonebook.h"
#include "src/dialogs/CResolveMap.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/PhonebookTypes.h"
#include "suite/support/DialNumber.h"

namespace {

TEST(ResolveMapKey, TheDialledNumberWithPauseLettersLowered) {
  struct Row {
    const char16_t* number;
    const char16_t* key;
  };
  const Row rows[] = {
      {u"+420 (777) 123-456", u"+420777123456"},
      {u"123P45W6", u"123p45w6"},
      {u"*101#", u"*101#"},
      {u"John", u""},
      {u"", u""},
      {u"0x12", u"12"},
      {u"Jana (+421 900 556 877)", u"+421900556877"},
      {u"+49 (0) 171 555-12", u"+4917155512"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.number));
    EXPECT_EQ(CResolveMap::NormaliseNumber(row.number), std::u16string(row.key));
  }
}

TEST(ResolveMap, OneEntryPerNumberAndPhoneTheLastNameWins) {
  CResolveMap map;
  map.Add(u"123", u"Phone book", 7);
  map.Add(u"123", u"SIM", 7);  // the same phone: replaced
  map.Add(u"123", u"Other phone", 9);
  EXPECT_EQ(map.Size(), 2u);

  std::u16string name;
  EXPECT_TRUE(map.Lookup(u"123", name, 7, false));
  EXPECT_EQ(name, u"SIM");
  EXPECT_TRUE(map.Lookup(u"123", name, 9, false));
  EXPECT_EQ(name, u"Other phone");
  // Any phone: the first entry added for the number answers.
  EXPECT_TRUE(map.Lookup(u"123", name, 0, false));
  EXPECT_EQ(name, u"SIM");
}

TEST(ResolveMap, LookupAnswers) {
  CResolveMap map;
  map.Add(u"111", u"", 1);  // a contact without a display name
  map.Add(u"222", u"Jane", 1);
  map.Add(u"333", u"", 1);
  map.Add(u"333", u"Named later", 2);

  struct Row {
    const char* name;
    const char16_t* text;
    DWORD tag;
    bool normalise;
    bool found;
    const char16_t* result;
  };
  const Row rows[] = {
      {"empty name, any phone", u"111", 0, false, true, u""},
      {"known number, other phone", u"222", 5, false, true, u"Jane"},
      {"last visited name is empty, other phone", u"111", 5, false, false, u"111"},
      {"last visited name is not empty", u"333", 7, false, true, u"Named later"},
      {"unknown number stays", u"444", 0, false, false, u"444"},
      {"written with a space", u"2 22", 0, false, true, u"Jane"},
      {"no number in the text", u"Jane", 0, false, false, u"Jane"},
      {"not found, normalised", u"(4) 44", 0, true, false, u"444"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::u16string name = u"untouched";
    EXPECT_EQ(map.Lookup(row.text, name, row.tag, row.normalise), row.found);
    EXPECT_EQ(name, std::u16string(row.result));
  }

  std::u16string name = u"untouched";
  EXPECT_FALSE(map.Lookup(nullptr, name, 0, false));
  EXPECT_FALSE(map.Lookup(u"", name, 0, true));
  EXPECT_EQ(name, u"untouched");
}

// Phonebooks and callers write one number in many ways; all of them find the contact.
TEST(ResolveMap, NumbersWrittenWithSeparatorsMatch) {
  CResolveMap map;
  map.Add(CResolveMap::NormaliseNumber(u"+420 777 123 456"), u"Petr", 1);
  map.Add(CResolveMap::NormaliseNumber(u"(02) 9876-5432"), u"Sydney office", 1);
  map.Add(CResolveMap::NormaliseNumber(u"N/A"), u"No number", 1);
  struct Row {
    const char16_t* text;
    bool found;
    const char16_t* name;
  };
  const Row rows[] = {
      {u"+420777123456", true, u"Petr"},
      {u"+420 777 123 456", true, u"Petr"},
      {u"+420-777-123-456", true, u"Petr"},
      {u"0298765432", true, u"Sydney office"},
      {u"(02) 9876 5432", true, u"Sydney office"},
      {u"777 123 456", false, u"777 123 456"},  // another number: no prefix
      {u"unknown", false, u"unknown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text));
    std::u16string name;
    EXPECT_EQ(map.Lookup(row.text, name, 0, false), row.found);
    EXPECT_EQ(name, std::u16string(row.name));
  }
}

// Many numbers on several phones, some repeated, some renamed: every lookup answers as the
// entries were added (first entry of a number for any phone, its own entry for a phone), and
// the entries stay listed by number, each number's entries in the order they came.
TEST(ResolveMap, AnswersKeepTheirOrderInALargeMap) {
  CResolveMap map;
  std::map<std::u16string, std::vector<std::pair<DWORD, std::u16string>>> added;  // in order
  const auto add = [&](const std::u16string& key, const std::u16string& name, DWORD tag) {
    map.Add(key, name, tag);
    auto& entries = added[key];
    for (auto& entry : entries) {
      if (entry.first == tag) {
        entry.second = name;
        return;
      }
    }
    entries.emplace_back(tag, name);
  };
  for (int n = 0; n < 20000; ++n) {
    const std::u16string key = u"+4207" + FromUtf8(std::to_string(n * 7919 % 100003));
    const DWORD tag = 1 + static_cast<DWORD>(n % 3);
    add(key, u"Contact " + FromUtf8(std::to_string(n)), tag);
    if (n % 4 == 0) {
      add(key, u"Renamed " + FromUtf8(std::to_string(n)), tag);
    }
  }
  std::size_t count = 0;
  for (const auto& [key, entries] : added) {
    count += entries.size();
    std::u16string name;
    ASSERT_TRUE(map.Lookup(key.c_str(), name, 0, false));
    EXPECT_EQ(name, entries.front().second);
    for (const auto& [tag, expected] : entries) {
      ASSERT_TRUE(map.Lookup(key.c_str(), name, tag, false));
      EXPECT_EQ(name, expected);
    }
  }
  EXPECT_EQ(map.Size(), count);
  std::vector<std::pair<std::u16string, SMapValueType>> listed = map.Entries();
  ASSERT_EQ(listed.size(), count);
  auto at = listed.begin();
  for (const auto& [key, entries] : added) {
    for (const auto& [tag, name] : entries) {
      EXPECT_EQ(at->first, key);
      EXPECT_EQ(at->second.tag, tag);
      EXPECT_EQ(at->second.name, name);
      ++at;
    }
  }
  std::u16string name;
  EXPECT_FALSE(map.Lookup(u"+4207100003", name, 0, false));
  EXPECT_EQ(name, u"+4207100003");
}

// Contacts of every shape: labelled, named either way, a company, no name; numbers written
// plainly, with separators, with pauses and without a digit; a number again in the same contact
// and in the next one; contacts without numbers. Enough of them that the table grows on the way.
std::unique_ptr<newapi::CPhonebook> MakeContacts(int first, int count) {
  ::CPhonebook classic;
  for (int n = first; n < first + count; ++n) {
    std::unique_ptr<CClassStream> stream = classic.CreateStreamObject(static_cast<DWORD>(n));
    auto* item = static_cast<CPhonebookItem*>(stream.get());
    item->SetIndex(static_cast<DWORD>(n + 1));
    const std::u16string digits = FromUtf8(std::to_string(100000 + n));
    switch (n % 6) {
      case 0: item->SetLabel(u"Label " + digits); break;
      case 1:
        (void)item->SetNameField(PBN_TYPE_FIRST_NAME, u"Ann");
        (void)item->SetNameField(PBN_TYPE_LAST_NAME, u"Lee " + digits);
        break;
      case 2: (void)item->SetNameField(PBN_TYPE_LAST_NAME, u"Lee " + digits); break;
      case 3: (void)item->AddText(PBN_TYPE_COMPANY, u"ACME " + digits); break;
      case 4: (void)item->AddText(PBN_TYPE_EMAIL, u"a@b.c"); break;  // no name
      default: (void)item->SetNameField(PBN_TYPE_FIRST_NAME, u"No number"); break;
    }
    if (n % 6 != 5) {
      item->AddNumberPart(PBN_TYPE_MOBILE, u"+420777" + digits, kDefaultNumberType);
      item->AddNumberPart(PBN_TYPE_HOME, u"(02) 98-" + digits, kDefaultNumberType);
      (void)item->AddText(PBN_TYPE_NOTE, u"call after 5");
    }
    if (n % 10 == 0) {
      item->AddNumberPart(PBN_TYPE_DTMF, u"12P" + digits + u"w3", kDefaultNumberType);
      item->AddNumberPart(PBN_TYPE_WORK, u"N/A", kDefaultNumberType);
    }
    if (n % 7 == 0) {
      item->AddNumberPart(PBN_TYPE_FAX, u"+420777" + digits, kDefaultNumberType);  // its mobile again
      // The mobile of the contact before: two contacts of one phone with one number.
      item->AddNumberPart(PBN_TYPE_WORK_MOBILE, u"+420777" + FromUtf8(std::to_string(100000 + n - 1)),
                          kDefaultNumberType);
    }
    if (classic.AddStream(stream) != 0) {
      ADD_FAILURE() << "stream " << n;
    }
  }
  auto contacts = std::make_unique<newapi::CPhonebook>(0);
  EXPECT_EQ(contacts->Build(classic, false), 0u);
  return contacts;
}

// A phonebook added at once gives what adding its numbers one by one, each under its contact's
// display name, gives: the same entries in the same order and the same answers.
TEST(ResolveMap, APhonebookAddsWhatItsNumbersAddOneByOne) {
  const std::unique_ptr<newapi::CPhonebook> phone = MakeContacts(0, 3000);
  const std::unique_ptr<newapi::CPhonebook> other = MakeContacts(2500, 1000);  // 500 shared
  CResolveMap map;
  CResolveMap oneByOne;
  std::vector<std::u16string> texts;
  DWORD tag = 1;
  for (const newapi::CPhonebook* phonebook : {phone.get(), other.get()}) {
    map.AddPhonebook(tag, *phonebook);
    for (const auto& [stream, contact] : phonebook->GetContacts()) {
      for (const auto& entry : contact->GetEntries()) {
        if ((entry->GetType() >> 8) == 0x01) {
          oneByOne.Add(CResolveMap::NormaliseNumber(entry->GetText()), contact->GetDisplayName(), tag);
          texts.push_back(entry->GetText());
        }
      }
    }
    ++tag;
  }
  ASSERT_GT(oneByOne.Size(), 6000u);
  EXPECT_EQ(map.Size(), oneByOne.Size());
  const auto listed = map.Entries();
  const auto expected = oneByOne.Entries();
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(ToUtf8(expected[i].first));
    EXPECT_EQ(listed[i].first, expected[i].first);
    EXPECT_EQ(listed[i].second.name, expected[i].second.name);
    EXPECT_EQ(listed[i].second.tag, expected[i].second.tag);
  }
  texts.push_back(u"+420777999999");  // in neither
  for (const std::u16string& text : texts) {
    for (const DWORD lookupTag : {0u, 1u, 2u, 3u}) {
      std::u16string name = u"untouched";
      std::u16string expectedName = u"untouched";
      EXPECT_EQ(map.Lookup(text.c_str(), name, lookupTag, false),
                oneByOne.Lookup(text.c_str(), expectedName, lookupTag, false));
      EXPECT_EQ(name, expectedName) << ToUtf8(text) << " tag " << lookupTag;
    }
  }
}

// A number written plainly is its own key, whichever way the key is made.
TEST(ResolveMapKey, PlainNumbersAreTheirOwnKeys) {
  for (const char16_t* text : {u"+420777123456", u"777", u"*101#", u"#31#0", u"+", u"++1", u"12+34", u"0"}) {
    SCOPED_TRACE(ToUtf8(text));
    const std::u16string cleaned = vor::text::CleanDialNumber(text);
    EXPECT_EQ(CResolveMap::NormaliseNumber(text), cleaned);
  }
}

}  // namespace
