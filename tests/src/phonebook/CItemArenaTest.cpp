// The shared block of a decoded item: how it is carved, and that what lies in it stays valid
// for as long as anything refers to it (parts handed to other items, copies, re-reads, an
// entry that lies in the block itself). The
// lifetime cases only show a fault reliably under the address sanitizer
// (-DVORSHELL_SANITIZE=ON), where a text read from a freed block stops the test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CItemArena.h"
#include "src/phonebook/CItemSlab.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace items_test;

TEST(CItemArenaTest, ObjectsFromTheFrontTextsFromTheBackUntilTheyMeet) {
  CItemArenaRef arena(CItemArena::Create(64));
  ASSERT_NE(arena.Get(), nullptr);
  void* first = arena.Get()->Allocate(20);  // takes 24: objects keep their alignment
  char16_t* text = arena.Get()->AllocateUnits(5);  // exactly 10 bytes, at the back
  ASSERT_NE(first, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % CItemArena::kAlignment, 0u);
  EXPECT_EQ(arena.Get()->GetFree(), 64u - 24u - 10u);
  // 30 bytes are left: a 32-byte object no longer fits, 15 units still do, and then nothing.
  EXPECT_EQ(arena.Get()->Allocate(32), nullptr);
  EXPECT_NE(arena.Get()->Allocate(24), nullptr);
  EXPECT_EQ(arena.Get()->AllocateUnits(4), nullptr);
  EXPECT_NE(arena.Get()->AllocateUnits(3), nullptr);
  EXPECT_EQ(arena.Get()->GetFree(), 0u);
  EXPECT_EQ(arena.Get()->Allocate(1), nullptr);
  EXPECT_EQ(arena.Get()->AllocateUnits(1), nullptr);
}

TEST(CItemArenaTest, SizesThatCannotBeCarvedAreRefused) {
  EXPECT_EQ(CItemArena::Create(0), nullptr);
  EXPECT_EQ(CItemArena::Create(~std::size_t{0}), nullptr);
  CItemArenaRef arena(CItemArena::Create(16));
  ASSERT_NE(arena.Get(), nullptr);
  EXPECT_EQ(arena.Get()->Allocate(~std::size_t{0}), nullptr);
  EXPECT_EQ(arena.Get()->AllocateUnits(~std::size_t{0} / 2), nullptr);
  EXPECT_EQ(arena.Get()->GetFree(), 16u);
}

// A decode counts the references of its own block with plain stores until it publishes the
// block. The count must come out the same either way (the last release frees the block once:
// the address sanitizer sees a leak or a second free), and publishing a block that is shared
// already must change nothing.
TEST(CItemArenaTest, APrivateBlockCountsLikeASharedOneUntilItIsPublished) {
  CItemArena* block = CItemArena::CreatePrivate(64);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->IsPrivate());
  block->AddRef();
  block->AddRef();
  block->Release();
  block->Publish();
  EXPECT_FALSE(block->IsPrivate());
  block->Publish();
  EXPECT_FALSE(block->IsPrivate());
  block->AddRef();
  block->Release();
  block->Release();
  block->Release();  // the last of the three: frees the block

  CItemArenaRef shared(CItemArena::Create(64));
  ASSERT_NE(shared.Get(), nullptr);
  EXPECT_FALSE(shared.Get()->IsPrivate());
  shared.Get()->Publish();
  EXPECT_FALSE(shared.Get()->IsPrivate());
  // Above 1 GiB a private block could count into its marker bit; none is made.
  EXPECT_EQ(CItemArena::CreatePrivate((std::size_t{1} << 30) + 1), nullptr);
}

// A count whose byte size wraps would otherwise get a few bytes, from the block or the heap,
// for an array too large to exist.
TEST(CItemArenaTest, TheListAllocatorRefusesACountTooLargeToHold) {
  CItemArenaRef arena(CItemArena::Create(64));
  ASSERT_NE(arena.Get(), nullptr);
  constexpr std::size_t kLargest = ~std::size_t{0} / sizeof(std::uint64_t);
  for (CItemArena* block : {static_cast<CItemArena*>(nullptr), arena.Get()}) {
    CItemArenaAllocator<std::uint64_t> allocator(block);
    for (const std::size_t count : {kLargest + 1, kLargest + 2, ~std::size_t{0}}) {
      SCOPED_TRACE(std::to_string(count) + (block != nullptr ? " with a block" : " on the heap"));
      EXPECT_THROW((void)allocator.allocate(count), std::bad_alloc);
    }
  }
  EXPECT_EQ(arena.Get()->GetFree(), 64u);
}

// A container that outlives its decode (an address's sub-part map) carves from the block only
// while the block is the decode's alone: once published, the block may be reached from other
// threads, and anything added then takes the heap.
TEST(CItemArenaTest, TheDecodeAllocatorCarvesOnlyWhileItsBlockIsPrivate) {
  CItemArena* block = CItemArena::CreatePrivate(256);
  ASSERT_NE(block, nullptr);
  CItemArenaRef held(block);
  CDecodeArenaAllocator<std::uint64_t> allocator(block);
  std::uint64_t* carved = allocator.allocate(4);
  EXPECT_TRUE(block->Holds(carved));
  block->Publish();
  const std::size_t free = block->GetFree();
  std::uint64_t* later = allocator.allocate(4);
  EXPECT_FALSE(block->Holds(later));
  EXPECT_EQ(block->GetFree(), free);
  // A rebound copy (what a map makes for its nodes) follows the same rule.
  CDecodeArenaAllocator<std::uint32_t> nodes(allocator);
  EXPECT_EQ(nodes.GetArena(), block);
  std::uint32_t* node = nodes.allocate(2);
  EXPECT_FALSE(block->Holds(node));
  nodes.deallocate(node, 2);
  allocator.deallocate(later, 4);
  allocator.deallocate(carved, 4);  // nothing: block memory goes with the block
}

// A typical entry as the encoder writes it; decoded, its values lie in the item's block. (A
// time binds to the number written before it, so read back it belongs to the home number.)
Bytes SampleEntry() {
  CPhonebookItem item;
  item.SetIndex(7);
  item.SetLabel(u"Jana Nováková");
  EXPECT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"Jana"), 0u);
  EXPECT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Nováková"), 0u);
  CNumberPart* mobile = item.AddNumberPart(PBN_TYPE_MOBILE, u"+420 601 234 567", 0x91);
  EXPECT_NE(item.AddNumberPart(PBN_TYPE_HOME, u"541 000 111", 0x81), nullptr);
  EXPECT_EQ(item.AddText(PBN_TYPE_EMAIL, u"jana@example.com"), 0u);
  EXPECT_NE(item.AddTimestampPart(PBN_TYPE_DATE, mobile, 1700000000u), nullptr);
  return Encode(item);
}

constexpr const char* kSampleDescription =
    "idx=7 label=\"Jana Nováková\" names{0201=\"Jana\" 0202=\"Nováková\"} "
    "parts[0103 n91 \"+420601234567\" | 0102 n81 \"541000111\" | 0207 \"jana@example.com\" | "
    "0301 t=1700000000 ->#1] sync= mode=1 extra=0";

TEST(CItemArenaTest, ADecodedEntryReadsBackAndWritesTheSameBytes) {
  const Bytes bytes = SampleEntry();
  CPhonebookItem item;
  ASSERT_EQ(DecodeInto(item, bytes).result, 0u);
  EXPECT_EQ(Describe(item), kSampleDescription);
  EXPECT_EQ(Encode(item), bytes);
  EXPECT_EQ(item.GetStreamSize(), bytes.size());
  EXPECT_FALSE(item.IsModified());
}

TEST(CItemArenaTest, PartsTakenFromADecodedItemOutliveIt) {
  const Bytes bytes = SampleEntry();
  CPhonebookItem target;
  {
    auto source = std::make_unique<CPhonebookItem>();
    ASSERT_EQ(DecodeInto(*source, bytes).result, 0u);
    std::unique_ptr<CRawItemPart> taken = source->TakePart(source->GetPart(0));
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(target.AppendPart(std::move(taken)), nullptr);
    ASSERT_NE(target.AppendPart(source->TakePart(source->GetPart(0))), nullptr);
  }  // the source and everything it still held are gone
  ASSERT_EQ(target.GetPartCount(), 2u);
  EXPECT_EQ(static_cast<CNumberPart*>(target.GetPart(0))->GetText(), u"+420601234567");
  EXPECT_EQ(static_cast<CNumberPart*>(target.GetPart(1))->GetText(), u"541000111");
  EXPECT_EQ(target.GetPart(0)->GetOwner(), &target);
  // Changing a text that lies in the old block makes a copy; the part next to it keeps its own.
  static_cast<CNumberPart*>(target.GetPart(0))->SetText(u"+420777000111");
  EXPECT_EQ(static_cast<CNumberPart*>(target.GetPart(0))->GetText(), u"+420777000111");
  EXPECT_EQ(static_cast<CNumberPart*>(target.GetPart(1))->GetText(), u"541000111");
  EXPECT_TRUE(target.GetPart(0)->IsModified());
  EXPECT_FALSE(target.GetPart(1)->IsModified());
}

TEST(CItemArenaTest, CopiesAndReReadsKeepTheirTextsWhenTheOldBlockGoes) {
  const Bytes bytes = SampleEntry();
  CPhonebookItem copy;
  {
    CPhonebookItem source;
    ASSERT_EQ(DecodeInto(source, bytes).result, 0u);
    EXPECT_EQ(copy.CopyFrom(source, true), 0u);
  }
  EXPECT_EQ(Describe(copy), kSampleDescription);

  // Decoding again without freeing first adds to what the item holds; the label and names of
  // the first read stay readable although the item now works in a new block.
  CPhonebookItem item;
  ASSERT_EQ(DecodeInto(item, bytes).result, 0u);
  const Bytes namesOnly = Concat({ItemHead(9, u""), Record(PBN_TYPE_MIDDLE_NAME, Utf16(u"Marie"))});
  ASSERT_EQ(DecodeInto(item, namesOnly).result, 0u);
  EXPECT_EQ(item.GetIndex(), 9u);
  EXPECT_EQ(item.GetLabel(), u"");
  EXPECT_EQ(item.GetNameField(PBN_TYPE_FIRST_NAME), u"Jana");
  EXPECT_EQ(item.GetNameField(PBN_TYPE_LAST_NAME), u"Nováková");
  EXPECT_EQ(item.GetNameField(PBN_TYPE_MIDDLE_NAME), u"Marie");
  EXPECT_EQ(item.GetPartCount(), 4u);
  EXPECT_EQ(static_cast<CNumberPart*>(item.GetPart(0))->GetText(), u"+420601234567");

  // Freed and read again: exactly the entry.
  EXPECT_EQ(item.FreeContent(), 0u);
  ASSERT_EQ(DecodeInto(item, bytes).result, 0u);
  EXPECT_EQ(Describe(item), kSampleDescription);
}

// An entry with an address, whose sub-parts the decode places in the entry's block too.
Bytes AddressEntry() {
  CPhonebookItem item;
  item.SetIndex(3);
  item.SetLabel(u"Petr Dvořák");
  EXPECT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"Petr"), 0u);
  EXPECT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"+420 777 123 456", 0x91), nullptr);
  CAddressPart* address = item.AddAddressPart(PBN_TYPE_HOME_ADDRESS);
  EXPECT_NE(address, nullptr);
  EXPECT_EQ(address->AddPart(PBN_TYPE_STREET, u"Národní 12"), 0u);
  EXPECT_EQ(address->AddPart(PBN_TYPE_CITY, u"Praha"), 0u);
  EXPECT_EQ(address->AddPart(PBN_TYPE_ZIP, u"110 00"), 0u);
  return Encode(item);
}

// What an item made and then decoded holds, in the form the comparisons below print.
struct Decoded {
  DWORD result = 0;
  DWORD flags = 0;
  bool modified = false;
  std::string description;
};
Decoded Outcome(DWORD result, const CPhonebookItem& item) {
  return {result, item.GetFlags(), item.IsModified(), Describe(item)};
}
void ExpectSame(const Decoded& made, const Decoded& expected) {
  EXPECT_EQ(made.result, expected.result);
  EXPECT_EQ(made.flags, expected.flags);
  EXPECT_EQ(made.modified, expected.modified);
  EXPECT_EQ(made.description, expected.description);
}

// An entry of `count` records of `type`, each holding `data`.
Bytes ManyRecords(std::size_t count, WORD type, const Bytes& data) {
  Bytes bytes = ItemHead(3, u"Many");
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes record = Record(type, data);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// The phonebook makes its entries by decoding them (CPhonebookItem::MakeDecoded: the entry in
// one block with what it holds). That must be exactly the entry made first and decoded into,
// for whole, cut and damaged streams, read from memory, from a source that delivers its bytes
// in pieces, and from one that fails half-way.
TEST(CItemArenaTest, AnEntryMadeByItsDecodeEqualsOneDecodedIntoANewItem) {
  const Bytes sample = SampleEntry();
  std::vector<std::pair<std::string, Bytes>> streams = {
      {"sample", sample},
      {"address", AddressEntry()},
      {"all formats", LoadItemFixture("item_all_formats.hex")},
      {"chunked picture", LoadItemFixture("item_picture_chunked.hex")},
      {"nothing", {}},
      {"label too long", Concat({U32(7), U32(kMaxLabelUnits + 1)})},
      {"record longer than the stream", Concat({ItemHead(1, u"A"), RecordWithLength(PBN_TYPE_MOBILE, 40, {0x81})})},
      {"forty numbers", ManyRecords(40, PBN_TYPE_MOBILE, {0x81, '1', 0})},
      // The rarer name fields keep their slots apart from the entry; a suffix met first.
      {"every name field", Concat({ItemHead(2, u"Dr Jan Amos Komenský ml."), Record(PBN_TYPE_NAME_SUFFIX, Utf16(u"ml.")),
                                   Record(PBN_TYPE_FIRST_NAME, Utf16(u"Jan")), Record(PBN_TYPE_MIDDLE_NAME, Utf16(u"Amos")),
                                   Record(PBN_TYPE_LAST_NAME, Utf16(u"Komenský")), Record(PBN_TYPE_NAME_PREFIX, Utf16(u"Dr")),
                                   Record(PBN_TYPE_MIDDLE_NAME, Utf16(u"Amos"))})},
  };
  for (std::size_t cut = 1; cut < sample.size(); cut += 5) {
    streams.emplace_back("sample cut at " + std::to_string(cut),
                         Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  constexpr DWORD kStream = 5;
  for (const auto& [name, bytes] : streams) {
    SCOPED_TRACE(name);
    CMemBuffer buffer;
    // Alone, and as a class read makes it (from a slab, into the room the slab has left).
    for (const bool inClassRead : {false, true}) {
      SCOPED_TRACE(inClassRead ? "from memory, in a class read" : "from memory");
      CPhonebookItem expected(kStream);
      const DecodeOutcome want = DecodeInto(expected, bytes);
      CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
      DWORD code = 0xDEADBEEF;
      std::optional<CItemSlabScope> classRead;
      if (inClassRead) {
        classRead.emplace();
      }
      const std::unique_ptr<CPhonebookItem> made = CPhonebookItem::MakeDecoded(kStream, input, buffer, code);
      classRead.reset();
      ASSERT_NE(made, nullptr);
      ExpectSame(Outcome(code, *made), Outcome(want.result, expected));
      EXPECT_EQ(made->GetStreamId(), kStream);
      EXPECT_EQ(input.GetRemaining(), 0u) << "the stream is passed over whole";
    }
    const std::size_t half = bytes.size() / 2;
    {
      SCOPED_TRACE("in pieces");
      CPhonebookItem expected(kStream);
      streams_test::CSeamInputStream old(bytes, half);
      const DWORD want = expected.ProcessStream(old, buffer);
      streams_test::CSeamInputStream input(bytes, half);
      DWORD code = 0xDEADBEEF;
      const std::unique_ptr<CPhonebookItem> made = CPhonebookItem::MakeDecoded(kStream, input, buffer, code);
      ASSERT_NE(made, nullptr);
      ExpectSame(Outcome(code, *made), Outcome(want, expected));
    }
    {
      SCOPED_TRACE("failing half-way");
      CPhonebookItem expected(kStream);
      streams_test::CFailingInputStream old(bytes, half, ERROR_READ_FAULT);
      const DWORD want = expected.ProcessStream(old, buffer);
      streams_test::CFailingInputStream input(bytes, half, ERROR_READ_FAULT);
      DWORD code = 0xDEADBEEF;
      const std::unique_ptr<CPhonebookItem> made = CPhonebookItem::MakeDecoded(kStream, input, buffer, code);
      ASSERT_NE(made, nullptr);
      ExpectSame(Outcome(code, *made), Outcome(want, expected));
      EXPECT_EQ(input.Position(), old.Position());
    }
  }
}

// A class read decodes its entries one after the other into the room their slab has left,
// and each gives back what it did not fill. Entries that each need more room than their
// stream's size promises (empty texts: a part each for four stream bytes) outgrow the room
// left at the end of a slab now and then; what does not fit goes to the heap. Every entry
// must still be the one decoded alone, and they must not overlap: the first ones are checked
// again once all are made.
TEST(CItemArenaTest, EntriesOfAClassReadShareSlabsWithoutOverlapping) {
  const std::vector<Bytes> streams = {SampleEntry(), ManyRecords(120, PBN_TYPE_EMAIL, {}),
                                      ManyRecords(100, PBN_TYPE_NOTE, Utf16(u"ab")), AddressEntry()};
  std::vector<std::string> expected;
  std::vector<Bytes> written;
  for (const Bytes& bytes : streams) {
    CPhonebookItem alone;
    ASSERT_EQ(DecodeInto(alone, bytes).result, 0u);
    expected.push_back(Describe(alone));
    written.push_back(Encode(alone));
  }
  std::vector<std::unique_ptr<CPhonebookItem>> made;
  CMemBuffer buffer;
  {
    const CItemSlabScope classRead;
    for (std::size_t n = 0; n < 200; ++n) {
      const Bytes& bytes = streams[n % streams.size()];
      CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
      DWORD code = 0xDEADBEEF;
      made.push_back(CPhonebookItem::MakeDecoded(static_cast<DWORD>(n), input, buffer, code));
      ASSERT_NE(made.back(), nullptr);
      ASSERT_EQ(code, 0u);
      ASSERT_EQ(Describe(*made.back()), expected[n % streams.size()]) << "entry " << n;
    }
  }
  for (std::size_t n = 0; n < made.size(); ++n) {
    EXPECT_EQ(Describe(*made[n]), expected[n % streams.size()]) << "entry " << n;
    EXPECT_EQ(Encode(*made[n]), written[n % streams.size()]) << "entry " << n;
  }
}

// The entry the phonebook makes of `bytes` (CPhonebookItem::MakeDecoded), or none when the
// decode failed.
std::unique_ptr<CPhonebookItem> MakeByItsDecode(const Bytes& bytes) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CMemBuffer buffer;
  DWORD code = 0xDEADBEEF;
  std::unique_ptr<CPhonebookItem> made = CPhonebookItem::MakeDecoded(1, input, buffer, code);
  EXPECT_EQ(code, 0u);
  return code == 0 ? std::move(made) : nullptr;
}

// An entry made by its decode lies in the block of what it holds. Its parts (an address with
// its sub-parts among them) handed to another entry stay whole after it goes, and the entry
// itself can be changed, emptied and read again before it goes.
TEST(CItemArenaTest, WhatAnEntryMadeByItsDecodeHandsOnOutlivesIt) {
  const Bytes bytes = AddressEntry();
  CPhonebookItem target;
  {
    std::unique_ptr<CPhonebookItem> made = MakeByItsDecode(bytes);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetPartCount(), 2u);
    ASSERT_NE(target.AppendPart(made->TakePart(made->GetPart(1))), nullptr);

    made->SetLabel(u"Changed");
    EXPECT_EQ(made->SetNameField(PBN_TYPE_LAST_NAME, u"Novák"), 0u);
    EXPECT_EQ(made->GetLabel(), u"Changed");
    EXPECT_EQ(made->FreeContent(), 0u);
    CInputMemStream again(bytes.data(), static_cast<DWORD>(bytes.size()));
    CMemBuffer buffer;
    ASSERT_EQ(made->ProcessStream(again, buffer), 0u);
    EXPECT_EQ(Encode(*made), bytes);
    ASSERT_NE(target.AppendPart(made->TakePart(made->GetPart(0))), nullptr);
  }  // the entry and everything it still held are gone
  ASSERT_EQ(target.GetPartCount(), 2u);
  const auto* address = dynamic_cast<const CAddressPart*>(target.GetPart(0));
  ASSERT_NE(address, nullptr);
  ASSERT_NE(address->FindPart(PBN_TYPE_STREET), nullptr);
  EXPECT_EQ(address->FindPart(PBN_TYPE_STREET)->GetText(), u"Národní 12");
  EXPECT_EQ(address->FindPart(PBN_TYPE_ZIP)->GetText(), u"110 00");
  EXPECT_EQ(address->GetOwner(), &target);
  EXPECT_EQ(static_cast<const CNumberPart*>(target.GetPart(1))->GetText(), u"+420777123456");
}

// A decoded address lies in its entry's block with its sub-parts. Changed afterwards (a new
// sub-part, a replaced text, a removed one), it keeps every value and writes what it holds,
// also after the entry it was decoded in has gone.
TEST(CItemArenaTest, ADecodedAddressCanBeChangedLikeAnyOther) {
  const Bytes bytes = AddressEntry();
  CPhonebookItem target;
  {
    std::unique_ptr<CPhonebookItem> made = MakeByItsDecode(bytes);
    ASSERT_NE(made, nullptr);
    auto* address = dynamic_cast<CAddressPart*>(made->GetPart(1));
    ASSERT_NE(address, nullptr);
    EXPECT_FALSE(address->IsModified());
    EXPECT_FALSE(address->FindPart(PBN_TYPE_CITY)->IsModified());
    EXPECT_EQ(address->AddPart(PBN_TYPE_COUNTRY, u"Česko"), 0u);
    EXPECT_EQ(address->AddPart(PBN_TYPE_CITY, u"Brno"), 0u);
    EXPECT_EQ(address->AddPart(PBN_TYPE_ZIP, u""), 0u);
    EXPECT_TRUE(address->IsModified());
    ASSERT_NE(target.AppendPart(made->TakePart(address)), nullptr);
  }  // the entry and its block's other holders are gone
  ASSERT_EQ(target.GetPartCount(), 1u);
  auto* address = dynamic_cast<CAddressPart*>(target.GetPart(0));
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->AddPart(PBN_TYPE_STREET, u"Masarykova 3"), 0u);
  std::vector<std::pair<WORD, std::u16string>> held;
  for (const auto& [type, sub] : address->GetSubParts()) {
    held.emplace_back(type, std::u16string(sub->GetText()));
  }
  const std::vector<std::pair<WORD, std::u16string>> expected = {
      {PBN_TYPE_CITY, u"Brno"}, {PBN_TYPE_COUNTRY, u"Česko"}, {PBN_TYPE_STREET, u"Masarykova 3"}};
  EXPECT_EQ(held, expected);

  CPhonebookItem written;
  written.SetIndex(3);
  CAddressPart* same = written.AddAddressPart(PBN_TYPE_HOME_ADDRESS);
  ASSERT_NE(same, nullptr);
  for (const auto& [type, text] : expected) {
    ASSERT_EQ(same->AddPart(type, text), 0u);
  }
  target.SetIndex(3);
  EXPECT_EQ(Encode(target), Encode(written));
}

}  // namespace

