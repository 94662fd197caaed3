// The list's refresh in name order from the phonebook's kept order (CPhonebook::FilterByName)
// against the pass in stream order reordered by name afterwards (Filter, then
// OrderRowsByKey): both give the same rows in the same order, through a typed search, after
// entries change, come and go, and with type and status filters.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "src/browse/phonebook/CPhonebookFilter.h"
#include "src/browse/phonebook/CTypeFilter.h"
#include "src/browse/phonebook/PhonebookRowGroups.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookNameIndex.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/device/LogCapture.h"
#include "vorshell/vorShell.h"

namespace {

class CNoStrings final : public IStringResources {
public:
  std::u16string LoadString(UINT) const override { return {}; }
};

// The passes of a test share one phonebook and one filter, so whatever FilterByName keeps from an
// earlier pass is there for the next. Rows are plain pointers to parts owned by the phonebook's
// items, which is why each check collects them anew.
class PhonebookNameOrder : public ::testing::Test {
protected:
  void SetUp() override {
    // Equal labels, accents and case, names without a label, a company only, empty
    // positions, a default number that is not the first.
    Add(0, u"Novák Jan", u"Jan", u"Novák", {u"+420111"});
    Add(1, u"novak jan", u"Jan", u"Novak", {u"+420222", u"+420223"});
    Add(2, u"Dvořák Tomáš", u"Tomáš", u"Dvořák", {u"+420333"});
    Add(3, u"", u"Petra", u"Svobodová", {u"+420444"});
    Add(4, u"", u"", u"", {});
    Add(5, u"Černá Eva", u"Eva", u"Černá", {u"+420555"});
    Add(6, u"Novák Jan", u"Jan", u"Novák", {u"+420666"});
    CPhonebookItem& company = Add(7, u"", u"", u"", {u"+420777"});
    ASSERT_EQ(company.AddText(PBN_TYPE_COMPANY, u"Ánna s.r.o."), 0u);
    Add(8, u"Zoë Müller", u"Zoë", u"Müller", {u"+420888", u"+420889"});
    CPhonebookItem& marked = Add(9, u"Ondřej", u"", u"", {u"+420999", u"+420998"});
    marked.SetDefaultNumberMode(1);
    marked.GetPart(1)->SetDefaultMark(true);
    (void)Add(10, u"Petrov Olga", u"Olga", u"Petrov", {});
  }

  CPhonebookItem& Add(DWORD number, const std::u16string& label, const std::u16string& first,
                      const std::u16string& last, const std::vector<std::u16string>& numbers) {
    // The item is filled through a raw pointer before AddStream hands it over, then fetched again
    // by number, so the reference returned is to what the phonebook holds.
    std::unique_ptr<CClassStream> stream = m_phonebook.CreateStreamObject(number);
    auto* item = static_cast<CPhonebookItem*>(stream.get());
    item->SetIndex(number + 1);
    item->SetLabel(label);
    EXPECT_EQ(item->SetNameField(PBN_TYPE_FIRST_NAME, first), 0u);
    EXPECT_EQ(item->SetNameField(PBN_TYPE_LAST_NAME, last), 0u);
    for (const std::u16string& text : numbers) {
      EXPECT_NE(item->AddNumberPart(PBN_TYPE_MOBILE, text, kDefaultNumberType), nullptr);
    }
    EXPECT_EQ(m_phonebook.AddStream(stream), 0u);
    return *m_phonebook.GetItem(number);
  }

  std::vector<CRawItemPart*> Reordered(bool ascending) {
    std::vector<CRawItemPart*> rows;
    EXPECT_EQ(m_phonebook.Filter(rows, m_filter, nullptr), 0u);
    OrderRowsByKey(rows, PBSORT_NAME, ascending, CNoStrings());
    return rows;
  }
  std::vector<CRawItemPart*> KeptOrder(bool ascending) {
    std::vector<CRawItemPart*> rows;
    EXPECT_EQ(m_phonebook.FilterByName(rows, m_filter, ascending, nullptr), 0u);
    return rows;
  }
  // Both ways alike for both directions, for the search text now set.
  void ExpectSameRows(const std::string& what) {
    for (const bool ascending : {true, false}) {
      // The vectors hold pointers, so equality asks for the very same parts in the same places,
      // not just for equal names.
      const std::vector<CRawItemPart*> expected = Reordered(ascending);
      EXPECT_EQ(KeptOrder(ascending), expected) << what << (ascending ? " ascending" : " descending");
    }
  }
  // Names in row order with neighbouring repeats folded into one, as an entry with two numbers can
  // give two rows. Different entries of one name fold too when they meet: "Novák Jan" can show up
  // twice only because "novak jan" stands between streams 0 and 6.
  std::vector<std::u16string> Labels(const std::vector<CRawItemPart*>& rows) {
    std::vector<std::u16string> labels;
    for (const CRawItemPart* row : rows) {
      const std::u16string label(row->GetOwner()->GetDisplayName());
      if (labels.empty() || labels.back() != label) {
        labels.push_back(label);
      }
    }
    return labels;
  }

  CPhonebook m_phonebook;
  CPhonebookFilter m_filter;
  LogCapture m_log;
};

TEST_F(PhonebookNameOrder, TypingAndDeletingGivesTheRowsOfTheReorderedPass) {
  // Letters typed and taken back, words grown inside the stars, patterns of the user's own.
  const std::vector<std::u16string> script = {
      u"**", u"*n*", u"*no*", u"*nov*", u"*nova*", u"*novak*", u"*nova*", u"*no*", u"*n*", u"**",
      u"*a*", u"*ra*", u"*ora*", u"*vora*", u"*dvora*", u"**", u"*Á*", u"*ánna*", u"*s.r.o.*",
      u"n*", u"no*", u"nov?k*", u"*jan", u"*", u"?", u"", u"*zzz*", u"*zzzz*", u"*oë*", u"*e*"};
  // The filter is not reset between texts, so each pass follows the one before: "*nov*" to
  // "*nova*" can build on the previous matches, while "*nova*" back to "*no*" has to find entries
  // those matches may lack.
  for (const std::u16string& text : script) {
    m_filter.SetSearchText(text);
    ExpectSameRows(std::string(text.begin(), text.end()));
  }
}

// The three names differ only in case and accents, so they compare as equal and the stream number
// decides. Turning the ascending rows round would give 6, 1, 0 for descending; the tie must stay
// 0, 1, 6.
TEST_F(PhonebookNameOrder, EqualNamesKeepStreamOrderInBothDirections) {
  m_filter.SetSearchText(u"*novak jan*");
  const std::vector<CRawItemPart*> ascending = KeptOrder(true);
  const std::vector<CRawItemPart*> descending = KeptOrder(false);
  const auto numbers = [](const std::vector<CRawItemPart*>& rows) {
    std::vector<DWORD> result;
    for (const CRawItemPart* row : rows) {
      if (result.empty() || result.back() != row->GetOwner()->GetStreamId()) {
        result.push_back(row->GetOwner()->GetStreamId());
      }
    }
    return result;
  };
  EXPECT_EQ(numbers(ascending), (std::vector<DWORD>{0, 1, 6}));
  EXPECT_EQ(numbers(descending), (std::vector<DWORD>{0, 1, 6}));
}

TEST_F(PhonebookNameOrder, ChangedEntriesTakeTheirNewPlace) {
  m_filter.SetSearchText(u"**");
  // This pass comes before the changes, so they meet an order already in use. Entry 7 has neither
  // label nor names and is placed by its company, with "Á" sorted as "A", ahead of "Černá Eva".
  ASSERT_EQ(Labels(KeptOrder(true)).front(), u"Ánna s.r.o.");

  // Each change below moves an entry, hides it or shows it; the kept order follows.
  struct CChange {
    const char* what;
    void (*apply)(CPhonebook&);
  };
  const CChange changes[] = {
      {"label", [](CPhonebook& phonebook) { phonebook.GetItem(2)->SetLabel(u"Adámek Tomáš"); }},
      {"names of an entry without label",
       [](CPhonebook& phonebook) { (void)phonebook.GetItem(3)->SetNameField(PBN_TYPE_LAST_NAME, u"Zedník"); }},
      {"company text",
       [](CPhonebook& phonebook) {
         static_cast<CTextPart*>(phonebook.GetItem(7)->FindPart(PBN_TYPE_COMPANY))->SetText(u"Žula a.s.");
       }},
      {"emptied", [](CPhonebook& phonebook) { (void)phonebook.GetItem(0)->FreeContent(); }},
      {"status", [](CPhonebook& phonebook) { phonebook.GetItem(5)->AddFlags(0x10000000); }},
      {"status back", [](CPhonebook& phonebook) { phonebook.GetItem(5)->ClearFlags(0x10000000); }},
      {"default mark",
       [](CPhonebook& phonebook) {
         phonebook.GetItem(9)->GetPart(1)->SetDefaultMark(false);
         phonebook.GetItem(9)->GetPart(0)->SetDefaultMark(true);
       }},
      {"part added",
       [](CPhonebook& phonebook) {
         (void)phonebook.GetItem(10)->AddNumberPart(PBN_TYPE_HOME, u"+420101", kDefaultNumberType);
       }},
      {"stream removed", [](CPhonebook& phonebook) { (void)phonebook.RemoveStream(8); }},
      {"stream added",
       [](CPhonebook& phonebook) {
         std::unique_ptr<CClassStream> stream = phonebook.CreateStreamObject(20);
         static_cast<CPhonebookItem*>(stream.get())->SetLabel(u"Aaron");
         (void)phonebook.AddStream(stream);
       }},
  };
  // The changes pile up on one phonebook, so their order counts: "status back" undoes "status",
  // and each check sees all changes so far.
  for (const CChange& change : changes) {
    change.apply(m_phonebook);
    ExpectSameRows(change.what);
  }
  // Stream 0 was emptied, 8 removed and 4 never had a name, so nine names are left. "novak jan" is
  // stream 1 and "Novák Jan" stream 6, still in stream order.
  EXPECT_EQ(Labels(KeptOrder(true)),
            (std::vector<std::u16string>{u"Aaron", u"Adámek Tomáš", u"Černá Eva", u"novak jan", u"Novák Jan",
                                         u"Ondřej", u"Petrov Olga", u"Zedník, Petra", u"Žula a.s."}));
}

TEST_F(PhonebookNameOrder, ANarrowedSearchFindsEntriesThatChangedMeanwhile) {
  // "*nova*" is narrower than "*nov*", so with unchanged entries the matches of the first search
  // would be enough for the second. Entry 5 is still "Černá Eva" in the first one and so is not
  // among them.
  m_filter.SetSearchText(u"*nov*");
  ASSERT_EQ(Labels(KeptOrder(true)), (std::vector<std::u16string>{u"Novák Jan", u"novak jan", u"Novák Jan"}));
  // The previous matches no longer hold everything "*nova*" finds.
  m_phonebook.GetItem(5)->SetLabel(u"Nováková Eva");
  m_filter.SetSearchText(u"*nova*");
  ExpectSameRows("after a rename");
  EXPECT_EQ(Labels(KeptOrder(true)),
            (std::vector<std::u16string>{u"Novák Jan", u"novak jan", u"Novák Jan", u"Nováková Eva"}));
}

TEST_F(PhonebookNameOrder, NamesAlikeFarIntoTheirTextsKeepTheReorderedPassOrder) {
  // Names equal in their first 8, 16 and 32 folded units (some only after folding), names
  // ending where others go on, empty and non-BMP names, display names made of one name only.
  const std::u16string sixteen = u"Abcdefgh Ijklmno";
  // Adds another 16 units, two groups of a space and seven letters, so a letter put after this
  // name is unit 33.
  const std::u16string thirtyTwo = sixteen + u" Qrstuvw Xyzabcd";
  struct CEntryNames {
    std::u16string label;
    std::u16string first;
    std::u16string last;
  };
  const CEntryNames entries[] = {
      {sixteen + u"b", u"", u""},
      {sixteen, u"", u""},
      {u"abcdefgh ijklmno", u"", u""},
      {sixteen + u"a", u"", u""},
      {u"Ábcdefgh Ijklmnó" u"a", u"", u""},
      {sixteen.substr(0, 8) + u"Zed", u"", u""},
      {sixteen.substr(0, 8), u"", u""},
      {thirtyTwo + u"z", u"", u""},
      {thirtyTwo + u"a", u"", u""},
      {thirtyTwo, u"", u""},
      {thirtyTwo + u"a", u"", u""},
      {u"", u"", sixteen + u"a"},          // last name only
      {u"", sixteen + u"a", u""},          // first name only
      {u"", u"Ijklmno", u"Abcdefgh"},      // "abcdefgh, ijklmno"
      {u"\U0001F600 Smile", u"", u""},
      {u"\U0001F600", u"", u""},
      {u"\x4E2D\x6587", u"", u""},
      {u"", u"", u""},
  };
  // Numbers start above the fixture's 0 to 10 and follow the list, so stream 101 is the second
  // entry, the bare sixteen-unit name that is renamed below.
  DWORD number = 100;
  for (const CEntryNames& names : entries) {
    (void)Add(number++, names.label, names.first, names.last, {u"+420100" + std::u16string(1, u'0' + number % 10)});
  }
  for (const std::u16string text : {u"**", u"*abcdefgh*", u"*ijklmno*", u"*qrstuvw*"}) {
    m_filter.SetSearchText(text);
    ExpectSameRows(std::string(text.begin(), text.end()));
  }
  // Moved in the kept order once prepared again.
  m_phonebook.GetItem(101)->SetLabel(thirtyTwo + u"b");
  // The renamed entry now shares its first 32 units with four others: its "b" goes after both
  // names ending in "a" and before the one ending in "z".
  m_filter.SetSearchText(u"**");
  ExpectSameRows("after a rename");
}

TEST_F(PhonebookNameOrder, TypeAndStatusFiltersAreAskedEveryPass) {
  m_filter.SetSearchText(u"**");
  ExpectSameRows("everything");
  // The search text stays the same while the type filter changes, so rows found earlier for that
  // text cannot simply be given again.
  m_filter.SetTypeFilter(std::make_unique<CTypeFilter>(SHELLPB_NUMBERS));
  ExpectSameRows("numbers only");
  m_filter.SetTypeFilter(nullptr);
  ExpectSameRows("no type filter");
  m_filter.SetShownStatuses({0, 0x10000000});
  m_phonebook.GetItem(2)->SetFlags(0x10000000);
  m_phonebook.GetItem(6)->SetFlags(0x20000000);
  ExpectSameRows("two statuses shown");
  // Eleven entries less stream 4, which has no name or number, and stream 6, whose status is not
  // among the shown ones, make nine. Stream 2 has a shown status and stays.
  EXPECT_EQ(Labels(KeptOrder(true)).size(), 9u);
}

TEST_F(PhonebookNameOrder, CancelledPassGivesNoRowsAndTheNextOneAll) {
  m_filter.SetSearchText(u"*n*");
  std::atomic<bool> cancel{true};
  // The one null row put in beforehand shows that a cancelled pass empties the vector instead of
  // leaving it as it was.
  std::vector<CRawItemPart*> rows{nullptr};
  EXPECT_EQ(m_phonebook.FilterByName(rows, m_filter, true, &cancel), VOR_E_CANCELLED);
  EXPECT_TRUE(rows.empty());
  // "*no*" narrows the cancelled "*n*", so a pass that took unfinished matches as its base would
  // lose entries here.
  m_filter.SetSearchText(u"*no*");
  ExpectSameRows("after the cancelled pass");
}

TEST(PhonebookNameIndex, NarrowsOnlyWhereEveryMatchOfTheNewPatternMatchedTheOld) {
  struct CCase {
    const char16_t* wider;
    const char16_t* narrower;
    bool narrows;
  };
  // True only where the old pattern covers all that the new one can match. "*ab*" does not cover
  // "*a*b*", since "axb" fits the new pattern alone. Without stars the whole name has to fit, so
  // "nov" never found "nova". In "ab*" the star takes in the "?d*" of "ab?d*".
  const CCase cases[] = {
      {u"*nov*", u"*nova*", true},  {u"*nov*", u"*xnov*", true}, {u"**", u"*a*", true},
      {u"*", u"a?c", true},         {u"ab*", u"abc", true},      {u"ab*", u"ab?d*", true},
      {u"*a?c*", u"*a?c*", true},   {u"*nova*", u"*nov*", false}, {u"*nov*", u"*no*v*", false},
      {u"nov", u"nova", false},     {u"*ab*", u"*a*b*", false},  {u"a*", u"ba*", false},
  };
  for (const CCase& c : cases) {
    EXPECT_EQ(CPhonebookNameIndex::Narrows(c.wider, c.narrower), c.narrows)
        << std::string(c.wider, c.wider + std::char_traits<char16_t>::length(c.wider)) << " -> "
        << std::string(c.narrower, c.narrower + std::char_traits<char16_t>::length(c.narrower));
  }
}

}  // namespace
