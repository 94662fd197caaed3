// The rules of the phonebook list that need no window: columns and sort keys, grouping and
// ordering of rows, the filter and the browse dialog's type filter, type-ahead, cell colours.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/browse/phonebook/CPhonebookColumns.h"
#include "src/browse/phonebook/CPhonebookFilter.h"
#include "src/browse/phonebook/CTypeFilter.h"
#include "src/browse/phonebook/PhonebookCellStyle.h"
#include "src/browse/phonebook/PhonebookRowGroups.h"
#include "src/browse/phonebook/PhonebookRowSearch.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/IStringResources.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/device/LogCapture.h"
#include "vorshell/vorShell.h"

namespace {

class CNoStrings final : public IStringResources {
public:
  // Lets OrderRowsByKey be called without a resource table: every id gives an empty text, so the
  // orders checked below come from labels and indexes.
  std::u16string LoadString(UINT) const override { return {}; }
};

// Items that own their parts; rows point into them as the filter pass's rows do.
class PhonebookRows : public ::testing::Test {
protected:
  // The returned reference stays good while more items are added: m_items holds unique_ptrs, so
  // when the vector grows only the pointers move, not the items. The ordering test relies on this,
  // as it keeps three such references and compares rows by owner address.
  CPhonebookItem& AddItem(const std::u16string& label, std::vector<std::pair<WORD, std::u16string>> numbers,
                          DWORD streamId = 0) {
    auto item = std::make_unique<CPhonebookItem>(streamId);
    item->SetLabel(label);
    for (const auto& [type, number] : numbers) {
      // A part that could not be added fails the test without stopping it. The item then has fewer
      // rows, so later index-based checks in the same test would be off as well.
      EXPECT_NE(item->AddNumberPart(type, number, 0x81), nullptr);
    }
    m_items.push_back(std::move(item));
    return *m_items.back();
  }
  // Every part of the item as a row, or its own row when it has none.
  void AddRows(const CPhonebookItem& item) {
    // An item without parts must still take one line in the list, so it is represented by the part
    // that stands for the item itself. Its rows take part in grouping and type-ahead like the
    // others.
    if (item.GetPartCount() == 0) {
      m_rows.push_back(item.GetItemPart());
      return;
    }
    for (const auto& part : item.GetParts()) {
      m_rows.push_back(part.get());
    }
  }
  // Masks out all other part flags, so the expected lists need to name only the two bits that
  // grouping sets.
  std::vector<DWORD> RowFlags() const {
    std::vector<DWORD> flags;
    for (const CRawItemPart* row : m_rows) {
      flags.push_back(row->GetFlags() & (PART_FLAG_CONTINUATION | PART_FLAG_ODD_GROUP));
    }
    return flags;
  }

  // Owns the items and through them the parts. m_rows holds plain pointers into these, so an item
  // must not be removed while its rows are still listed.
  std::vector<std::unique_ptr<CPhonebookItem>> m_items;
  std::vector<CRawItemPart*> m_rows;
};

// Short forms for the expected flag lists: O | C is a later row of an odd group, and 0 is the
// first row of an even one.
constexpr DWORD C = PART_FLAG_CONTINUATION;
constexpr DWORD O = PART_FLAG_ODD_GROUP;

}  // namespace

TEST(PhonebookColumns, ColumnsAndSortKeysFollowTheParameterFlags) {
  struct Row {
    const char* name;
    bool position;
    bool detail;
    int count;
    DWORD keysOfClicks[5];  // physical columns -1, 0, 1, 2, 3
    int columnOfKey[5];     // sort keys 0, 1, 2, 5, 7
  };
  // Hiding the position column shifts the rest left: a click on physical column 0 then sorts by
  // name (1) instead of position (2). Clicks are also tried past the shown count. With two
  // columns, physical 2 and 3 both give key 7, while looking up key 7 gives -1 because no detail
  // column is shown.
  const Row rows[] = {
      {"position, name, value", true, false, 3, {0, 2, 1, 5, 7}, {-1, 1, 0, 2, -1}},
      {"all four", true, true, 4, {0, 2, 1, 5, 7}, {-1, 1, 0, 2, 3}},
      {"name and value", false, false, 2, {0, 1, 5, 7, 7}, {-1, 0, -1, 1, -1}},
      {"name, value, detail", false, true, 3, {0, 1, 5, 7, 7}, {-1, 0, -1, 1, 2}},
  };
  const DWORD keys[] = {PBSORT_NONE, PBSORT_NAME, PBSORT_POSITION, PBSORT_VALUE, PBSORT_DETAIL};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CPhonebookColumns columns(row.position, row.detail);
    EXPECT_EQ(columns.GetPhysicalCount(), row.count);
    // Starts at -1, the value for "no column", which must map to sort key 0; hence the + 1 when
    // indexing keysOfClicks.
    for (int physical = -1; physical <= 3; ++physical) {
      EXPECT_EQ(columns.GetColumnSortKey(physical), row.keysOfClicks[physical + 1]) << "column " << physical;
    }
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(columns.GetSortColumn(keys[k]), row.columnOfKey[k]) << "key " << keys[k];
    }
  }
}

TEST(PhonebookColumns, ParametersChooseTheColumnsAndLogicalColumnsShift) {
  // Without parameters the list falls back to position, name and value.
  EXPECT_TRUE(CPhonebookColumns::FromParameters(nullptr).HasPosition());
  EXPECT_FALSE(CPhonebookColumns::FromParameters(nullptr).HasDetail());

  CPhonebookParameters parameters;
  parameters.SetFlags(PBLIST_PARAM_NO_POSITION);
  const CPhonebookColumns twoColumns = CPhonebookColumns::FromParameters(&parameters);
  EXPECT_EQ(twoColumns.GetPhysicalCount(), 2);
  EXPECT_EQ(twoColumns.ToLogical(0), PART_COLUMN_NAME);
  EXPECT_EQ(twoColumns.ToLogical(1), PART_COLUMN_VALUE);
  // A hidden column has no physical place, so callers must be ready for -1 here.
  EXPECT_EQ(twoColumns.ToPhysical(PART_COLUMN_INDEX), -1);

  // SetFlags replaces the whole set instead of adding to it. The earlier no-position flag is gone,
  // which is why four columns are expected and detail lands at physical 3.
  parameters.SetFlags(PBLIST_PARAM_DETAIL);
  const CPhonebookColumns four = CPhonebookColumns::FromParameters(&parameters);
  EXPECT_EQ(four.GetPhysicalCount(), 4);
  EXPECT_EQ(four.ToPhysical(PART_COLUMN_DETAIL), 3);
}

TEST(PhonebookColumns, KeysAndColumnsOutsideTheTablesAreLogged) {
  // Has to exist before the lookups, since it is their log output that gets checked. Unknown input
  // is not fatal: a key without a column gives -1, and a column without a key gives PBSORT_NONE.
  LogCapture log;
  const CPhonebookColumns columns;
  EXPECT_EQ(columns.GetSortColumn(3), -1);
  EXPECT_TRUE(log.Contains("Unhandled sorting: 3"));
  EXPECT_EQ(columns.GetColumnSortKey(4), PBSORT_NONE);
  EXPECT_TRUE(log.Contains("Unhandled column: 4"));
}

TEST_F(PhonebookRows, RowsOfOneItemFormAGroupAndGroupsAlternate) {
  AddRows(AddItem(u"Anna", {{0x0103, u"111"}, {0x0102, u"222"}, {0x0105, u"333"}}));
  AddRows(AddItem(u"Bert", {{0x0103, u"444"}}));
  AddRows(AddItem(u"Cyril", {{0x0103, u"555"}, {0x0102, u"666"}}));
  // Flags from an earlier grouping must not survive.
  m_rows[3]->AddFlags(C | O);

  GroupRows(m_rows, false);
  // The first group is odd and its first row carries no continuation flag. Anna's three rows give
  // O, O | C, O | C; Bert's single row is the even group and must be 0, which also proves that the
  // flags planted on it were cleared; Cyril is odd again.
  EXPECT_EQ(RowFlags(), (std::vector<DWORD>{O, O | C, O | C, 0, O, O | C}));
}

TEST_F(PhonebookRows, LabelModeJoinsEqualLabelsButAnItemRowStartsAGroup) {
  AddRows(AddItem(u"Office", {{0x0105, u"111"}}));
  AddRows(AddItem(u"Office", {{0x0104, u"222"}}));
  AddRows(AddItem(u"Office", {}));  // its own row, PBN_TYPE_EMPTY
  AddRows(AddItem(u"office", {{0x0105, u"333"}}));

  GroupRows(m_rows, true);
  // The two "Office" parts belong to different items but share a label, so they form one odd
  // group. The item row has the same label and still opens the next, even group, and "office"
  // after it opens an odd one.
  EXPECT_EQ(RowFlags(), (std::vector<DWORD>{O, O | C, 0, O}));

  GroupRows(m_rows, false);
  // Grouped by owner, the same four rows are four groups. The second row drops from O | C to 0, so
  // regrouping leaves nothing of the label mode behind.
  EXPECT_EQ(RowFlags(), (std::vector<DWORD>{O, 0, O, 0}));
}

TEST_F(PhonebookRows, OrderingByKeyKeepsTheRowsOfAnItemTogether) {
  const CPhonebookItem& zora = AddItem(u"Zora", {{0x0103, u"9"}, {0x0102, u"1"}}, 0);
  const CPhonebookItem& adam = AddItem(u"Ádám", {{0x0103, u"5"}}, 1);
  const CPhonebookItem& marek = AddItem(u"marek", {{0x0103, u"7"}}, 2);
  // The indexes are chosen so that position order (marek, Ádám, Zora) differs from both the order
  // of adding and the name order; a sort by the wrong key cannot pass by chance.
  m_items[0]->SetIndex(30);
  m_items[1]->SetIndex(20);
  m_items[2]->SetIndex(10);
  for (const auto& item : m_items) {
    AddRows(*item);
  }
  const CNoStrings strings;
  const auto owners = [this] {
    std::vector<const CRawPhonebookItem*> result;
    for (const CRawItemPart* row : m_rows) result.push_back(row->GetOwner());
    return result;
  };

  // The order ignores case and accents. Comparing raw UTF-16 units would give Zora, marek, Ádám,
  // because Z is 0x5A, m is 0x6D and Á is 0xC1.
  OrderRowsByKey(m_rows, PBSORT_NAME, true, strings);
  EXPECT_EQ(owners(), (std::vector<const CRawPhonebookItem*>{&adam, &marek, &zora, &zora}));
  EXPECT_EQ(m_rows[2]->GetValue(), u"9") << "an item's rows keep their order";

  OrderRowsByKey(m_rows, PBSORT_NAME, false, strings);
  EXPECT_EQ(owners(), (std::vector<const CRawPhonebookItem*>{&zora, &zora, &marek, &adam}));

  OrderRowsByKey(m_rows, PBSORT_POSITION, true, strings);
  EXPECT_EQ(owners(), (std::vector<const CRawPhonebookItem*>{&marek, &adam, &zora, &zora}));

  // PBSORT_NONE must leave the rows exactly as the last sort put them, here in position order, so
  // the pointers are compared one by one.
  const std::vector<CRawItemPart*> before = m_rows;
  OrderRowsByKey(m_rows, PBSORT_NONE, true, strings);
  EXPECT_EQ(m_rows, before);
}

TEST_F(PhonebookRows, TypeAheadFindsTheFirstLabelFromTheStartRow) {
  AddRows(AddItem(u"Karel", {{0x0103, u"1"}, {0x0102, u"2"}}));
  AddRows(AddItem(u"", {}));
  AddRows(AddItem(u"Mirek", {{0x0103, u"3"}}));
  AddRows(AddItem(u"MIlan", {{0x0103, u"4"}}));
  AddRows(AddItem(u"Ota", {{0x0103, u"5"}}));

  // Rows are 0 and 1 Karel, 2 the unlabelled item, 3 Mirek, 4 MIlan, 5 Ota. A negative start
  // searches from the top, a start past the end finds nothing, and an empty text matches the start
  // row.
  struct Row {
    int start;
    std::u16string typed;
    int found;
  };
  const Row rows[] = {
      {0, u"mi", 3},   // "Mirek", any case
      {4, u"mi", 4},   // "MIlan"
      {5, u"mi", -1},  // after the last one: no wrap-around
      {0, u"ka", 0},
      {1, u"ka", 1},   // Karel's second row counts too
      {0, u"mirekx", -1},
      {0, u"", 0},
      {-3, u"ota", 5},
      {99, u"ota", -1},
  };
  for (const Row& row : rows) {
    // The failure message narrows each UTF-16 unit to a char, which works because the typed texts
    // in the table are plain ASCII.
    EXPECT_EQ(FindRowByLabelPrefix(m_rows, row.start, row.typed), row.found)
        << "start " << row.start << " text " << std::string(row.typed.begin(), row.typed.end());
  }
}

TEST(PhonebookFilter, ItemTestHonoursEmptinessStatusesAndTheSearch) {
  CPhonebookItem item;
  item.SetLabel(u"Ma");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Dvořáková"), 0u);
  CPhonebookItem empty;
  CPhonebookFilter filter;

  EXPECT_TRUE(filter.TestItem(item, CWildcardPattern()));
  // An item with no content is refused even by the default pattern, which accepts the filled one.
  EXPECT_FALSE(filter.TestItem(empty, CWildcardPattern()));
  // The match comes from the last name, not the label "Ma": the search also covers name fields. In
  // the next check "d?rak" fails because two characters, v and o, stand between d and r.
  EXPECT_TRUE(filter.TestItem(item, CWildcardPattern(u"*vora*"))) << "accents fold away";
  EXPECT_FALSE(filter.TestItem(item, CWildcardPattern(u"*d?rak*"))) << "one ? is one character";
  EXPECT_TRUE(filter.TestItem(item, CWildcardPattern(u"M?")));
  EXPECT_FALSE(filter.TestItem(item, CWildcardPattern(u"M?x")));

  item.AddFlags(0x20000000);
  EXPECT_FALSE(filter.TestItem(item, CWildcardPattern())) << "status not shown";
  // Item and pattern are unchanged from the refusal above; only the list of shown statuses now
  // includes the item's flag.
  filter.SetShownStatuses({0, 0x20000000});
  EXPECT_TRUE(filter.TestItem(item, CWildcardPattern()));
}

TEST(PhonebookFilter, TheTypeFilterIsOwnedAndReplaced) {
  CPhonebookFilter filter;
  EXPECT_FALSE(filter.HasTypeFilter());
  EXPECT_TRUE(filter.TestType(PBN_TYPE_NOTE));
  EXPECT_EQ(filter.GetSortKey(), PBSORT_NAME);
  EXPECT_TRUE(filter.GetSortFlag());

  filter.SetTypeFilter(std::make_unique<CTypeFilter>(SHELLPB_NOTES));
  EXPECT_TRUE(filter.TestType(PBN_TYPE_NOTE));
  EXPECT_FALSE(filter.TestType(PBN_TYPE_MOBILE));
  // The new filter takes the place of the old one and is not combined with it: notes, accepted a
  // moment ago, are now refused.
  filter.SetTypeFilter(std::make_unique<CTypeFilter>(SHELLPB_NUMBERS));
  EXPECT_FALSE(filter.TestType(PBN_TYPE_NOTE));
  EXPECT_TRUE(filter.TestType(PBN_TYPE_MOBILE));
}

TEST(BrowseTypeFilter, FlagsChooseTheListedTypes) {
  const WORD types[] = {PBN_TYPE_MOBILE, 0x0100, 0x013F, PBN_TYPE_EMAIL, PBN_TYPE_HOME_EMAIL, PBN_TYPE_WORK_EMAIL,
                        PBN_TYPE_PREF_EMAIL, PBN_TYPE_NOTE, PBN_TYPE_URL, 0x0201, 0x0301, PBN_TYPE_EMPTY};
  struct Row {
    DWORD flags;
    const char* accepted;  // one letter per type above
  };
  // Flags add up: 0x42 accepts the three number types of 0x40 and the four e-mail types of 0x02,
  // seven in all. The last four types are accepted by no combination listed here, and neither 0x00
  // nor 0x80 accepts anything.
  const Row rows[] = {
      {0x00, "............"},
      {0x01, "yyy........."},
      {0x40, "yyy........."},
      {0x02, "...yyyy....."},
      {0x04, ".......y...."},
      {0x42, "yyyyyyy....."},
      {0x47, "yyyyyyyy...."},
      {0x80, "............"},
  };
  for (const Row& row : rows) {
    const CTypeFilter filter(row.flags);
    std::string got;
    for (const WORD type : types) {
      got += filter.Accept(type) ? 'y' : '.';
    }
    EXPECT_EQ(got, row.accepted) << "flags 0x" << std::hex << row.flags;
  }
}

TEST(PhonebookCellStyle, ColoursFollowSelectionFocusGroupsAndChanges) {
  // The five colours all differ, so a cell painted with the wrong one shows up in the comparison.
  const CListColors colors{RGB(250, 240, 100), RGB(1, 2, 3), RGB(10, 20, 200), RGB(255, 255, 254), RGB(7, 7, 7)};
  // The results fit 95 percent, rounded down, for channels above 128, with the others kept: 255
  // gives 242, 129 gives 122 and 128 stays. In the same way the window colour (250, 240, 100)
  // becomes (237, 228, 100) in the table below.
  EXPECT_EQ(ShadeForOddGroup(RGB(255, 129, 128)), RGB(242, 122, 128));

  CPhonebookItem item;
  item.SetLabel(u"X");
  CNumberPart* number = item.AddNumberPart(PBN_TYPE_MOBILE, u"123", 0x81);
  ASSERT_NE(number, nullptr);
  // Building the item may leave it marked as changed, and a changed mark would override the text
  // colours expected in the table.
  item.SetModified(false);

  struct Row {
    const char* name;
    bool selected, focused, odd;
    COLORREF background, text;
  };
  const Row rows[] = {
      {"plain", false, false, false, colors.window, colors.windowText},
      {"odd group", false, false, true, RGB(237, 228, 100), colors.windowText},
      {"selected, focused", true, true, true, colors.highlight, colors.highlightText},
      {"selected, no focus", true, false, false, colors.buttonFace, colors.windowText},
      {"focus alone", false, true, false, colors.window, colors.windowText},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One part serves all the table rows, so the odd flag must be cleared as well as set, or it
    // would leak from one row into the next.
    if (row.odd) number->AddFlags(PART_FLAG_ODD_GROUP); else number->ClearFlags(PART_FLAG_ODD_GROUP);
    const CCellColors cell = ChooseCellColors(*number, PART_COLUMN_VALUE, row.selected, row.focused, colors);
    EXPECT_EQ(cell.background, row.background);
    EXPECT_EQ(cell.text, row.text);
  }

  // A changed value is red in its own columns; a changed item in the position and name ones.
  number->SetModified(true);
  // Cleared after each change to the part, so that just one of the two marks is under test
  // whatever SetModified does to the owning item.
  item.ClearFlags(STREAM_FLAG_MODIFIED);
  // The changed colour wins over the highlight text even in a selected, focused cell.
  EXPECT_EQ(ChooseCellColors(*number, PART_COLUMN_VALUE, true, true, colors).text, kChangedTextColor);
  EXPECT_EQ(ChooseCellColors(*number, PART_COLUMN_DETAIL, false, false, colors).text, kChangedTextColor);
  number->SetModified(false);
  item.ClearFlags(STREAM_FLAG_MODIFIED);
  EXPECT_EQ(ChooseCellColors(*number, PART_COLUMN_NAME, false, false, colors).text, colors.windowText);
  item.AddFlags(STREAM_FLAG_MODIFIED);
  EXPECT_EQ(ChooseCellColors(*number, PART_COLUMN_NAME, false, false, colors).text, kChangedTextColor);
  EXPECT_EQ(ChooseCellColors(*number, PART_COLUMN_VALUE, false, false, colors).text, colors.windowText);
}

TEST(PhonebookCellStyle, TheErrorIconMarksTheFirstRowOfATroubledItem) {
  CPhonebookItem item;
  CNumberPart* number = item.AddNumberPart(PBN_TYPE_MOBILE, u"123", 0x81);
  ASSERT_NE(number, nullptr);
  EXPECT_FALSE(ShowsErrorIcon(*number));
  // Each flag is enough by itself. SetFlags replaces the previous one, and the continuation flag
  // then hides the icon, so an item with several rows shows it once, on the first.
  for (const DWORD flag : {0x1u, 0x2u, 0x4u, 0x8u}) {
    item.SetFlags(flag);
    number->ClearFlags(PART_FLAG_CONTINUATION);
    EXPECT_TRUE(ShowsErrorIcon(*number)) << flag;
    number->AddFlags(PART_FLAG_CONTINUATION);
    EXPECT_FALSE(ShowsErrorIcon(*number)) << flag;
  }
  // A flag outside those four brings no icon, even on a first row.
  item.SetFlags(0x10);
  number->ClearFlags(PART_FLAG_CONTINUATION);
  EXPECT_FALSE(ShowsErrorIcon(*number));
}
