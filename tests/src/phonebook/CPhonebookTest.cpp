// The phonebook container: the filter pass and its row order, applying parameters with
// overflow and trimming, unique labels, merging, empty items and the master-id rings.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CSimplePhonebookFilter.h"
#include "src/phonebook/PhonebookRowOrder.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/phonebook/fakes/MappingParameters.h"
#include "tests/src/streams/support/LogCapture.h"

namespace {

using mapping_test::With;

// Builds small phonebooks in memory and runs one container operation on each, such as Filter,
// ApplyParameters or MergeFrom. The fixture's Add makes a stream through the book's own factory,
// fills it in and hands it over; Number then hangs a number part on it. Results are read back
// through GetItem, the returned rows or Labels. ApplyParameters also reports through a flags word,
// which a test sets to zero before any call whose flags it checks. The last test drives the
// master-id index alone, without a phonebook.
class PhonebookTest : public ::testing::Test {
protected:
  // An item under that stream number (index number + 1), added to the phonebook.
  CPhonebookItem& Add(DWORD number, const std::u16string& label = u"") {
    // The raw pointer is taken before AddStream, since the book takes the item over from the
    // unique_ptr there. The returned reference is good only while the book keeps the item.
    std::unique_ptr<CClassStream> stream = m_phonebook.CreateStreamObject(number);
    auto* item = static_cast<CPhonebookItem*>(stream.get());
    item->SetIndex(number + 1);
    item->SetLabel(label);
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning a
    // reference cannot do.
    EXPECT_EQ(m_phonebook.AddStream(stream), 0u);
    return *item;
  }
  CNumberPart* Number(CPhonebookItem& item, WORD type, const char16_t* text) {
    // The pointer is passed on unchecked, so a test that uses it relies on the part having been
    // made.
    return item.AddNumberPart(type, text, kDefaultNumberType);
  }
  // Streams without a label are not skipped but give an empty string, so the list has one entry
  // per stream and also shows where the gaps are.
  std::vector<std::u16string> Labels() const {
    std::vector<std::u16string> labels;
    std::vector<CClassStream*> streams;
    EXPECT_EQ(m_phonebook.GetSortedStreams(streams), 0u);
    for (CClassStream* stream : streams) {
      labels.emplace_back(static_cast<CPhonebookItem*>(stream)->GetLabel());
    }
    return labels;
  }

  CPhonebook m_phonebook;
  CSimplePhonebookFilter m_filter;
  streams_test::CLogCapture m_log;
};

// --- filter pass

TEST_F(PhonebookTest, FilterOverNothingGivesNoRows) {
  // The vector starts with one entry, so an empty result proves that Filter clears what it is
  // given.
  std::vector<CRawItemPart*> rows{nullptr};
  EXPECT_EQ(m_phonebook.Filter(rows, m_filter, nullptr), 0u);
  EXPECT_TRUE(rows.empty());
}

TEST_F(PhonebookTest, CancelledFilterGivesNoRows) {
  Number(Add(0, u"Anna"), 0x0103, u"1");
  // The flag is already set when the pass begins. Anna has a number that would otherwise give a
  // row, so the empty result comes from the cancelling.
  std::atomic<bool> cancel{true};
  std::vector<CRawItemPart*> rows;
  EXPECT_EQ(m_phonebook.Filter(rows, m_filter, &cancel), VOR_E_CANCELLED);
  EXPECT_TRUE(rows.empty());
}

TEST_F(PhonebookTest, RowsOfAnItemComeInRowOrderAndStandTogether) {
  // The parts go in as 0x0207, 0x0102, 0x0103, 0x0104, so the order of adding cannot pass for the
  // row order. The marked 0x0104 comes first, then the unmarked parts by the rank of their type,
  // with 0x0103 (rank 7) well before 0x0207 (rank 13).
  CPhonebookItem& first = Add(0, u"Anna");
  ASSERT_EQ(first.AddText(0x0207, u"anna@example.com"), 0u);
  Number(first, 0x0102, u"222");
  Number(first, 0x0103, u"333");
  CNumberPart* preferred = Number(first, 0x0104, u"444");
  preferred->SetDefaultMark(true);  // default-number mode 1: the mark decides
  CPhonebookItem& second = Add(1, u"Bert");
  Number(second, 0x0103, u"555");
  Add(2);  // empty: never shown

  std::vector<CRawItemPart*> rows;
  ASSERT_EQ(m_phonebook.Filter(rows, m_filter, nullptr), 0u);
  // Each row is paired with its owner's label, so one comparison checks the order within an item
  // and that the rows of two items do not mix.
  std::vector<std::pair<std::u16string, WORD>> view;
  for (const CRawItemPart* row : rows) {
    view.emplace_back(row->GetOwner()->GetLabel(), row->GetType());
  }
  EXPECT_EQ(view, (std::vector<std::pair<std::u16string, WORD>>{
                      {u"Anna", 0x0104}, {u"Anna", 0x0103}, {u"Anna", 0x0102}, {u"Anna", 0x0207}, {u"Bert", 0x0103}}));
}

TEST_F(PhonebookTest, RowOrderTable) {
  CPhonebookItem item(0);
  CNumberPart* mobile = Number(item, 0x0103, u"1");
  CNumberPart* home = Number(item, 0x0102, u"2");
  ASSERT_EQ(item.AddText(0x0207, u"a@b.c"), 0u);
  // AddText returns an error code and not the part, so the e-mail is fetched by position: it is
  // the third part added, hence 2.
  const CRawItemPart* email = item.GetPart(2);
  EXPECT_TRUE(RowComesBefore(*mobile, *home));
  EXPECT_TRUE(RowComesBefore(*home, *email));
  EXPECT_FALSE(RowComesBefore(*email, *mobile));
  // The mark weighs more than the type: home came after mobile above and comes before it now.
  home->SetDefaultMark(true);
  EXPECT_TRUE(RowComesBefore(*home, *mobile));

  struct Case {
    WORD type;
    BYTE rank;
  };
  // Ranks are not unique: 0x0101 and 0x0133 share 12, and 0x0401 and 0xFF02 share 31, so rank
  // alone does not order such parts.
  const Case ranks[] = {{0x0264, 0}, {0x0201, 2}, {0x0103, 7}, {0x0101, 12}, {0x0133, 12}, {0x0207, 13},
                        {0x0502, 16}, {0x0235, 29}, {0x0209, 30}, {0x0401, 31}, {0xFF02, 31}};
  for (const Case& c : ranks) {
    EXPECT_EQ(GetTypeRank(c.type), c.rank) << std::hex << c.type;
  }
}

TEST_F(PhonebookTest, SearchStatusAndTypeFilter) {
  Number(Add(0, u"Dvořák"), 0x0103, u"1");
  // This item gets no label, so the search for "*MULL*" can find it only by its last name.
  CPhonebookItem& named = Add(1);
  ASSERT_EQ(named.SetNameField(PBN_TYPE_LAST_NAME, u"Müller"), 0u);
  Number(named, 0x0103, u"2");
  // The label would match "*dvor*" as well. That the search returns only item 0 therefore shows
  // that the status is checked besides the text.
  CPhonebookItem& hidden = Add(2, u"Dvorakova");
  Number(hidden, 0x0103, u"3");
  hidden.AddFlags(0x10000000);  // a synchronization status that is not shown

  // Despite its name the lambda returns stream numbers, one for each row. Every item here has a
  // single number part, so a number stands once per shown item.
  auto labels = [&](const IPhonebookFilter& filter) {
    std::vector<CRawItemPart*> rows;
    EXPECT_EQ(m_phonebook.Filter(rows, filter, nullptr), 0u);
    std::vector<DWORD> numbers;
    for (const CRawItemPart* row : rows) {
      numbers.push_back(row->GetOwner()->GetStreamId());
    }
    return numbers;
  };
  // The pattern is lower case and has no accents, yet it must find "Dvořák": the search ignores
  // both. "*MULL*" against "Müller" checks the same with an upper-case pattern.
  m_filter.SetSearchText(u"*dvor*");
  EXPECT_EQ(labels(m_filter), std::vector<DWORD>{0});
  m_filter.SetSearchText(u"*MULL*");
  EXPECT_EQ(labels(m_filter), std::vector<DWORD>{1});
  m_filter.SetSearchText(u"");
  // The flag added to item 2 is now among the shown statuses, so it appears. The 0 in the list is
  // for items 0 and 1, which had no status flag added.
  m_filter.SetShownStatuses({0, 0x10000000});
  EXPECT_EQ(labels(m_filter), (std::vector<DWORD>{0, 1, 2}));
  // A type filter that rejects every part leaves the items out.
  m_filter.SetTypeTest([](WORD type) { return type == PBN_TYPE_EMAIL; });
  // An item whose parts are all rejected does not fall back to a row for its name, unlike an item
  // that has no parts to show in the first place.
  EXPECT_TRUE(labels(m_filter).empty());
}

TEST_F(PhonebookTest, ItemRowsForNamesTimesAndExtras) {
  // A name without parts shows by its item part.
  CPhonebookItem& bare = Add(0, u"Only a name");
  // A call-list entry: the time takes the row of its number.
  CPhonebookItem& call = Add(1, u"Caller");
  CNumberPart* number = Number(call, 0x0101, u"123");
  // The time part is tied to the number part, which is how the filter knows that the two share one
  // row.
  ASSERT_NE(call.AddTimestampPart(0x0301, number, 3600), nullptr);
  // Extras stay out; with nothing else the item still shows by name.
  CPhonebookItem& extra = Add(2, u"Linked");
  // A master id is stored as four raw bytes; on a little-endian machine these read as 1.
  const BYTE id[] = {1, 0, 0, 0};
  ASSERT_EQ(extra.AddBLOBPart(PBN_TYPE_EXTRA_MASTERID, id, 4), 0u);

  std::vector<CRawItemPart*> rows;
  ASSERT_EQ(m_phonebook.Filter(rows, m_filter, nullptr), 0u);
  // Three items give three rows, although the call entry has two parts: its number gets no row of
  // its own.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], bare.GetItemPart());
  EXPECT_EQ(rows[1]->GetType(), 0x0301);
  EXPECT_EQ(rows[2], extra.GetItemPart());
}

// --- labels

TEST_F(PhonebookTest, SameLabelsGetCountedSuffixes) {
  Add(0, u"Jan");
  Add(1, u"Jan");
  Add(2, u"jan");
  Add(3, u"Jan");
  Add(4);
  Add(5);
  CPhonebook::LabelMap labels;
  ASSERT_EQ(m_phonebook.UniqueLabels(labels), 0u);
  // Item 1 meets the label of item 0 and becomes "Jan #2". Item 2 differs in case, so it is no
  // duplicate and uses up no suffix. Item 3 is the next real duplicate and gets "#3", although it
  // is the fourth item.
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Jan", u"Jan #2", u"jan", u"Jan #3", u"", u""}));
  // A changed label must mark its item as modified.
  EXPECT_TRUE(m_phonebook.GetItem(1)->IsModified());
  EXPECT_TRUE(m_phonebook.GetItem(4)->IsEmpty());  // empty positions stay empty
}

TEST_F(PhonebookTest, SuffixSkipsALabelThatIsTaken) {
  // Item 1 is the first plain "Jan" and keeps its label. Item 2 would get "#2", but item 0 already
  // has that very label, so the count goes on to "#3".
  Add(0, u"Jan #2");
  Add(1, u"Jan");
  Add(2, u"Jan");
  CPhonebook::LabelMap labels;
  ASSERT_EQ(m_phonebook.UniqueLabels(labels), 0u);
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Jan #2", u"Jan", u"Jan #3"}));
}

// --- applying parameters

TEST_F(PhonebookTest, PartsThatDoNotFitMoveToTheNextEmptyItem) {
  CPhonebookItem& item = Add(0, u"Jan Novak");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Novak"), 0u);
  Number(item, 0x0103, u"111");
  Number(item, 0x0103, u"222");
  Number(item, 0x0103, u"333");
  Add(1, u"Other");
  Add(2);
  // The leading 1 leaves room for one number per entry. The same-labels bits matter too: without
  // them the entries split off below would be renamed "Jan Novak #2" and so on, and the label
  // checks would fail.
  const CPhonebookParameters parameters = With({{1, {{0x0103, 20}, {0x0202, 30}}}}, PBPARAM_SAMELABELS_MASK);
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  // The comparison is exact: parts that found a place in another entry count as set aside, not as
  // dropped.
  EXPECT_EQ(flags, APPLY_SET_ASIDE);
  // One number per entry: the second goes to stream 2 (1 is taken), the third to a new 3.
  ASSERT_EQ(m_phonebook.GetStreamCount(), 4u);
  // Every entry of the split must stand on its own, so label and last name are carried along with
  // the moved number, and the index follows the stream number.
  for (DWORD number : {0u, 2u, 3u}) {
    const CPhonebookItem* entry = m_phonebook.GetItem(number);
    ASSERT_EQ(entry->GetPartCount(), 1u) << number;
    EXPECT_EQ(entry->GetLabel(), u"Jan Novak");
    EXPECT_EQ(entry->GetNameField(PBN_TYPE_LAST_NAME), u"Novak");
    EXPECT_EQ(entry->GetIndex(), number + 1);
  }
  EXPECT_EQ(m_phonebook.GetItem(2)->GetPart(0)->GetValue(), u"222");
  EXPECT_EQ(m_phonebook.GetItem(3)->GetPart(0)->GetValue(), u"333");
  // A part that moves to another entry counts as modified although its value is unchanged.
  EXPECT_TRUE(m_phonebook.GetItem(3)->GetPart(0)->IsModified());
  EXPECT_EQ(m_phonebook.GetItem(1)->GetLabel(), u"Other");
}

TEST_F(PhonebookTest, PartsThatFitNowhereAreDroppedAndTheOverflowCleared) {
  // The section holds two numbers per entry but the mapping was made for one: the table says
  // "mobile", and no entry has room for a second mobile.
  CPhonebookItem& item = Add(0, u"Jan");
  Number(item, 0x0103, u"111");
  Number(item, 0x0103, u"222");
  Add(1);
  const CPhonebookParameters parameters = With({{1, {{0x0103, 20}}}}, PBPARAM_SAMELABELS_MASK);
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  // The second number moves on once; the overflow item can hold it (its own first mobile).
  EXPECT_EQ(m_phonebook.GetItem(1)->GetPartCount(), 1u);
  EXPECT_EQ(flags, APPLY_SET_ASIDE);

  // A table that sends numbers to a type with no room anywhere: every overflow makes no
  // progress, so the chain ends, the overflow entry is cleared and the drop reported.
  CPhonebook phonebook;
  // This book has no empty item, so the overflow has to make stream 1 itself.
  std::unique_ptr<CClassStream> stream = phonebook.CreateStreamObject(0);
  auto* only = static_cast<CPhonebookItem*>(stream.get());
  only->SetLabel(u"Jan");
  Number(*only, 0x0103, u"111");
  Number(*only, 0x0103, u"222");
  ASSERT_EQ(phonebook.AddStream(stream), 0u);
  // The 0 leaves no room for a number in any entry, so even the first mobile of a fresh entry
  // cannot stay.
  const CPhonebookParameters full = With({{0, {{0x0103, 20}}}}, PBPARAM_SAMELABELS_MASK);
  flags = 0;
  ASSERT_EQ(phonebook.ApplyParameters(full, CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  // Both flags are set: the parts are first set aside for another entry and then dropped because
  // that entry cannot hold them either.
  EXPECT_EQ(flags, APPLY_SET_ASIDE | APPLY_DROPPED);
  EXPECT_EQ(phonebook.GetItem(0)->GetPartCount(), 0u);
  // The overflow entry is emptied but not taken out again, so the book ends with one stream more
  // than it began with.
  ASSERT_NE(phonebook.GetItem(1), nullptr);
  EXPECT_TRUE(phonebook.GetItem(1)->IsEmpty());
}

TEST_F(PhonebookTest, TooManyItemsAreCompactedAndTrimmed) {
  for (DWORD number = 0; number < 12; ++number) {
    CPhonebookItem& item = Add(number);
    // Only 1, 4, 10 and 11 get data. The last two lie beyond the limit of ten, so simply cutting
    // off the end would lose them; the items must be moved together first.
    if (number == 1 || number == 4 || number == 10 || number == 11) {
      item.SetLabel(u"Entry " + std::u16string(1, static_cast<char16_t>(u'A' + number)));
    }
  }
  CPhonebookParameters parameters = With({}, PBPARAM_SAMELABELS_MASK);
  // The second argument is the number of entries the class can hold, here two fewer than the book
  // has.
  CStreamCounter counter(CAPABILITY_PHONEBOOK, 10);
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, counter, flags, false), 0u);
  EXPECT_EQ(m_phonebook.GetStreamCount(), 10u);
  // The four entries moved to the front, in their order; nothing with data was removed.
  const std::vector<std::u16string> labels = Labels();
  // 'A' plus the old stream number gives the letter, so B, E, K and L are the old items 1, 4, 10
  // and 11. The fifth, empty label shows that nothing follows them directly.
  EXPECT_EQ(std::vector<std::u16string>(labels.begin(), labels.begin() + 5),
            (std::vector<std::u16string>{u"Entry B", u"Entry E", u"Entry K", u"Entry L", u""}));
  // Moved items take the number and index of their new position: "Entry K" goes from stream 10 to
  // stream 2 and gets index 3.
  for (DWORD number = 0; number < 10; ++number) {
    EXPECT_EQ(m_phonebook.GetItem(number)->GetStreamId(), number);
    EXPECT_EQ(m_phonebook.GetItem(number)->GetIndex(), number + 1);
  }
  // Cutting off empty items is not reported; the flag is for items with data.
  EXPECT_EQ(flags & APPLY_REMOVED, 0u);
  EXPECT_TRUE(m_log.Contains("Phonebook contains more data items is allowed by the parameters object"));
}

TEST_F(PhonebookTest, TrimmingFullItemsReportsTheRemoval) {
  for (DWORD number = 0; number < 12; ++number) {
    // All twelve items carry a label, so moving them together frees nothing and two must go.
    Add(number, u"Full " + std::u16string(1, static_cast<char16_t>(u'a' + number)));
  }
  CPhonebookParameters parameters = With({}, PBPARAM_SAMELABELS_MASK);
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, CStreamCounter(CAPABILITY_PHONEBOOK, 10), flags, false), 0u);
  EXPECT_EQ(m_phonebook.GetStreamCount(), 10u);
  EXPECT_NE(flags & APPLY_REMOVED, 0u);
  // A class that can grow keeps them all.
  CPhonebook growing;
  for (DWORD number = 0; number < 12; ++number) {
    std::unique_ptr<CClassStream> stream = growing.CreateStreamObject(number);
    static_cast<CPhonebookItem*>(stream.get())->SetLabel(u"x");
    ASSERT_EQ(growing.AddStream(stream), 0u);
  }
  flags = 0;
  // The limit of ten is passed here as well; only the growable bit makes the difference.
  ASSERT_EQ(growing.ApplyParameters(With({}, PBPARAM_SAMELABELS_MASK | CLASSPARAM_GROWABLE),
                                    CStreamCounter(CAPABILITY_PHONEBOOK, 10), flags, false),
            0u);
  EXPECT_EQ(growing.GetStreamCount(), 12u);
}

TEST_F(PhonebookTest, KnownCountFillsThePhonebookUp) {
  Add(0, u"One");
  CPhonebookParameters parameters = With({}, PBPARAM_SAMELABELS_MASK);
  // Indexes then count from 5: stream 0 gets 5, replacing the 1 that Add had set, and stream 2
  // gets 7. Streams 1 and 2 do not exist yet and are made to reach the count of three.
  parameters.SetItemBase(5);
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, CStreamCounter(CAPABILITY_PHONEBOOK, 3), flags, false), 0u);
  ASSERT_EQ(m_phonebook.GetStreamCount(), 3u);
  EXPECT_EQ(m_phonebook.GetItem(0)->GetIndex(), 5u);
  EXPECT_EQ(m_phonebook.GetItem(2)->GetIndex(), 7u);
  EXPECT_TRUE(m_phonebook.GetItem(2)->IsEmpty());
}

TEST_F(PhonebookTest, EntriesBeyondTheLastPositionAreReported) {
  Add(0, u"Inside");
  Add(5, u"Outside");
  CPhonebookParameters parameters = With({}, PBPARAM_SAMELABELS_MASK);
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  EXPECT_EQ(flags, 0u);  // no count known: no position is known to be outside
  // The count goes into the counter of the parameters themselves, while the one passed to the call
  // still has none. With three positions, 0 to 2 are inside and stream 5 is not. Only two streams
  // exist, so it is the number that decides and not how many there are.
  parameters.GetStreamCounter().SetCount(3);
  flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(parameters, CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  EXPECT_EQ(flags, APPLY_OUTSIDE);
}

TEST_F(PhonebookTest, HintsAreDroppedUnlessKept) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    // Each round needs a book of its own, since the round without keeping removes the hint.
    CPhonebook phonebook;
    std::unique_ptr<CClassStream> stream = phonebook.CreateStreamObject(0);
    auto* item = static_cast<CPhonebookItem*>(stream.get());
    item->SetLabel(u"Hinted");
    const BYTE hint[] = {1, 2, 3};
    ASSERT_EQ(item->AddBLOBPart(PBN_TYPE_HINT_RINGTONE, hint, 3), 0u);
    ASSERT_EQ(phonebook.AddStream(stream), 0u);
    DWORD flags = 0;
    ASSERT_EQ(phonebook.ApplyParameters(With({{1, {{0xFF03, 0}, {0x0101, 20}}}}, PBPARAM_SAMELABELS_MASK),
                                        CStreamCounter(CAPABILITY_PHONEBOOK), flags, keep),
              0u);
    // Only the part goes, not the item. Without keeping, the loss is reported as a drop; with it
    // the flags stay zero.
    EXPECT_EQ(phonebook.GetItem(0)->GetPartCount(), keep ? 1u : 0u);
    EXPECT_EQ(flags, keep ? 0u : APPLY_DROPPED);
  }
}

TEST_F(PhonebookTest, LabelsMadeUniqueWhenTheClassWantsNoTwoAlike) {
  Add(0, u"Jan");
  Add(1, u"Jan");
  DWORD flags = 0;
  ASSERT_EQ(m_phonebook.ApplyParameters(With({}, 0), CStreamCounter(CAPABILITY_PHONEBOOK), flags, false), 0u);
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Jan", u"Jan #2"}));
  // Same-labels mode 1 allows them.
  CPhonebook other;
  for (DWORD number : {0u, 1u}) {
    std::unique_ptr<CClassStream> stream = other.CreateStreamObject(number);
    static_cast<CPhonebookItem*>(stream.get())->SetLabel(u"Jan");
    ASSERT_EQ(other.AddStream(stream), 0u);
  }
  // Mode 1 is shifted into its bit field in the class parameters; a zero in that field is what
  // asked for unique labels above.
  ASSERT_EQ(other.ApplyParameters(With({}, 1u << PBPARAM_SAMELABELS_SHIFT), CStreamCounter(CAPABILITY_PHONEBOOK),
                                  flags, false),
            0u);
  EXPECT_EQ(other.GetItem(1)->GetLabel(), u"Jan");
}

// --- merging and empty items

TEST_F(PhonebookTest, MergeFillsEmptyItemsAndKeepsTheirIndexes) {
  Add(0, u"Here");
  CPhonebookItem& free1 = Add(1);
  // An index that does not follow from the stream number (it would be 2) shows that the merge
  // fills the item but leaves its index alone.
  free1.SetIndex(40);
  Add(2);
  CPhonebook source;
  for (const char16_t* label : {u"First", u"", u"Second"}) {
    // The current count is the next free number, so the source streams are 0, 1 and 2.
    std::unique_ptr<CClassStream> stream = source.CreateStreamObject(static_cast<DWORD>(source.GetStreamCount()));
    static_cast<CPhonebookItem*>(stream.get())->SetLabel(label);
    ASSERT_EQ(source.AddStream(stream), 0u);
  }
  ASSERT_EQ(m_phonebook.MergeFrom(source, false), 0u);
  // Only two of the three source entries arrive, and they fill the empty items 1 and 2 in order.
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Here", u"First", u"Second"}));
  EXPECT_EQ(m_phonebook.GetItem(1)->GetIndex(), 40u);
  EXPECT_TRUE(m_phonebook.GetItem(2)->IsModified());

  // Full now: without grow the merge stops, with grow it adds.
  m_log.Clear();
  EXPECT_EQ(m_phonebook.MergeFrom(source, false), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(m_log.Contains("Phonebook is full"));
  ASSERT_EQ(m_phonebook.MergeFrom(source, true), 0u);
  // The refused merge added nothing: three entries and two new ones make five. The source can be
  // merged again because its entries are not used up.
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Here", u"First", u"Second", u"First", u"Second"}));
  EXPECT_EQ(m_phonebook.GetItem(4)->GetIndex(), 5u);
}

TEST_F(PhonebookTest, FindAndGetEmptyItems) {
  Add(0);
  Add(1, u"Busy");
  Add(2);
  Add(4);  // after a gap: not part of the run from 0
  EXPECT_EQ(m_phonebook.FindEmptyItem(0), m_phonebook.GetItem(0));
  EXPECT_EQ(m_phonebook.FindEmptyItem(1), m_phonebook.GetItem(2));
  // From 3 the run is empty (no stream 3); the numbers below it are searched next.
  EXPECT_EQ(m_phonebook.FindEmptyItem(3), m_phonebook.GetItem(0));
  EXPECT_EQ(m_phonebook.FindEmptyItem(4), m_phonebook.GetItem(4));

  m_phonebook.GetItem(0)->SetLabel(u"a");
  m_phonebook.GetItem(2)->SetLabel(u"b");
  // Stream 4 is still empty but is not found: the run from 0 ends at the missing 3, and there are
  // no numbers below 0 to turn to.
  EXPECT_EQ(m_phonebook.FindEmptyItem(0), nullptr);
  // Unlike FindEmptyItem, this call makes an item when it finds none, so null would mean a failure
  // here.
  CPhonebookItem* made = m_phonebook.GetEmptyItem(0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetStreamId(), 3u);  // the smallest number not in use
  EXPECT_EQ(made->GetIndex(), 4u);
  EXPECT_EQ(m_phonebook.GetItem(3), made);
}

TEST_F(PhonebookTest, IndexBase) {
  Add(0, u"a");
  Add(3, u"b").SetModified(false);
  // Both marks are cleared first, so a mark seen later comes from SetIndexBase.
  m_phonebook.GetItem(0)->SetModified(false);
  m_phonebook.SetIndexBase(1);  // 0 -> 1 is unchanged, 3 -> 4 too
  EXPECT_FALSE(m_phonebook.GetItem(3)->IsModified());
  // Stream 3 goes from index 4 to 3 and is marked. Its stream number stays, so GetItem(3) still
  // finds it.
  m_phonebook.SetIndexBase(0);
  EXPECT_EQ(m_phonebook.GetItem(3)->GetIndex(), 3u);
  EXPECT_TRUE(m_phonebook.GetItem(3)->IsModified());
}

TEST_F(PhonebookTest, MasterIdsFormRings) {
  // Items 0 and 2 share the id 7 and so form a ring of two, while item 1 is alone with 3.
  const DWORD ids[] = {7, 3, 7};
  for (DWORD number = 0; number < 3; ++number) {
    CPhonebookItem& item = Add(number, u"x");
    BYTE data[4];
    std::memcpy(data, &ids[number], 4);
    ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_EXTRA_MASTERID, data, 4), 0u);
  }
  Add(3, u"no id");
  // The rings are built from the master-id parts once reading is complete, so the index is looked
  // at only after this call.
  m_phonebook.OnReadComplete();
  const CMasterIdIndex& index = m_phonebook.GetMasterIdIndex();
  EXPECT_EQ(index.GetHighestId(), 7u);
  struct Expected {
    // Next and previous are stream numbers, not master ids. In a ring of two both name the other
    // item; an item alone in its ring names itself.
    DWORD number, masterId, next, previous;
  };
  const Expected expected[] = {{0, 7, 2, 2}, {1, 3, 1, 1}, {2, 7, 0, 0}};
  for (const Expected& e : expected) {
    const CMasterIdIndex::Entry* entry = index.Find(e.number);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->masterId, e.masterId) << e.number;
    EXPECT_EQ(entry->next, e.next) << e.number;
    EXPECT_EQ(entry->previous, e.previous) << e.number;
  }
  const CMasterIdIndex::Entry* none = index.Find(3);
  // Both forms are accepted for an item without an id: no entry at all, or an entry that holds the
  // reserved value.
  EXPECT_TRUE(none == nullptr || none->masterId == kNoMasterId);

  ASSERT_EQ(m_phonebook.FreeContent(), 0u);
  // The index must go with the streams, or its entries would name items that no longer exist.
  EXPECT_EQ(m_phonebook.GetMasterIdIndex().GetSize(), 0u);
}

TEST(MasterIdIndexTest, RingOfThreeIsOrdered) {
  CMasterIdIndex index;
  for (DWORD number : {1u, 4u, 6u}) {
    ASSERT_EQ(index.Set(number, 9), 0u);
  }
  // Set only records the id; next and previous are valid after Link. The ring runs upwards through
  // 1, 4 and 6 and then closes back to 1.
  ASSERT_EQ(index.Link(), 0u);
  EXPECT_EQ(index.Find(1)->next, 4u);
  EXPECT_EQ(index.Find(4)->next, 6u);
  EXPECT_EQ(index.Find(6)->next, 1u);
  EXPECT_EQ(index.Find(1)->previous, 6u);
  EXPECT_EQ(index.Find(6)->previous, 4u);
  // 0x10000 is the first stream number that does not fit in 16 bits, and it is refused.
  EXPECT_EQ(index.Set(0x10000, 1), ERROR_INVALID_PARAMETER);
}

}  // namespace
