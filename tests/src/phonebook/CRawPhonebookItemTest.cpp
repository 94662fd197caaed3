// Item operations: name fields, the part factory, display name, content state, moving parts
// between items and copies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"

namespace {

using namespace items_test;

TEST(CRawPhonebookItemTest, NewItem) {
  // The constructor takes the stream's id, not the entry's index, which stays at kNoItemIndex
  // until it is set.
  CPhonebookItem item(42);
  EXPECT_EQ(item.GetStreamId(), 42u);
  EXPECT_EQ(item.GetIndex(), kNoItemIndex);
  EXPECT_EQ(item.GetDefaultNumberMode(), 1u);
  EXPECT_TRUE(item.IsEmpty());
  EXPECT_FALSE(item.IsModified());
  EXPECT_EQ(item.GetContext(), nullptr);
  EXPECT_EQ(item.GetItemPart()->GetType(), PBN_TYPE_EMPTY);
  EXPECT_EQ(item.GetItemPart()->GetOwner(), &item);
}

// Lists filter one phonebook from more than one thread (a refresh task and the window's own
// re-sort), both through const items: an entry's row part, made on first use, must come out
// the same for both, or one list keeps a row that the other's part replaced and freed.
TEST(CRawPhonebookItemTest, TheItemPartIsOneForEveryThreadAskingAtOnce) {
  // Two threads walk the same fresh items side by side; a collision needs both on one item
  // at once, so there are many items and several rounds.
  constexpr std::size_t kItems = 20000;
  constexpr int kRounds = 10;
  std::size_t differing = 0;
  for (int round = 0; round < kRounds && differing == 0; ++round) {
    // Made anew in every round: once an item has its row part, asking again no longer exercises
    // the first use. The loop stops after the first round that finds a difference.
    std::vector<CPhonebookItem> items(kItems);
    // Each thread writes to a vector of its own, so the items are the only data they contend for.
    std::vector<const CRawItemPart*> seen[2] = {std::vector<const CRawItemPart*>(kItems),
                                                std::vector<const CRawItemPart*>(kItems)};
    std::atomic<int> ready{0};
    auto ask = [&](int side) {
      // A start gate: each side reports in and spins until both have. Without it the thread on
      // this side could be far along before the other had started, and the two would seldom meet
      // on one item.
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      for (std::size_t i = 0; i < kItems; ++i) {
        // The items are not const here, so as_const is needed to go through the const access that
        // the lists use.
        seen[side][i] = std::as_const(items[i]).GetItemPart();
      }
    };
    std::thread other(ask, 1);
    ask(0);
    // The join must come before the results are compared: it ends the other thread's writes and
    // makes them visible here.
    other.join();
    for (std::size_t i = 0; i < kItems; ++i) {
      // The conditional applies to the whole "or" expression, so an item adds at most 1. The third
      // request catches the case where both threads saw the same part but the item holds another
      // one by now.
      differing += seen[0][i] != seen[1][i] || seen[0][i] != items[i].GetItemPart() ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST(CRawPhonebookItemTest, NameFields) {
  CPhonebookItem item;
  // A type that is no name field is refused before anything changes, so the item stays unmodified.
  EXPECT_EQ(item.SetNameField(PBN_TYPE_COMPANY, u"x"), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(item.IsModified());

  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Lee"), 0u);
  EXPECT_TRUE(item.IsModified());
  EXPECT_EQ(item.GetNameField(PBN_TYPE_LAST_NAME), u"Lee");
  EXPECT_EQ(item.GetNameField(PBN_TYPE_FIRST_NAME), u"");

  item.SetModified(false);
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Lee"), 0u);
  EXPECT_FALSE(item.IsModified()) << "equal text changes nothing";
  ASSERT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u""), 0u);
  EXPECT_FALSE(item.IsModified()) << "removing a missing field changes nothing";

  ASSERT_EQ(item.AddText(PBN_TYPE_NAME_PREFIX, u"Dr"), 0u);
  EXPECT_EQ(item.GetPartCount(), 0u) << "a name type adds no part";
  // Setting an empty text removes the field. GetNameFields then lists the prefix alone, with no
  // blank entry for the last name.
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u""), 0u);
  EXPECT_TRUE(item.IsModified());
  ASSERT_EQ(item.GetNameFields().size(), 1u);
  EXPECT_EQ(item.GetNameFields()[0].first, PBN_TYPE_NAME_PREFIX);

  // The rarer fields (middle name, prefix, suffix) have their slots apart, made when first set.
  item.SetModified(false);
  ASSERT_EQ(item.SetNameField(PBN_TYPE_NAME_SUFFIX, u""), 0u);
  EXPECT_FALSE(item.IsModified()) << "removing a rarer field never set changes nothing";
  CPhonebookItem copy;
  ASSERT_EQ(copy.CopyFrom(item, false), 0u);
  EXPECT_EQ(copy.GetNameField(PBN_TYPE_NAME_PREFIX), u"Dr");
  EXPECT_EQ(copy.GetNameField(PBN_TYPE_MIDDLE_NAME), u"");
  // The prefix is the copy's last content. Once it is gone the item must count as empty again and
  // promise 4 bytes, the index alone, even though a slot had been made for it.
  ASSERT_EQ(copy.SetNameField(PBN_TYPE_NAME_PREFIX, u""), 0u);
  EXPECT_TRUE(copy.IsEmpty()) << "rarer slots left empty hold nothing";
  EXPECT_EQ(copy.GetStreamSize(), 4u);

  // Walks the whole 0x02xx range, so a type wrongly taken for a name is found as well as one that
  // is missed. Such a mistake would send a part's text into a name field, since AddText treats
  // name types that way.
  for (WORD type = 0x0200; type < 0x0300; ++type) {
    const bool name = type == 0x0201 || type == 0x0202 || type == 0x0214 || type == 0x0215 || type == 0x0216;
    EXPECT_EQ(CRawPhonebookItem::IsNameType(type), name) << type;
  }
}

TEST(CRawPhonebookItemTest, NumbersAreNormalisedWhenAdded) {
  // Digits, a leading plus, star and hash are kept, and P and W are stored in lower case. Spaces,
  // punctuation and other letters are dropped, so "(0)1.2/3 ext" leaves "0123". A text with
  // nothing to keep still gives a part, with empty text.
  struct Case {
    std::u16string input;
    std::u16string stored;
  } cases[] = {
      {u"+420 777-123 456", u"+420777123456"},
      {u"*#06#", u"*#06#"},
      {u"123P456W7", u"123p456w7"},
      {u"(0)1.2/3 ext", u"0123"},
      {u"\u0661\u0662", u""},  // only ASCII digits dial
  };
  for (const Case& c : cases) {
    CPhonebookItem item;
    EXPECT_EQ(item.AddNumberPart(PBN_TYPE_NUMBER, c.input, 0x81)->GetText(), c.stored);
  }
}

TEST(CRawPhonebookItemTest, DisplayName) {
  // Each row drops the source that won in the row before, which fixes the order: label, then
  // "last, first" or whichever of the two names is set, then company, then nothing.
  struct Case {
    const char* name;
    std::u16string label, first, last, company;
    std::u16string shown;
  } cases[] = {
      {"label first", u"Label", u"Ann", u"Lee", u"Co", u"Label"},
      {"last, first", u"", u"Ann", u"Lee", u"Co", u"Lee, Ann"},
      {"last alone", u"", u"", u"Lee", u"Co", u"Lee"},
      {"first alone", u"", u"Ann", u"", u"Co", u"Ann"},
      {"company", u"", u"", u"", u"Co", u"Co"},
      {"nothing", u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    CPhonebookItem item;
    item.SetLabel(c.label);
    ASSERT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, c.first), 0u);
    ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, c.last), 0u);
    // The note is there in every case and stands before the companies, so a search that took the
    // first text part of whatever type would show "note". The last case expects an empty name in
    // spite of it.
    ASSERT_EQ(item.AddText(PBN_TYPE_NOTE, u"note"), 0u);
    if (!c.company.empty()) {
      ASSERT_EQ(item.AddText(PBN_TYPE_COMPANY, c.company), 0u);
      // With two companies the first one added is the one shown.
      ASSERT_EQ(item.AddText(PBN_TYPE_COMPANY, u"second company"), 0u);
    }
    EXPECT_EQ(item.GetDisplayName(), c.shown) << c.name;
  }
}

TEST(CRawPhonebookItemTest, ContentStateAndFreeContent) {
  CPhonebookItem item;
  item.SetIndex(4);
  item.SetDefaultNumberMode(0);
  ASSERT_EQ(item.SetSyncId(Bytes{1, 2}.data(), 2), 0u);
  EXPECT_TRUE(item.IsEmpty()) << "an identifier alone is no content";
  ASSERT_NE(item.AddFileTimePart(PBN_TYPE_BIRTHDATE, 1), nullptr);
  EXPECT_FALSE(item.IsEmpty());

  item.SetModified(false);
  EXPECT_FALSE(item.IsModified());
  // The item itself was just set clean, so the answer has to come from asking its parts. Clearing
  // works the other way: the item's SetModified passes the value down to them.
  item.GetPart(0)->SetModified(true);
  EXPECT_TRUE(item.IsModified()) << "a modified part makes the item modified";
  item.SetModified(false);
  EXPECT_FALSE(item.GetPart(0)->IsModified()) << "SetModified reaches every part";

  item.SetLabel(u"L");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"F"), 0u);
  item.SetExtraFlag(true);
  // FreeContent drops the label, names, parts and extra flag but leaves the index, mode and
  // identifier, so the emptied item still stands for the same entry.
  EXPECT_EQ(item.FreeContent(), 0u);
  EXPECT_TRUE(item.IsEmpty());
  EXPECT_FALSE(item.GetExtraFlag());
  EXPECT_EQ(item.GetIndex(), 4u) << "kept";
  EXPECT_EQ(item.GetDefaultNumberMode(), 0u) << "kept";
  EXPECT_EQ(item.GetSyncId(), (Bytes{1, 2})) << "kept";
}

TEST(CRawPhonebookItemTest, BlobOfTheIdentifierTypeReplacesTheIdentifier) {
  CPhonebookItem item;
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_SYNCUNIQUEID, Bytes{1}.data(), 1), 0u);
  // The second call replaces the first: the result is {2, 3}, not {1, 2, 3}.
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_SYNCUNIQUEID, Bytes{2, 3}.data(), 2), 0u);
  EXPECT_EQ(item.GetSyncId(), (Bytes{2, 3}));
  EXPECT_EQ(item.GetPartCount(), 0u);
  EXPECT_EQ(item.FindPart(PBN_TYPE_SYNCUNIQUEID), nullptr);
}

// A timestamp never points into another item: moving its number away, or moving the
// timestamp itself, unbinds it.
TEST(CRawPhonebookItemTest, MovingPartsKeepsTimestampsInsideTheirItem) {
  CPhonebookItem source;
  CPhonebookItem target;
  CNumberPart* number = source.AddNumberPart(PBN_TYPE_NUMBER, u"1", 0x81);
  CTimestampPart* first = source.AddTimestampPart(PBN_TYPE_DATE, number, 10);
  CTimestampPart* second = source.AddTimestampPart(PBN_TYPE_DATE, number, 20);

  // TakePart hands ownership to the caller without destroying the part, so the raw pointer stays
  // usable while it moves from one item to the other.
  std::unique_ptr<CRawItemPart> moved = source.TakePart(second);
  ASSERT_EQ(moved.get(), second);
  EXPECT_EQ(second->GetNumberPart(), number) << "still bound while nobody owns it elsewhere";
  // The binding is dropped on arrival in the other item, not on leaving the first. The target
  // takes ownership and returns the same pointer.
  ASSERT_EQ(target.AppendPart(std::move(moved)), second);
  EXPECT_EQ(second->GetOwner(), &target);
  EXPECT_EQ(second->GetNumberPart(), nullptr);

  // Taking a number is different: the timestamps left behind are unbound at once, since the item
  // can no longer vouch for the number's lifetime. Holding the number here keeps it alive for the
  // two checks that follow.
  std::unique_ptr<CRawItemPart> takenNumber = source.TakePart(number);
  ASSERT_EQ(takenNumber.get(), number);
  EXPECT_EQ(first->GetNumberPart(), nullptr);
  EXPECT_EQ(source.TakePart(number), nullptr) << "no longer one of the item's";

  // A timestamp made for a number of another item is created unbound.
  EXPECT_EQ(target.AddTimestampPart(PBN_TYPE_DATE, number, 1)->GetNumberPart(), nullptr);
}

TEST(CRawPhonebookItemTest, ReplaceAndRemoveParts) {
  CPhonebookItem item;
  ASSERT_EQ(item.AddText(PBN_TYPE_POSTAL, u";;Rome;;"), 0u);
  ASSERT_EQ(item.AddText(PBN_TYPE_NOTE, u"n"), 0u);
  CRawItemPart* postal = item.GetPart(0);

  // Built without an owner. ReplacePart has to set it on the address and also on the city that is
  // already inside it.
  auto address = std::make_unique<CAddressPart>(nullptr, PBN_TYPE_ADDRESS);
  ASSERT_EQ(address->AddPart(PBN_TYPE_CITY, u"Rome"), 0u);
  CAddressPart* placed = address.get();
  // The replaced part is handed back and kept in this variable, so the later calls with its
  // address use a live part that simply no longer belongs to the item.
  std::unique_ptr<CRawItemPart> old = item.ReplacePart(postal, std::move(address));
  EXPECT_EQ(old.get(), postal);
  EXPECT_EQ(item.GetPart(0), placed) << "in the place of the old part";
  EXPECT_EQ(placed->GetOwner(), &item);
  EXPECT_EQ(placed->FindPart(PBN_TYPE_CITY)->GetOwner(), &item) << "sub-parts follow";

  // The part to replace is not found, so nothing is returned and the new note is not added either:
  // the count stays at 2.
  EXPECT_EQ(item.ReplacePart(postal, std::make_unique<CTextPart>(nullptr, PBN_TYPE_NOTE)), nullptr);
  EXPECT_EQ(item.GetPartCount(), 2u);
  EXPECT_EQ(item.RemovePart(postal), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(item.RemovePart(item.GetPart(1)), 0u);
  EXPECT_EQ(item.GetPartCount(), 1u);
  EXPECT_EQ(item.FindPart(PBN_TYPE_ADDRESS), placed);
  EXPECT_EQ(item.FindPart(PBN_TYPE_NOTE), nullptr);
}

TEST(CRawPhonebookItemTest, DefaultPartsFollowTheMode) {
  CPhonebookItem item;
  ASSERT_EQ(item.AddText(PBN_TYPE_EMAIL, u"e"), 0u);
  CNumberPart* first = item.AddNumberPart(PBN_TYPE_NUMBER, u"1", 0x81);
  CNumberPart* second = item.AddNumberPart(PBN_TYPE_MOBILE, u"2", 0x81);
  // Mark and order disagree on purpose: the second number carries the mark while the first comes
  // earlier. Mode 1 follows the mark and mode 0 takes the first number.
  second->SetDefaultMark(true);
  item.GetPart(0)->SetDefaultMark(true);

  EXPECT_EQ(item.GetDefaultNumber(), second);
  EXPECT_TRUE(item.IsDefaultPart(*item.GetPart(0))) << "a marked text is a default part";
  EXPECT_FALSE(item.IsDefaultPart(*first));
  // In mode 0 marks have no say, so the marked text and the marked second number both stop being
  // default parts though their marks are still set.
  item.SetDefaultNumberMode(0);
  EXPECT_EQ(item.GetDefaultNumber(), first);
  EXPECT_FALSE(item.IsDefaultPart(*second));
  EXPECT_FALSE(item.IsDefaultPart(*item.GetPart(0)));

  // A text part retyped into the number format is no number part to hand out.
  CPhonebookItem odd;
  ASSERT_EQ(odd.AddText(PBN_TYPE_NOTE, u"x"), 0u);
  // SetType changes the format the part reports but not the C++ class of the object. Handing it
  // out as a CNumberPart on the strength of the type alone would be an invalid cast, so the
  // expected answer is null.
  odd.GetPart(0)->SetType(PBN_TYPE_NUMBER);
  odd.SetDefaultNumberMode(0);
  EXPECT_EQ(odd.GetDefaultNumber(), nullptr);
}

TEST(CRawPhonebookItemTest, CopyFromCopiesEveryKindWithIdentities) {
  CPhonebookItem source(3);
  ASSERT_EQ(DecodeInto(source, LoadItemFixture("item_all_formats.hex")).result, 0u);
  source.AddFlags(STREAM_FLAG_UNKNOWN);
  // One part is modified and the linked picture is set clean, so the loop below can tell whether
  // each part's flag is copied or one value is given to all.
  source.GetPart(2)->SetModified(true);  // the e-mail
  CPicturePart* linked = source.AddPicturePart(PBN_TYPE_ITEMPICTURE);
  linked->SetFileName(u"l.png", true);
  linked->SetModified(false);

  CPhonebookItem copy(9);
  // Content that must be gone after copying. If CopyFrom added to it, the part counts would differ
  // and every position would be off by one.
  ASSERT_NE(copy.AddNumberPart(PBN_TYPE_NUMBER, u"old", 0x81), nullptr);
  EXPECT_EQ(copy.CopyFrom(source, false), 0u);
  EXPECT_EQ(copy.GetStreamId(), 9u) << "the stream stays the copy's own";
  EXPECT_EQ(copy.GetFlags() & STREAM_FLAG_UNKNOWN, STREAM_FLAG_UNKNOWN);
  EXPECT_TRUE(copy.IsModified());
  EXPECT_TRUE(copy.GetSyncId().empty());
  EXPECT_FALSE(copy.GetExtraFlag()) << "the extra flag belongs to the stream, not the entry";

  ASSERT_EQ(copy.GetPartCount(), source.GetPartCount());
  for (std::size_t i = 0; i < source.GetPartCount(); ++i) {
    const CRawItemPart* from = source.GetPart(i);
    const CRawItemPart* to = copy.GetPart(i);
    EXPECT_EQ(to->GetOrigin(), from) << i;
    EXPECT_EQ(to->GetOwner(), &copy) << i;
    if (from->GetFormat() == PBN_FORMAT_DATETIME) {
      EXPECT_NE(to->GetUniqueId(), from->GetUniqueId()) << "timestamps keep their own identity";
      // The copied timestamp has to point at the copy's own number. Pointing at the source's would
      // leave it dangling once the source is destroyed.
      EXPECT_EQ(static_cast<const CTimestampPart*>(to)->GetNumberPart(), copy.GetPart(0));
      continue;
    }
    EXPECT_EQ(to->GetUniqueId(), from->GetUniqueId()) << i;
    EXPECT_EQ(to->IsModified(), from->IsModified()) << i;
  }

  // The same content, except that the copied linked picture owns its file name.
  auto* copiedLink = dynamic_cast<CPicturePart*>(copy.GetPart(copy.GetPartCount() - 1));
  ASSERT_NE(copiedLink, nullptr);
  EXPECT_FALSE(copiedLink->IsLinked());
  // From here to the comparison the known differences are levelled out: the link, the extra flag
  // and the identifier are set on the copy, and the source loses its default marks, which a copy
  // does not take over.
  copiedLink->SetFileName(u"l.png", true);
  copy.SetExtraFlag(true);
  ASSERT_EQ(copy.SetSyncId(source.GetSyncId().data(), 3), 0u);
  for (std::size_t i = 0; i < source.GetPartCount(); ++i) {
    source.GetPart(i)->SetDefaultMark(false);
  }
  EXPECT_EQ(Describe(copy), Describe(source));

  CPhonebookItem withId;
  EXPECT_EQ(withId.CopyFrom(source, true), 0u);
  EXPECT_EQ(withId.GetSyncId(), source.GetSyncId());
  // The copy is set modified and the source clean with all its parts, so a flag left over from
  // before, or raised by the copying itself, would show.
  withId.SetModified(true);
  source.SetModified(false);
  EXPECT_EQ(withId.CopyFrom(source, true), 0u);
  EXPECT_FALSE(withId.IsModified()) << "the copy's own flag follows the source";
}

TEST(CRawPhonebookItemTest, CopyFromSkipsTimestampsWithoutNumberAndItemParts) {
  CPhonebookItem source;
  ASSERT_NE(source.AddTimestampPart(PBN_TYPE_DATE, nullptr, 5), nullptr);
  ASSERT_NE(source.AppendPart(std::make_unique<CRawItemPart>(nullptr, PBN_TYPE_EMPTY)), nullptr);
  // The audio part stands before the note on purpose: the copy reports the error but goes on, so
  // the note behind it still arrives.
  ASSERT_NE(source.AppendPart(std::make_unique<CRawItemPart>(nullptr, PBN_TYPE_WAVE_AUDIO)), nullptr);
  ASSERT_EQ(source.AddText(PBN_TYPE_NOTE, u"kept"), 0u);
  CPhonebookItem copy;
  // Three of the four parts are left out. The unbound timestamp and the row part are passed over,
  // and the audio part is the one that accounts for the error.
  EXPECT_EQ(copy.CopyFrom(source, false), ERROR_VOR_GENERIC) << "an audio part cannot be copied";
  EXPECT_EQ(Describe(copy), "idx=-1 label=\"\" names{} parts[0209 \"kept\"] sync= mode=1 extra=0");
}

TEST(CRawPhonebookItemTest, CopyFromItselfKeepsTheContent) {
  CPhonebookItem item;
  ASSERT_EQ(DecodeInto(item, LoadItemFixture("item_all_formats.hex")).result, 0u);
  const std::string before = Describe(item);
  // CopyFrom replaces what the target holds, so clearing first would destroy the source when both
  // are one item. The call must succeed and leave everything in place, including the identifier,
  // which is asked for here.
  EXPECT_EQ(item.CopyFrom(item, true), 0u);
  EXPECT_EQ(Describe(item), before);
}

}  // namespace
