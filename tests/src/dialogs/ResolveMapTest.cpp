// The dial dialog's number-to-name map: keys, one entry per number and phone, and the lookup's
// answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win/TextConv.h"
#include "src/dialogs/CResolveMap.h"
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

// A number written plainly is its own key, whichever way the key is made.
TEST(ResolveMapKey, PlainNumbersAreTheirOwnKeys) {
  for (const char16_t* text : {u"+420777123456", u"777", u"*101#", u"#31#0", u"+", u"++1", u"12+34", u"0"}) {
    SCOPED_TRACE(ToUtf8(text));
    const std::u16string cleaned = vor::text::CleanDialNumber(text);
    EXPECT_EQ(CResolveMap::NormaliseNumber(text), cleaned);
  }
}

}  // namespace
