// Item parts: their records and sizes, column texts, identifiers and modified states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "platform/win/FileTime.h"
#include "platform/win/WinError.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CBLOBPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CItemSlab.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/CAddressStreamProcessing.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/TaggedItem.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace items_test;
using streams_test::CRecordingOutputStream;
using streams_test::ParseHex;

// How a test makes an entry of its stream: decoded into an item made first, made by its
// decode, or made by its decode as a class read makes it.
enum class Made { kDecodedInto, kByTheDecode, kByTheDecodeInAClassRead };
// Gives every way of making an entry one shape, so a test can loop over the kinds of Made and run
// the same checks. A decode that reports an error only fails an EXPECT here and the function still
// returns, which is why callers test the pointer for null before they use it.
std::unique_ptr<CPhonebookItem> MakeEntry(const Bytes& bytes, Made made) {
  if (made == Made::kDecodedInto) {
    auto item = std::make_unique<CPhonebookItem>();
    EXPECT_EQ(DecodeInto(*item, bytes).result, 0u);
    return item;
  }
  // The scope object is only made for the class read, and it lives until the function returns, so
  // the whole decode runs inside it. The entry that is handed back outlives the scope, so the
  // callers' checks also cover an entry used after its class read has ended.
  std::optional<CItemSlabScope> classRead;
  if (made == Made::kByTheDecodeInAClassRead) {
    classRead.emplace();
  }
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CMemBuffer buffer;
  DWORD code = 0;
  std::unique_ptr<CPhonebookItem> item = CPhonebookItem::MakeDecoded(1, input, buffer, code);
  EXPECT_EQ(code, 0u);
  return item;
}

// Times are shown in the user's zone and locale: pin both before anything formats a time.
struct FixedLocale {
  // The constructor of a namespace-scope object runs before main starts the tests. The final 1
  // makes setenv replace a value the environment already has, and tzset has the C library read TZ
  // again; without it a zone set up earlier could stay in force.
  FixedLocale() {
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C", 1);
    ::tzset();
  }
} const g_fixedLocale;

// Returns the bytes a part writes on its own, outside any entry. A failing write is recorded as a
// test failure, but whatever was written so far still comes back for the caller to compare.
Bytes Written(const CRawItemPart& part) {
  CRecordingOutputStream output;
  EXPECT_EQ(part.CreateStream(output), 0u);
  return output.m_bytes;
}

// Fills the bytes with a counting pattern that repeats every 256 bytes: index 255 holds 0xFF,
// index 256 holds 0 again.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<BYTE>(i);
  }
  return bytes;
}

// One row of the record table. The function in make adds a part to the item it is given and
// returns it; the item owns the part, so the pointer holds only while that item lives. The name
// becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct RecordCase {
  const char* name;
  std::function<CRawItemPart*(CRawPhonebookItem&)> make;
  const char* hex;
};

class PartRecords : public ::testing::TestWithParam<RecordCase> {};

// Checks the written bytes and GetStreamSize separately: the size is computed without writing, so
// the two can drift apart when a record's layout changes in only one place.
TEST_P(PartRecords, WriteTheirRecordAndItsSize) {
  CPhonebookItem item;
  CRawItemPart* part = GetParam().make(item);
  ASSERT_NE(part, nullptr);
  const Bytes expected = ParseHex(GetParam().hex);
  EXPECT_EQ(Written(*part), expected);
  EXPECT_EQ(part->GetStreamSize(), expected.size());
}

// A record is a type word, a length word and the payload, low byte first. For the text "a@b" of
// type 0x0207 that is 07 02, then 06 00 for three UTF-16 units, then the units. The length does
// not count the 4 header bytes. A number has one byte ahead of its text, so "123" gives 1 + 3 * 2
// = 7.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PartRecords,
    ::testing::Values(
        RecordCase{"ItemPart", [](CRawPhonebookItem& i) { return i.GetItemPart(); }, "01 00 00 00"},
        RecordCase{"EmptyText",
                   [](CRawPhonebookItem& i) { (void)i.AddText(0x0209, u""); return i.GetPart(0); },
                   "09 02 00 00"},
        RecordCase{"Text",
                   [](CRawPhonebookItem& i) { (void)i.AddText(0x0207, u"a@b"); return i.GetPart(0); },
                   "07 02 06 00  61 00 40 00 62 00"},
        RecordCase{"Number",
                   [](CRawPhonebookItem& i) { return i.AddNumberPart(0x0103, u"123", 0x91); },
                   "03 01 07 00  91  31 00 32 00 33 00"},
        RecordCase{"EmptyNumber",
                   [](CRawPhonebookItem& i) { return i.AddNumberPart(0x0101, u"", 0x81); }, "01 01 01 00  81"},
        RecordCase{"Timestamp",
                   [](CRawPhonebookItem& i) { return i.AddTimestampPart(0x0302, nullptr, 0x01020304); },
                   "02 03 04 00  04 03 02 01"},
        RecordCase{"FileTime",
                   [](CRawPhonebookItem& i) { return i.AddFileTimePart(0x0401, 0x0102030405060708ull); },
                   "01 04 08 00  08 07 06 05 04 03 02 01"},
        RecordCase{"AddressInTypeOrder",
                   [](CRawPhonebookItem& i) {
                     // The parts are added as 0x020D, then 0x020B, yet the record must list 0x0B
                     // first, so the order comes from the type and not from the calls. Each item
                     // is an 8-byte header and 4 bytes of text, and two of them make the record
                     // length 24, which is 0x18.
                     CAddressPart* a = i.AddAddressPart(0x0503);
                     (void)a->AddPart(0x020D, u"12");
                     (void)a->AddPart(0x020B, u"Ry");
                     return a;
                   },
                   "03 05 18 00"
                   "  02 00 0B 00 04 00 00 00  52 00 79 00"
                   "  02 00 0D 00 04 00 00 00  31 00 32 00"},
        RecordCase{"AddressWithoutTextWritesNothing",
                   [](CRawPhonebookItem& i) {
                     // The empty text takes away the sub-part that the line before added. An
                     // address left without sub-parts writes no bytes at all, not even a record
                     // header, and its stream size has to be 0 to match.
                     CAddressPart* a = i.AddAddressPart(0x0501);
                     (void)a->AddPart(0x020B, u"x");
                     (void)a->AddPart(0x020B, u"");
                     return a;
                   },
                   ""},
        RecordCase{"Blob",
                   [](CRawPhonebookItem& i) {
                     (void)i.AddBLOBPart(0xFF03, Bytes{0xDE, 0xAD}.data(), 2);
                     // AddBLOBPart returns a result code and not the part, so the part is fetched
                     // by its index. The byte array passed in is a temporary that is gone by now;
                     // the expected DE AD shows that the part keeps its own copy.
                     return i.GetPart(0);
                   },
                   "03 FF 02 00  DE AD"},
        RecordCase{"Account",
                   [](CRawPhonebookItem& i) { return i.AddAccountPart(u"n", u"", u"lb", u"d", true); },
                   "06 FE 20 00  03 00 00 00"
                   "  02 00 00 00 6E 00  00 00 00 00  04 00 00 00 6C 00 62 00"
                   "  01 00 00 00  02 00 00 00 64 00"},
        RecordCase{"Picture",
                   [](CRawPhonebookItem& i) {
                     // The payload is three items, each with an 8-byte header: the MIME type in
                     // one byte per character (8 + 3), the file name in UTF-16 (8 + 2) and the
                     // image (8 + 2). Together that is 31, the 0x1F in the record's length.
                     CPicturePart* p = i.AddPicturePart(0x0601);
                     p->SetMimeType("a/b");
                     p->SetFileName(u"f", false);
                     (void)p->SetData(Bytes{7, 8}.data(), 2);
                     return p;
                   },
                   "01 06 1F 00"
                   "  07 00 01 00 03 00 00 00  61 2F 62"
                   "  02 00 1D 00 02 00 00 00  66 00"
                   "  06 00 0C 00 02 00 00 00  07 08"},
        RecordCase{"LinkedPictureWritesNoImage",
                   [](CRawPhonebookItem& i) {
                     // The image is set before the link, so the picture does hold data when it is
                     // written. A linked picture still leaves the image item out and writes its
                     // name under item type 0x25 in place of 0x1D, which leaves a payload of 8 + 2
                     // = 10 bytes.
                     CPicturePart* p = i.AddPicturePart(0x0601);
                     (void)p->SetData(Bytes{7, 8}.data(), 2);
                     p->SetFileName(u"f", true);
                     return p;
                   },
                   "01 06 0A 00  02 00 25 00 02 00 00 00  66 00"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// At 16384 image bytes a picture is one record; one byte more makes it a chunk run whose
// first record carries the 2 zero bytes and the picture's type.
TEST(CPicturePartTest, ChunksBeyondOneRecordOfImage) {
  // The two sizes sit on either side of the limit, so a comparison that is off by one fails in one
  // of the two rounds.
  for (DWORD size : {16384u, 16385u}) {
    CPhonebookItem item;
    CPicturePart* picture = item.AddPicturePart(0x0601);
    picture->SetMimeType("image/jpeg");
    const Bytes image = Pattern(size);
    ASSERT_EQ(picture->SetData(image.data(), size), 0u);
    const Bytes written = Written(*picture);
    EXPECT_EQ(picture->GetStreamSize(), written.size()) << size;
    // The MIME item is 8 header bytes and the 10 characters of "image/jpeg"; the other 8 are the
    // header of the image item. That gives 16410 for the smaller image and 16411 for the larger.
    const DWORD payload = 18 + 8 + size;  // MIME item and image item
    // The payload of 16410 bytes is already above 16384 here and still goes out as one record, so
    // for this picture the image's size decides and not the payload's.
    if (size == 16384) {
      ASSERT_EQ(written.size(), 4 + payload);
      EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), Concat({U16(0x0601), U16(payload)}));
      continue;
    }
    // A chunk run adds 4 bytes to the payload, the two zero bytes and the picture's type, and a
    // 4-byte header for each of its two records: 16411 + 4 + 8 = 16423.
    ASSERT_EQ(written.size(), payload + 4 + 2 * 4);
    // The first record's length counts the 4 extra bytes as well as 16384 bytes of payload. The
    // picture's own type no longer stands in a record header; it follows the zero word inside the
    // first chunk.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), Concat({U16(0xFE01), U16(16384 + 4), U16(0), U16(0x0601)}));
    // The second record starts after the first header, the 4 extra bytes and 16384 payload bytes,
    // at offset 16392. It carries the remaining 16411 - 16384 = 27 bytes under type 0xFE02 and no
    // extra bytes.
    const std::size_t second = 8 + 16384;
    EXPECT_EQ(Bytes(written.begin() + second, written.begin() + second + 4),
              Concat({U16(0xFE02), U16(payload - 16384)}));
  }
}

// A file name long enough to push the payload past 16 bits still writes a readable item.
TEST(CPicturePartTest, LongPayloadWithSmallImageIsChunkedToo) {
  CPhonebookItem item;
  CPicturePart* picture = item.AddPicturePart(0x0601);
  // 40000 units are 80000 bytes, more than the 65535 a record's 16-bit length can state, while the
  // image is only 3 bytes. The image size alone would not call for chunks here, so the payload's
  // size has to be looked at too.
  picture->SetFileName(std::u16string(40000, u'n'), false);
  ASSERT_EQ(picture->SetData(Bytes{1, 2, 3}.data(), 3), 0u);
  // Starts as a nonzero value, so the check below also fails if Encode never sets it.
  DWORD result = 1;
  const Bytes written = Encode(item, &result);
  ASSERT_EQ(result, 0u);
  EXPECT_EQ(item.GetStreamSize(), written.size());
  // Decoding back shows more than the size does: flags of 0 mean the decoder had nothing to report
  // about the chunk run, and the equal descriptions mean the long name came through the split.
  CPhonebookItem decoded;
  EXPECT_EQ(DecodeInto(decoded, written).flags, 0u);
  EXPECT_EQ(Describe(decoded), Describe(item));
}

// Follows one sub-part through being added, set to the same text, changed and removed. The
// modified state is cleared between the steps, so each check sees only what the latest AddPart
// did.
TEST(CAddressPartTest, SubPartsAndTheirModifiedState) {
  CPhonebookItem item;
  CAddressPart* address = item.AddAddressPart(0x0501);
  EXPECT_TRUE(address->IsEmpty());
  EXPECT_EQ(address->GetStreamSize(), 0u);
  ASSERT_EQ(address->AddPart(0x020B, u"Rome"), 0u);
  EXPECT_TRUE(address->IsModified());
  // A sub-part's owner is the entry and not the address that holds it.
  EXPECT_EQ(address->FindPart(0x020B)->GetOwner(), &item);

  address->SetModified(false);
  EXPECT_FALSE(address->FindPart(0x020B)->IsModified()) << "applies to the sub-parts";
  ASSERT_EQ(address->AddPart(0x020B, u"Rome"), 0u);
  EXPECT_FALSE(address->IsModified()) << "the same text changes nothing";
  ASSERT_EQ(address->AddPart(0x020B, u"Milan"), 0u);
  EXPECT_TRUE(address->IsModified());

  address->SetModified(false);
  // An empty text is how a sub-part is removed: FindPart gives null afterwards. The removal counts
  // as a change, although the address ends up as empty as it began.
  ASSERT_EQ(address->AddPart(0x020B, u""), 0u);
  EXPECT_EQ(address->FindPart(0x020B), nullptr);
  EXPECT_TRUE(address->IsModified());
  EXPECT_TRUE(address->IsEmpty());
  EXPECT_EQ(address->GetStreamSize(), 0u);
}

// The decoder hands plain address payloads to AddPlainItems instead of the tagged-run reader:
// for those it must leave the part exactly as the reader does, and it must refuse every
// payload the reader would find anything wrong or unusual in.
TEST(CAddressPartTest, PlainItemsAddAsTheTaggedRunReaderDoes) {
  using streams_test::Item;
  using streams_test::ItemWithLength;
  constexpr WORD W = ITEM_FORMAT_WTEXT;
  const Bytes city = Item(W, 11, Utf16(u"Brno"));
  const Bytes street = Item(W, 15, Utf16(u"Main 12"));
  // The limit is inclusive: a text of exactly kMaxPlainTextUnits is still taken, and one unit more
  // is refused. The two payloads pin both sides of it.
  const Bytes longest = Item(W, 15, Utf16(std::u16string(CAddressPart::kMaxPlainTextUnits, u'x')));
  const Bytes tooLong = Item(W, 15, Utf16(std::u16string(CAddressPart::kMaxPlainTextUnits + 1, u'x')));
  // The refused payloads mostly begin with a good city item, so the trouble is met only after
  // something could have been added. The length 0xFFFFFFF0 is there because adding it to an offset
  // in 32 bits would wrap round and seem to fit.
  struct Case {
    const char* name;
    Bytes payload;
    bool plain;  // whether AddPlainItems takes it
  } cases[] = {
      {"empty", {}, true},
      {"the usual three", Concat({street, city, Item(W, 13, Utf16(u"602 00"))}), true},
      {"every address type", Concat({Item(W, 11, Utf16(u"a")), Item(W, 12, Utf16(u"b")), Item(W, 13, Utf16(u"c")),
                                     Item(W, 14, Utf16(u"d")), Item(W, 15, Utf16(u"e")), Item(W, 18, Utf16(u"f")),
                                     Item(W, 19, Utf16(u"g"))}),
       true},
      {"text ends at its first zero", Item(W, 11, Utf16(std::u16string(u"Br\0no", 5))), true},
      {"text that starts with zero", Item(W, 11, Utf16(std::u16string(u"\0no", 3))), true},
      {"odd length drops the last byte", Item(W, 11, Concat({Utf16(u"Rome"), Bytes{'x'}})), true},
      {"a second text of a type replaces it", Concat({city, Item(W, 11, Utf16(u"Praha"))}), true},
      {"an empty text removes the sub-part", Concat({city, street, Item(W, 11, {})}), true},
      {"out of order", Concat({city, street}), true},
      {"the longest plain text", longest, true},
      {"a longer text", tooLong, false},
      {"unknown item type", Concat({city, Item(W, 16, Utf16(u"x"))}), false},
      {"ansi text", Concat({city, Item(ITEM_FORMAT_ATEXT, 11, streams_test::Ansi("Rome"))}), false},
      {"a number item", Concat({city, Item(ITEM_FORMAT_DWORD, 11, U32(7))}), false},
      {"nested run", Item(ITEM_FORMAT_NESTED, 0, city), false},
      {"cut header", Concat({city, Bytes{2, 0, 11, 0}}), false},
      {"cut text", Concat({city, ItemWithLength(W, 15, 20, Utf16(u"Main"))}), false},
      {"length past the end", Concat({ItemWithLength(W, 11, 0xFFFFFFF0u, Utf16(u"Brno"))}), false},
      {"bytes after the last item", Concat({city, Bytes{0}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPhonebookItem read;
    CAddressPart* byReader = read.AddAddressPart(0x0501);
    // Adding the address has itself marked the entry as modified. Clearing that here, and in the
    // same way for the second entry below, leaves only the changes that the payload makes.
    read.SetModified(false);
    CInputMemStream payload(c.payload.data(), static_cast<DWORD>(c.payload.size()));
    CAddressStreamProcessing reader(*byReader);
    // Collects what the tagged-run reader finds wrong or unusual. It is compared with 0 further
    // down for each payload that AddPlainItems takes.
    DWORD flags = 0;
    CMemBuffer buffer;
    const DWORD readerResult = reader.ProcessSubStream(payload, flags, buffer);

    CPhonebookItem direct;
    CAddressPart* plain = direct.AddAddressPart(0x0501);
    direct.SetModified(false);
    // A value no success would give, so that a payload which is taken without its result being set
    // shows up in the comparison with the reader's result.
    DWORD result = 0xDEADu;
    const bool taken = plain->AddPlainItems(c.payload.data(), c.payload.data() + c.payload.size(), result);
    ASSERT_EQ(taken, c.plain);
    // A refusal must leave no trace, even when good items came before the bad one: the same
    // payload then goes to the general reader, which has to start from an untouched address.
    if (!taken) {
      EXPECT_TRUE(plain->GetSubParts().empty());
      EXPECT_FALSE(plain->IsModified());
      continue;
    }
    EXPECT_EQ(flags, 0u) << "taken, though the reader found something";
    EXPECT_EQ(result, readerResult);
    EXPECT_EQ(plain->IsModified(), byReader->IsModified());
    EXPECT_EQ(Describe(direct), Describe(read));
    // With equal sizes, finding each of the reader's types in the other address is enough to show
    // that both hold the same set of sub-parts.
    ASSERT_EQ(plain->GetSubParts().size(), byReader->GetSubParts().size());
    for (const auto& [type, part] : byReader->GetSubParts()) {
      const CTextPart* same = plain->FindPart(type);
      ASSERT_NE(same, nullptr) << type;
      EXPECT_EQ(same->GetText(), part->GetText());
      EXPECT_EQ(same->IsModified(), part->IsModified());
      // The sub-parts must point at the entry their address was added to; the description and the
      // texts would not show a wrong owner.
      EXPECT_EQ(same->GetOwner(), &direct);
    }
  }
}

// The decoder places an address written the usual way in its entry's block itself, each
// field its own; a repeated field, an empty one or any other payload takes the general way.
// Either way the entry's address is the one the tagged-run reader makes, and once the decode
// is done nothing in it is modified: decoded into an item, and made by the decode in a class
// read.
TEST(CAddressPartTest, AnAddressDecodedWithItsEntryIsTheOneTheReaderMakes) {
  using streams_test::Item;
  constexpr WORD W = ITEM_FORMAT_WTEXT;
  const Bytes city = Item(W, 11, Utf16(u"Brno"));
  const Bytes street = Item(W, 15, Utf16(u"Main 12"));
  const Bytes zip = Item(W, 13, Utf16(u"602 00"));
  // The first two rows are the plain case and its empty limit. In the two rows with an empty zip
  // the city alone is left, since an empty text removes a sub-part or never makes one. In the
  // repeated one the later text, "Praha", wins.
  const std::pair<const char*, Bytes> payloads[] = {
      {"the usual three", Concat({city, zip, street})},
      {"none", {}},
      {"a repeated field", Concat({city, Item(W, 11, Utf16(u"Praha"))})},
      {"an empty field", Concat({city, Item(W, 13, {})})},
      {"a field empty up to its first zero", Concat({city, Item(W, 13, Utf16(std::u16string(u"\0x", 2)))})},
      {"out of order", Concat({street, city})},
      {"ansi text", Concat({city, Item(ITEM_FORMAT_ATEXT, 13, streams_test::Ansi("602"))})},
  };
  for (const auto& [name, payload] : payloads) {
    SCOPED_TRACE(name);
    CPhonebookItem read;
    // The reference address is built by the tagged-run reader alone, from the same payload bytes
    // that the entry below carries in its record.
    CAddressPart* byReader = read.AddAddressPart(0x0501);
    CInputMemStream input(payload.data(), static_cast<DWORD>(payload.size()));
    DWORD flags = 0;
    CMemBuffer buffer;
    (void)CAddressStreamProcessing(*byReader).ProcessSubStream(input, flags, buffer);

    // The number after the address shows that decoding goes on at the right place once the address
    // is done, whichever way it took. The head brings the label and is not among the counted
    // parts, so two parts are expected.
    const Bytes entry = Concat({items_test::ItemHead(1, u"A"), items_test::Record(0x0501, payload),
                                items_test::Record(PBN_TYPE_MOBILE, {0x81, '1', 0})});
    for (const Made made : {Made::kDecodedInto, Made::kByTheDecode, Made::kByTheDecodeInAClassRead}) {
      SCOPED_TRACE(static_cast<int>(made));
      const std::unique_ptr<CPhonebookItem> item = MakeEntry(entry, made);
      ASSERT_NE(item, nullptr);
      ASSERT_EQ(item->GetPartCount(), 2u);
      // The cast is checked, so a part of another kind at this place fails the test and is not
      // read as an address. For the payload without items the address part must still exist, with
      // no sub-parts.
      const auto* address = dynamic_cast<const CAddressPart*>(item->GetPart(0));
      ASSERT_NE(address, nullptr);
      EXPECT_EQ(address->GetType(), 0x0501);
      EXPECT_FALSE(item->IsModified());
      EXPECT_FALSE(address->IsModified());
      ASSERT_EQ(address->GetSubParts().size(), byReader->GetSubParts().size());
      for (const auto& [type, part] : byReader->GetSubParts()) {
        const CTextPart* same = address->FindPart(type);
        ASSERT_NE(same, nullptr) << type;
        EXPECT_EQ(same->GetText(), part->GetText());
        // The reader's own sub-parts may be marked as modified, since nothing cleared them; that
        // state is therefore checked against false here and not against the reader's.
        EXPECT_FALSE(same->IsModified());
        EXPECT_EQ(same->GetOwner(), item.get());
      }
    }
  }
}

// A BLOB's value is its data read as UTF-16, low byte first. The data ends where the caller says,
// so the text may have no terminator and its length may be odd; the value must stop at whichever
// limit comes first.
TEST(CBLOBPartTest, ValueEndsAtTheFirstZeroUnitOrTheData) {
  struct Case {
    Bytes data;
    std::u16string value;
  } cases[] = {
      {{}, u""},
      {{'A', 0, 'B', 0}, u"AB"},              // no terminator: all whole units
      {{'A', 0, 0, 0, 'B', 0}, u"A"},         // stops at the zero unit
      {{'A', 0, 'B'}, u"A"},                  // odd byte dropped
  };
  for (const Case& c : cases) {
    CPhonebookItem item;
    // The first case passes a length of 0 and possibly a null pointer, since an empty vector may
    // return one. It must still succeed and make a part.
    ASSERT_EQ(item.AddBLOBPart(0xFF01, c.data.data(), static_cast<DWORD>(c.data.size())), 0u);
    EXPECT_EQ(item.GetPart(0)->GetValue(), c.value);
    EXPECT_FALSE(item.GetPart(0)->IsEmpty()) << "a BLOB is never empty";
  }
}

// Sets every property first, so each check after Free has something to lose. A name or link left
// behind would otherwise be written with the next image that the part is given.
TEST(CPicturePartTest, FreeClearsNameTypeAndLink) {
  CPhonebookItem item;
  CPicturePart* picture = item.AddPicturePart(0x0601);
  picture->SetMimeType("image/png");
  picture->SetFileName(u"x", true);
  ASSERT_EQ(picture->SetData(Bytes{1}.data(), 1), 0u);
  EXPECT_EQ(picture->Free(), 0u);
  EXPECT_EQ(picture->GetSize(), 0u);
  EXPECT_EQ(picture->GetData(), nullptr);
  EXPECT_TRUE(picture->GetMimeType().empty());
  EXPECT_TRUE(picture->GetFileName().empty());
  EXPECT_FALSE(picture->IsLinked());
}

// The setters are paired by index: same[n] passes the value already held, changed[n] a new one.
// The state is read from the entry and not from the part, so this also covers that a part's change
// reaches its owner.
TEST(CRawItemPartTest, ValueSettersMarkModifiedOnlyOnChange) {
  CPhonebookItem item;
  CNumberPart* number = item.AddNumberPart(0x0101, u"1", 0x81);
  CFileTimePart* date = item.AddFileTimePart(0x0401, 5);
  CTimestampPart* stamp = item.AddTimestampPart(0x0301, number, 5);
  const std::function<void()> same[] = {
      [&] { number->SetText(u"1"); }, [&] { number->SetNumberType(0x81); }, [&] { number->SetType(0x0101); },
      [&] { date->SetFileTime(5); },  [&] { stamp->SetTime(5); },           [&] { (void)number->Truncate(1); },
  };
  const std::function<void()> changed[] = {
      [&] { number->SetText(u"2"); }, [&] { number->SetNumberType(0x91); }, [&] { number->SetType(0x0103); },
      [&] { date->SetFileTime(6); },  [&] { stamp->SetTime(6); },           [&] { (void)number->Truncate(0); },
  };
  // The pairs depend on their order. By the last one the number's text is "2", set by the first
  // pair, so Truncate(1) has nothing to cut and Truncate(0) removes the one character. Clearing
  // the state at the start of each round keeps the last change out of it.
  for (std::size_t n = 0; n < std::size(same); ++n) {
    item.SetModified(false);
    same[n]();
    EXPECT_FALSE(item.IsModified()) << n;
    changed[n]();
    EXPECT_TRUE(item.IsModified()) << n;
  }
}

TEST(CAccountPartTest, SetTextsReplacesAllFourAndKeepsTheFlag) {
  CPhonebookItem item;
  CAccountPart* account = item.AddAccountPart(u"n", u"t", u"l", u"d", false);
  ASSERT_NE(account, nullptr);
  item.SetModified(false);

  account->SetTexts(u"n", u"t", u"l", u"d");
  EXPECT_FALSE(account->IsModified()) << "the same texts are no change";

  // Each text on its own counts as a change.
  const std::u16string_view changed[4][4] = {
      {u"N", u"t", u"l", u"d"}, {u"n", u"T", u"l", u"d"}, {u"n", u"t", u"L", u"d"}, {u"n", u"t", u"l", u"D"}};
  for (const auto& texts : changed) {
    // Goes back to the starting texts before each round, so that exactly one text differs when the
    // state is checked. Without this the second row would change two texts, and a setter that
    // overlooked one of them could still pass.
    account->SetTexts(u"n", u"t", u"l", u"d");
    account->SetModified(false);
    account->SetTexts(texts[0], texts[1], texts[2], texts[3]);
    EXPECT_TRUE(account->IsModified()) << std::string(texts[0].begin(), texts[0].end());
    EXPECT_EQ(account->GetText1(), texts[0]);
    EXPECT_EQ(account->GetText2(), texts[1]);
    EXPECT_EQ(account->GetText3(), texts[2]);
    EXPECT_EQ(account->GetText4(), texts[3]);
  }

  account->SetTexts(u"Me", u"", u"Work", u"set");
  // The flag was given as false when the part was made. In the record it is the four zero bytes
  // between the third and the fourth text, where the account in the record table, made with true,
  // has 01 00 00 00. The length 0x2A is 4 + 8 + 4 + 12 + 4 + 10 = 42.
  EXPECT_FALSE(account->GetFlag()) << "the flag is not one of the texts";
  EXPECT_EQ(Written(*account),
            ParseHex("06 FE 2A 00  03 00 00 00  04 00 00 00 4D 00 65 00  00 00 00 00"
                     "  08 00 00 00 57 00 6F 00 72 00 6B 00  00 00 00 00"
                     "  06 00 00 00 73 00 65 00 74 00"));
}

TEST(CRawItemPartTest, TruncateCutsOnlyLongerTexts) {
  CPhonebookItem item;
  ASSERT_EQ(item.AddText(0x0209, u"abcdef"), 0u);
  // The entry's first text is at index 0; GetPart does not count the part that GetItemPart
  // returns. AddText gives back only a result code, hence the cast from the base type.
  auto* text = static_cast<CTextPart*>(item.GetPart(0));
  // The return value says whether anything was cut. A limit equal to the length, 6 here, leaves
  // the text alone just as a larger one does.
  EXPECT_FALSE(text->Truncate(6));
  EXPECT_FALSE(text->Truncate(9));
  EXPECT_TRUE(text->Truncate(2));
  EXPECT_EQ(text->GetText(), u"ab");
}

TEST(CRawItemPartTest, IdentifiersAreUniqueAcrossThreads) {
  // Draws an identifier itself to learn where the counter stands. The next part must get the one
  // right after it, which also shows that making the entry used none up.
  const DWORD first = CRawItemPart::NextUniqueId();
  CPhonebookItem item;
  CRawItemPart* part = item.AddNumberPart(0x0101, u"", 0x81);
  EXPECT_EQ(part->GetUniqueId(), first + 1);
  // The item part is made when first asked for, and stays the same part.
  CRawItemPart* itemPart = item.GetItemPart();
  EXPECT_EQ(itemPart->GetUniqueId(), first + 2);
  EXPECT_EQ(item.GetItemPart(), itemPart);

  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  // Has its full size before the threads start, so each thread appends only to its own vector and
  // no lock is needed.
  std::vector<std::vector<DWORD>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread's number is captured by value, because the loop goes on changing t while the
    // threads run.
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kPerThread; ++i) {
        seen[t].push_back(CRawItemPart(nullptr, PBN_TYPE_EMPTY).GetUniqueId());
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::set<DWORD> all;
  for (const auto& ids : seen) {
    all.insert(ids.begin(), ids.end());
  }
  // A set drops duplicates, so it reaches 4 * 5000 = 20000 only if no identifier was handed out
  // twice.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

// Decoders take their entries' identifiers from runs their thread keeps; those never meet the
// identifiers of parts made one by one, on any thread. New entries' change stamps come from
// runs the same way: unique, and never above the latest stamp the counter reports.
TEST(CRawItemPartTest, DecodedPartsAndNewEntriesStayUniqueAcrossThreads) {
  // The same encoded entry is decoded over and over, so equal identifiers could come only from how
  // they are handed out and not from differences in the data.
  CPhonebookItem source;
  for (const char16_t* number : {u"+420601000001", u"+420601000002", u"+420601000003"}) {
    ASSERT_NE(source.AddNumberPart(PBN_TYPE_MOBILE, number, 0x91), nullptr);
  }
  const items_test::Bytes bytes = items_test::Encode(source);

  constexpr int kThreads = 4;
  constexpr int kPerThread = 3000;
  std::vector<std::vector<DWORD>> ids(kThreads);
  std::vector<std::vector<std::uint32_t>> stamps(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Threads 0 and 2 decode while 1 and 3 make parts one by one, so both sources of
        // identifiers are in use at the same time and would collide if their ranges overlapped.
        if (t % 2 == 0) {
          CPhonebookItem item;
          // Read before the decode, while it is still the stamp the entry got when it was made.
          stamps[t].push_back(item.GetChangeStamp());
          (void)items_test::DecodeInto(item, bytes);
          for (std::size_t p = 0; p < item.GetPartCount(); ++p) {
            ids[t].push_back(item.GetPart(p)->GetUniqueId());
          }
        } else {
          ids[t].push_back(CRawItemPart(nullptr, PBN_TYPE_EMPTY).GetUniqueId());
          stamps[t].push_back(CPhonebookItem().GetChangeStamp());
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::set<DWORD> allIds;
  std::size_t idCount = 0;
  for (const auto& run : ids) {
    allIds.insert(run.begin(), run.end());
    idCount += run.size();
  }
  // Three numbers per decoded entry, one part per made one.
  EXPECT_EQ(idCount, static_cast<std::size_t>(kThreads / 2 * kPerThread * 3 + kThreads / 2 * kPerThread));
  EXPECT_EQ(allIds.size(), idCount);
  std::set<std::uint32_t> allStamps;
  for (const auto& run : stamps) {
    allStamps.insert(run.begin(), run.end());
  }
  EXPECT_EQ(allStamps.size(), static_cast<std::size_t>(kThreads * kPerThread));
  // The set is sorted, so its last element is the highest stamp handed out. The counter is read
  // after the joins, when no thread can still be drawing from it.
  EXPECT_LE(*allStamps.rbegin(), LatestChangeStamp());
}

// A decode constructs its common parts itself and leaves the rest to the part factory; both
// draw on the entry's run of identifiers, so the parts of one entry never share one and
// number in the order they were made.
TEST(CRawItemPartTest, PartsOfOneDecodeNumberInTheOrderTheyWereMade) {
  using streams_test::Item;
  const items_test::Bytes bytes = items_test::Concat(
      {items_test::ItemHead(1, u"A"), items_test::Record(0x0301, items_test::U32(5)),  // brings an empty number
       items_test::Record(0x0101, {0x81, '1', 0}),
       items_test::Record(0x0501, items_test::Concat({Item(ITEM_FORMAT_WTEXT, 11, items_test::Utf16(u"Brno")),
                                                      Item(ITEM_FORMAT_WTEXT, 13, items_test::Utf16(u"602"))})),
       items_test::Record(0x0209, items_test::Utf16(u"note")), items_test::Record(0xFF01, {1, 2}),
       items_test::Record(0x0103, {0x81, '2', 0})});
  // A class read does not count an entry's parts before it decodes them.
  for (const Made made : {Made::kDecodedInto, Made::kByTheDecode, Made::kByTheDecodeInAClassRead}) {
    SCOPED_TRACE(static_cast<int>(made));
    const std::unique_ptr<CPhonebookItem> item = MakeEntry(bytes, made);
    ASSERT_NE(item, nullptr);
    // Six records give seven parts: the timestamp comes before any number, so an empty number is
    // made for it.
    ASSERT_EQ(item->GetPartCount(), 7u);
    std::set<DWORD> ids;
    // Identifiers must rise strictly from part to part, and starting at 0 also requires the first
    // one to be above 0. The address's two sub-parts are left out of this order and only have to
    // be unique.
    DWORD previous = 0;
    for (std::size_t i = 0; i < item->GetPartCount(); ++i) {
      const DWORD id = item->GetPart(i)->GetUniqueId();
      EXPECT_GT(id, previous) << i;
      previous = id;
      ids.insert(id);
      if (const auto* address = dynamic_cast<const CAddressPart*>(item->GetPart(i)); address != nullptr) {
        for (const auto& [type, sub] : address->GetSubParts()) {
          ids.insert(sub->GetUniqueId());
        }
      }
    }
    EXPECT_EQ(ids.size(), 9u) << "seven parts and two sub-parts, each its own";
    // A part made after the decode must number above everything in the entry, sub-parts included,
    // so the decode cannot have used identifiers that the counter had not yet passed.
    EXPECT_GT(CRawItemPart(nullptr, PBN_TYPE_EMPTY).GetUniqueId(), *ids.rbegin());
  }
}

// A run reserved for more parts than came gives the rest to the thread's next run, so that
// entries decoded one after the other number without gaps; a run that a run inside it drew
// on meanwhile gives nothing back, and no identifier is handed out twice.
TEST(CRawItemPartTest, IdentifiersLeftOfARunGoToTheNextOne) {
  // The inner blocks decide when each run ends, and a run gives back what it has left in its
  // destructor. Say the first run takes n: its other 31 go back to the thread, and the outer run,
  // asking for exactly 31, begins at n + 1.
  DWORD taken = 0;
  {
    CRawItemPart::CIdReservation run(32);
    taken = run.Take();
  }
  DWORD outerTaken = 0;
  DWORD innerTaken = 0;
  {
    CRawItemPart::CIdReservation outer(31);
    outerTaken = outer.Take();
    EXPECT_EQ(outerTaken, taken + 1) << "the 31 left of the first run";
    {
      // The outer run holds all that the thread had left, so these four come from elsewhere. If
      // the inner run takes m, it gives back m + 1 to m + 3 when its block ends, while the outer
      // run is still open.
      CRawItemPart::CIdReservation inner(4);
      innerTaken = inner.Take();
    }
  }
  // Made after both runs have ended, so it would show if the outer run had put its own rest in
  // place of the inner one's. It must get m + 1, the second of the inner run's four.
  CRawItemPart::CIdReservation next(1);
  const DWORD nextTaken = next.Take();
  EXPECT_NE(nextTaken, outerTaken);
  EXPECT_NE(nextTaken, innerTaken);
  EXPECT_EQ(nextTaken, innerTaken + 1) << "what the inner run left, not the outer run's rest";
}

// Numbers go by their text. A timestamp or date is not empty even when it holds no time or 0. An
// account counts as empty when only its fourth text is set, while the third alone is enough to
// make it non-empty.
TEST(CRawItemPartTest, IsEmptyByKind) {
  CPhonebookItem item;
  EXPECT_TRUE(item.GetItemPart()->IsEmpty());
  EXPECT_TRUE(item.AddNumberPart(0x0101, u"", 0x81)->IsEmpty());
  EXPECT_FALSE(item.AddNumberPart(0x0101, u"5", 0x81)->IsEmpty());
  EXPECT_FALSE(item.AddTimestampPart(0x0301, nullptr, kNoTimestamp)->IsEmpty());
  EXPECT_FALSE(item.AddFileTimePart(0x0401, 0)->IsEmpty());
  EXPECT_TRUE(item.AddAccountPart(u"", u"", u"", u"data set only", false)->IsEmpty());
  EXPECT_FALSE(item.AddAccountPart(u"", u"", u"l", u"", false)->IsEmpty());
}

TEST(CRawItemPartTest, DumpLines) {
  // The capture has to exist before the dumps, since it sees only what is logged while it is
  // alive.
  streams_test::CLogCapture log;
  CPhonebookItem item;
  item.GetItemPart()->Dump();
  ASSERT_EQ(item.AddText(0x0207, u"x@y"), 0u);
  item.GetPart(0)->Dump();
  EXPECT_TRUE(log.Contains("    0x0001 item part")) << log.Dump();
  EXPECT_TRUE(log.Contains("    0x0207 type contains: x@y")) << log.Dump();
}

// Column texts --------------------------------------------------------------------------

std::u16string Column(const CRawItemPart& part, int column, std::u16string preset = u"preset") {
  const CTableStrings strings;
  part.GetColumnText(column, preset, strings);
  return preset;
}

// Turns a calendar day into the 64-bit count that date parts store. FILETIME counts from the start
// of 1601, so that is the earliest year it can take.
ULONGLONG FileTimeOf(WORD year, WORD month, WORD day) {
  SYSTEMTIME time;
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  FILETIME fileTime;
  EXPECT_TRUE(SystemTimeToFileTime(&time, &fileTime));
  return FileTimeToU64(fileTime);
}

// Columns 0 and 1 come from the entry, its index and label, and the item part shows dashes in the
// other two. A continuation part leaves the first two blank.
TEST(PartColumnTextTest, BaseColumnsShowTheItem) {
  CPhonebookItem item;
  item.SetIndex(7);
  item.SetLabel(u"Ann");
  CRawItemPart* part = item.GetItemPart();
  EXPECT_EQ(Column(*part, 0), u"7");
  EXPECT_EQ(Column(*part, 1), u"Ann");
  EXPECT_EQ(Column(*part, 2), u"------");
  EXPECT_EQ(Column(*part, 3), u"------");
  part->AddFlags(PART_FLAG_CONTINUATION);
  EXPECT_EQ(Column(*part, 0), u"");
  EXPECT_EQ(Column(*part, 1), u"");

  streams_test::CLogCapture log;
  // Only 0 to 3 are columns. An index on either side clears the text, so the preset does not
  // survive, and is logged with its number.
  EXPECT_EQ(Column(*part, 4), u"");
  EXPECT_EQ(Column(*part, -1), u"");
  EXPECT_TRUE(log.Contains("Invalid index requested: 4"));
  EXPECT_TRUE(log.Contains("Invalid index requested: -1"));
}

TEST(PartColumnTextTest, ValueAndDetailByKind) {
  CPhonebookItem item;
  CNumberPart* number = item.AddNumberPart(0x0101, u"123", 0x81);
  CNumberPart* empty = item.AddNumberPart(0x0101, u"", 0x81);
  CAddressPart* address = item.AddAddressPart(0x0501);
  (void)address->AddPart(PBN_TYPE_ZIP, u"602 00");
  (void)address->AddPart(PBN_TYPE_CITY, u"Brno");
  // The fields are added in an order that differs from the one shown, so the expected text can
  // only come from the part's own order: street first and zip last.
  CAddressPart* full = item.AddAddressPart(0x0501);
  const std::pair<WORD, std::u16string> fields[] = {
      {PBN_TYPE_ZIP, u"zip"},     {PBN_TYPE_COUNTRY, u"country"}, {PBN_TYPE_STATE, u"state"},
      {PBN_TYPE_CITY, u"city"},   {PBN_TYPE_POBOX, u"box"},       {PBN_TYPE_ADDREXT, u"ext"},
      {PBN_TYPE_STREET, u"street"}};
  for (const auto& [type, text] : fields) {
    (void)full->AddPart(type, text);
  }
  // A date in 1601 stands for one without a year and is shown with the current year, so the
  // expected text has to be worked out when the test runs. UTC matches the zone pinned above.
  // tm_year counts from 1900, so 131 % 100 gives "31" for 2031.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  ::gmtime_r(&now, &today);
  char year[8];
  std::snprintf(year, sizeof(year), "%02d", today.tm_year % 100);

  // Times below 86400 seconds show only the time of day, so 3600 gives 01:00:00, while 86400
  // itself is the first to show a date, 01/02/70. A timestamp's value is the text of its number,
  // or a fixed string if that is empty or there is none. An account falls back from name and label
  // to either alone, then to its second text.
  struct Case {
    const char* name;
    CRawItemPart* part;
    int column;
    std::u16string expected;
  } cases[] = {
      {"number value", number, 2, u"123"},
      {"number detail", number, 3, u"Text"},
      {"timestamp of a number", item.AddTimestampPart(0x0301, number, 3600), 2, u"123"},
      {"timestamp of an empty number", item.AddTimestampPart(0x0301, empty, 3600), 2, u"Time stamp"},
      {"unbound timestamp", item.AddTimestampPart(0x0301, nullptr, 3600), 2, u"Time stamp"},
      {"time of day", item.AddTimestampPart(0x0301, number, 3600), 3, u"01:00:00"},
      {"date and time", item.AddTimestampPart(0x0301, number, 86400), 3, u"01/02/70 00:00:00"},
      {"no time", item.AddTimestampPart(0x0301, number, kNoTimestamp), 3, u"123"},
      {"date", item.AddFileTimePart(0x0401, FileTimeOf(1602, 3, 4)), 2, u"03/04/02"},
      {"date without a year", item.AddFileTimePart(0x0401, FileTimeOf(1601, 5, 6)), 2,
       u"05/06/" + std::u16string(year, year + 2)},
      {"date detail unchanged", item.AddFileTimePart(0x0401, 0), 3, u"preset"},
      {"city and zip", address, 2, u"Brno, 602 00"},
      {"address order", full, 2, u"street, ext, box, city, state, country, zip"},
      {"address detail", full, 3, u"------"},
      {"account name and label", item.AddAccountPart(u"Me", u"t", u"Work", u"", true), 2, u"Me (Work)"},
      {"account name", item.AddAccountPart(u"Me", u"t", u"", u"", true), 2, u"Me"},
      {"account label", item.AddAccountPart(u"", u"t", u"Work", u"", true), 2, u"Work"},
      {"account type", item.AddAccountPart(u"", u"t", u"", u"", true), 2, u"t"},
      {"account detail", item.AddAccountPart(u"", u"t", u"", u"", true), 3, u"------"},
  };
  for (const Case& c : cases) {
    // Both sides are turned into UTF-8 so that a failure prints readable text.
    EXPECT_EQ(ToUtf8(Column(*c.part, c.column)), ToUtf8(c.expected)) << c.name;
  }
}

// The value column of a BLOB names its type and does not show its data; the detail column is left
// as it was. Type 0x0601 added as a BLOB shows the same string as a picture part.
TEST(PartColumnTextTest, BlobsShowTheStringOfTheirType) {
  struct Case {
    WORD type;
    std::u16string expected;
  } cases[] = {
      {0xFF01, u"Group"},      {0xFF02, u"Picture"},     {0xFF03, u"Ring tone"},
      {0xFF04, u"Voice dial"}, {0xFFFF, u"Binary data"}, {0x0601, u"Picture"},
  };
  for (const Case& c : cases) {
    CPhonebookItem item;
    ASSERT_EQ(item.AddBLOBPart(c.type, Bytes{1}.data(), 1), 0u);
    EXPECT_EQ(Column(*item.GetPart(0), 2), c.expected) << c.type;
    EXPECT_EQ(Column(*item.GetPart(0), 3), u"preset") << c.type;
  }
  CPhonebookItem item;
  CPicturePart* picture = item.AddPicturePart(0x0601);
  EXPECT_EQ(Column(*picture, 2), u"Picture");
  streams_test::CLogCapture log;
  // A type without a string of its own falls back to "Binary data" and is logged. The capture
  // starts only after the table above, so the message must come from this part, which is at index
  // 1 behind the picture.
  ASSERT_EQ(item.AddBLOBPart(0xFE05, Bytes{1}.data(), 1), 0u);
  EXPECT_EQ(Column(*item.GetPart(1), 2), u"Binary data");
  EXPECT_TRUE(log.Contains("*: Unknown item type: 0xFE05..."));
}

TEST(PartColumnTextTest, MissingStringsGiveEmptyTexts) {
  CPhonebookItem item;
  CNumberPart* number = item.AddNumberPart(0x0101, u"", 0x81);
  // An empty table stands for strings that cannot be found. The column must then be cleared;
  // keeping the old text would show one part's text beside another.
  const CTableStrings none(std::map<UINT, std::u16string>{});
  std::u16string text = u"x";
  number->GetColumnText(3, text, none);
  EXPECT_EQ(text, u"");
  // The assignment in the argument puts "x" back and passes the same variable on. The timestamp's
  // number has no text, so the value has to come from the string table, which has none.
  item.AddTimestampPart(0x0301, number, 1)->GetColumnText(2, text = u"x", none);
  EXPECT_EQ(text, u"");
}

// Each run becomes one space wherever it stands: "\r\n" in front leaves a leading space, and a
// single control character at the end a trailing one, so nothing is trimmed. Two runs parted by a
// letter give two spaces.
TEST(PartColumnTextTest, RunsOfControlCharactersBecomeOneSpace) {
  struct Case {
    std::u16string text;
    std::u16string shown;
  } cases[] = {
      {u"a\t\nb", u"a b"},
      {u"\r\na", u" a"},
      {u"a\x01", u"a "},
      {u"a\tb\nc", u"a b c"},
      {u"plain", u"plain"},
  };
  for (const Case& c : cases) {
    CPhonebookItem item;
    ASSERT_EQ(item.AddText(0x0209, c.text), 0u);
    item.SetLabel(c.text);
    EXPECT_EQ(Column(*item.GetPart(0), 2), c.shown);
    EXPECT_EQ(Column(*item.GetPart(0), 1), c.shown) << "the name column too";
  }
}

}  // namespace
