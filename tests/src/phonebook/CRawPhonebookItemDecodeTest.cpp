// Decoding item streams: every record format, truncation, oversize and unknown records,
// default marks, chunked pictures, accounts, read errors, and sources that deliver in pieces.
#include <gtest/gtest.h>

#include <set>

#include "platform/win/WinError.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace items_test;
using streams_test::Item;
using streams_test::ItemWithLength;

// Short names keep the rows of the table below readable. Both are single conditions of the item's
// flags, so they can be combined, as in the row UnknownFormatCutStops, which expects D | U.
constexpr DWORD D = STREAM_FLAG_DAMAGED;
constexpr DWORD U = STREAM_FLAG_UNKNOWN;

// Index 1 and an empty label, the shortest head that lets records follow. It takes 8 bytes: a
// 4-byte index and a 4-byte label length of zero.
const Bytes kHead = ItemHead(1, u"");
// A record after the case's subject, to show that decoding went on (or stopped).
const Bytes kTail = Record(0x0209, Utf16(u"end"));
// The form in which Describe prints kTail. It must be changed together with kTail, because rows
// use its presence or absence in the description to tell whether decoding got past their subject.
const std::string kTailText = "0209 \"end\"";

// Wraps the expected parts and names in the text that Describe gives for an item starting with
// kHead. The default tail holds the values of an item whose stream has no sync, mode or extra
// record: an empty sync, mode 1 and extra 0. Rows with another index or label must spell out the
// whole description.
std::string Expect(const std::string& parts, const std::string& names = "",
                   const std::string& tail = " sync= mode=1 extra=0") {
  return "idx=1 label=\"\" names{" + names + "} parts[" + parts + "]" + tail;
}

// One row of the table: a complete stream and the three things a decode of it must leave behind.
// The flags tell what was wrong with the data, the description tells how much of it was still
// taken, and both are needed to tell a skipped record from a stopped decode.
struct DecodeCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and may hold
  // only letters, digits and underscores; gtest refuses other names.
  const char* name;
  Bytes stream;
  // Zero in every row. Damage and unknown records are reported through the flags, while a nonzero
  // result comes from a source that fails, which ReadErrorsStopWithTheirCode covers.
  DWORD result;
  // The exact combination of D and U. Surplus bytes at the end of a record raise neither: a number
  // record of 4 bytes holds the type, one whole UTF-16 unit and half a unit, and the half is
  // dropped without a flag.
  DWORD flags;
  // Parts stand in list order. A star marks the default, and "->#1" after a timestamp is the
  // position in that list of the number it belongs to.
  std::string description;
};

// Holds no state of its own; each row runs as a separate test with a new item, so no row can
// depend on what another one decoded.
class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesAsTheRecordTablesSay) {
  const DecodeCase& c = GetParam();
  CPhonebookItem item;
  const DecodeOutcome outcome = DecodeInto(item, c.stream);
  EXPECT_EQ(outcome.result, c.result);
  // Other flags of the item are masked out before the comparison. With the mask in place the
  // equality works both ways: a missing flag fails the row, and so does an unexpected one.
  EXPECT_EQ(outcome.flags & (D | U), c.flags);
  EXPECT_EQ(Describe(item), c.description);
}

// Builds an account record from its version and the fields that version carries. Version 0 has two
// texts, version 1 adds a third, version 2 adds a DWORD that is read as a yes or no (5 comes out
// as 1), and version 3 adds a fourth text. The caller must pass the fields in that order, since
// nothing in the data names them.
Bytes Account(DWORD version, std::initializer_list<Bytes> fields) {
  Bytes data = U32(version);
  for (const Bytes& field : fields) {
    data.insert(data.end(), field.begin(), field.end());
  }
  // The record gets the true length of its data even when a field inside claims more. That lets a
  // row put a false text length into an otherwise whole record and check that the record after it
  // is still found.
  return Record(0xFE06, data);
}
// The length in front of an account text counts bytes, so "n" is written as 2 followed by one
// unit. The label in the item's head differs: its length counts units, and "Ann" has a 3 there.
Bytes Counted(const std::u16string& text) { return Concat({U32(2 * text.size()), Utf16(text)}); }

// One item each for the MIME type, the file name and the picture bytes. The MIME type is in 8-bit
// characters while the file name is UTF-16, so a decoder that mixed up the two would show it in
// the description.
const Bytes kPicturePayload = Concat({Item(7, 1, streams_test::Ansi("image/png")),
                                      Item(2, 29, Utf16(u"a.png")), Item(6, 12, {1, 2, 3})});

// Splits one record's data over two chunk records: 0xFE01 says that more follows, 0xFE02 ends the
// run. The lead, a zero WORD and the type of the joined record, stands once at the front of the
// run and not in each chunk. firstPiece must not exceed the payload's size, or the iterators below
// run past the end.
Bytes ChunkRun(WORD realType, const Bytes& payload, std::size_t firstPiece) {
  Bytes joined = Concat({U16(0), U16(realType), payload});
  // The 4 bytes are the two WORDs of the lead, which firstPiece does not count. With firstPiece 5
  // the first chunk holds 9 bytes and the seam falls inside the first item, so the items can be
  // read only after the chunks are joined.
  const Bytes first(joined.begin(), joined.begin() + 4 + firstPiece);
  const Bytes last(joined.begin() + 4 + firstPiece, joined.end());
  return Concat({Record(0xFE01, first), Record(0xFE02, last)});
}

// The rows separate two kinds of fault. A record that is whole but too short for its format is
// flagged and passed over: a timestamp of length 2 still lets kTail be decoded. A record that
// claims more bytes than the stream has ends the decode, though text that did arrive is kept, as
// "12" is in NumberTextCut. Faulty chunk runs end the decode even when their record is whole. In
// TimestampCutStops the empty number made for the timestamp remains, because it is added before
// the time is read.
INSTANTIATE_TEST_SUITE_P(
    Records, DecodeTable,
    ::testing::Values(
        // Head of the stream.
        DecodeCase{"IndexOnlyIsAnEmptyItem", U32(5), 0, 0,
                   "idx=5 label=\"\" names{} parts[] sync= mode=1 extra=0"},
        DecodeCase{"IndexCut", {5, 0, 0}, 0, D, "idx=-1 label=\"\" names{} parts[] sync= mode=1 extra=0"},
        DecodeCase{"LabelLengthCut", Concat({U32(5), {3, 0}}), 0, D,
                   "idx=5 label=\"\" names{} parts[] sync= mode=1 extra=0"},
        DecodeCase{"LabelCut", Concat({U32(5), U32(3), Utf16(u"An")}), 0, D,
                   "idx=5 label=\"An\" names{} parts[] sync= mode=1 extra=0"},
        DecodeCase{"LabelOddBytesKeepWholeUnits", Concat({U32(5), U32(2), Utf16(u"A"), {0x42}}), 0, D,
                   "idx=5 label=\"A\" names{} parts[] sync= mode=1 extra=0"},
        DecodeCase{"LabelAboveBoundStops", Concat({U32(5), U32(10241), kTail}), 0, D,
                   "idx=5 label=\"\" names{} parts[] sync= mode=1 extra=0"},
        DecodeCase{"RecordTypeCut", Concat({kHead, kTail, {0x01}}), 0, D, Expect(kTailText)},
        DecodeCase{"RecordLengthCut", Concat({kHead, kTail, {0x01, 0x01, 0x07}}), 0, D, Expect(kTailText)},
        // Numbers.
        DecodeCase{"Number", Concat({kHead, Record(0x0103, Concat({{0x91}, Utf16(u"123")}))}), 0, 0,
                   Expect("0103 n91 \"123\"")},
        DecodeCase{"NumberOfLengthOneHasNoText", Concat({kHead, Record(0x0101, {0x81}), kTail}), 0, 0,
                   Expect("0101 n81 \"\" | " + kTailText)},
        DecodeCase{"NumberOfLengthZeroIsDropped", Concat({kHead, Record(0x0101, {}), kTail}), 0, D,
                   Expect(kTailText)},
        DecodeCase{"NumberTypeCut", Concat({kHead, RecordWithLength(0x0101, 7, {})}), 0, D, Expect("")},
        DecodeCase{"NumberTextCut", Concat({kHead, RecordWithLength(0x0101, 7, Concat({{0x81}, Utf16(u"12")}))}),
                   0, D, Expect("0101 n81 \"12\"")},
        DecodeCase{"NumberOddLengthKeepsWholeUnits",
                   Concat({kHead, Record(0x0101, Concat({{0x81}, Utf16(u"4"), {0x35}})), kTail}), 0, 0,
                   Expect("0101 n81 \"4\" | " + kTailText)},
        DecodeCase{"NumberIsNormalised", Concat({kHead, Record(0x0101, Concat({{0x81}, Utf16(u"+1 (P)-W#*x9")}))}),
                   0, 0, Expect("0101 n81 \"+1pw#*9\"")},
        // Long numbers are tested several units at a time: what stops such a run at any place
        // of it must still be rewritten, and a unit that only looks like a digit in its low
        // byte is no digit.
        DecodeCase{"LongNumberOfDigitsOnly", Concat({kHead, Record(0x0101, Concat({{0x91}, Utf16(u"+4206012345678")}))}),
                   0, 0, Expect("0101 n91 \"+4206012345678\"")},
        DecodeCase{"NumberRewrittenAfterEightDigits",
                   Concat({kHead, Record(0x0101, Concat({{0x81}, Utf16(u"12345678 9:0P")}))}), 0, 0,
                   Expect("0101 n81 \"1234567890p\"")},
        DecodeCase{"NumberWithAUnitWhoseLowByteIsADigit",
                   Concat({kHead, Record(0x0101, Concat({{0x81}, Utf16(u"12\u01333456")}))}), 0, 0,
                   Expect("0101 n81 \"123456\"")},
        // Texts and name fields.
        DecodeCase{"Text", Concat({kHead, Record(0x0207, Utf16(u"a@b"))}), 0, 0, Expect("0207 \"a@b\"")},
        DecodeCase{"TextOddLengthKeepsWholeUnits", Concat({kHead, Record(0x0209, Concat({Utf16(u"ab"), {0x63}})), kTail}),
                   0, 0, Expect("0209 \"ab\" | " + kTailText)},
        DecodeCase{"TextCut", Concat({kHead, RecordWithLength(0x0209, 8, Utf16(u"ab"))}), 0, D, Expect("0209 \"ab\"")},
        DecodeCase{"NameTypesGoToNameFields",
                   Concat({kHead, Record(0x0214, Utf16(u"Q")), Record(0x0201, Utf16(u"Ann")),
                           Record(0x0216, Utf16(u"Jr")), Record(0x0215, Utf16(u"Dr")),
                           Record(0x0202, Utf16(u"Lee"))}),
                   0, 0, Expect("", "0201=\"Ann\" 0202=\"Lee\" 0214=\"Q\" 0215=\"Dr\" 0216=\"Jr\"")},
        DecodeCase{"LaterNameReplacesEarlier",
                   Concat({kHead, Record(0x0201, Utf16(u"A")), Record(0x0201, Utf16(u"B"))}), 0, 0,
                   Expect("", "0201=\"B\"")},
        // Timestamps.
        DecodeCase{"TimestampBindsToTheLastNumber",
                   Concat({kHead, Record(0x0103, {0x81}), Record(0x0105, {0x81}), Record(0x0301, U32(100)),
                           Record(0x0302, U32(200))}),
                   0, 0, Expect("0103 n81 \"\" | 0105 n81 \"\" | 0301 t=100 ->#1 | 0302 t=200 ->#1")},
        DecodeCase{"TimestampWithoutNumberGetsAnEmptyNumber", Concat({kHead, Record(0x0301, U32(7))}), 0, 0,
                   Expect("0101 n81 \"\" | 0301 t=7 ->#0")},
        DecodeCase{"TimestampTooShortIsSkipped", Concat({kHead, Record(0x0301, {1, 2}), kTail}), 0, D,
                   Expect(kTailText)},
        DecodeCase{"TimestampRestIsSkipped", Concat({kHead, Record(0x0301, Concat({U32(9), {0xEE, 0xEE}})), kTail}),
                   0, 0, Expect("0101 n81 \"\" | 0301 t=9 ->#0 | " + kTailText)},
        DecodeCase{"TimestampCutStops", Concat({kHead, RecordWithLength(0x0301, 4, {1, 2})}), 0, D,
                   Expect("0101 n81 \"\"")},
        // File times.
        DecodeCase{"FileTime", Concat({kHead, Record(0x0401, {8, 7, 6, 5, 4, 3, 2, 1})}), 0, 0,
                   Expect("0401 ft=72623859790382856")},
        DecodeCase{"FileTimeTooShortIsSkipped", Concat({kHead, Record(0x0401, {1, 2, 3, 4}), kTail}), 0, D,
                   Expect(kTailText)},
        DecodeCase{"FileTimeRestIsSkipped", Concat({kHead, Record(0x0402, {1, 0, 0, 0, 0, 0, 0, 0, 9}), kTail}), 0, 0,
                   Expect("0402 ft=1 | " + kTailText)},
        DecodeCase{"FileTimeCutStops", Concat({kHead, RecordWithLength(0x0401, 8, {1, 2, 3})}), 0, D, Expect("")},
        // Addresses.
        DecodeCase{"Address",
                   Concat({kHead, Record(0x0501, Concat({Item(2, 11, Utf16(u"Rome")), Item(2, 15, Utf16(u"Via 1"))}))}),
                   0, 0, Expect("0501 {020B=\"Rome\" 020F=\"Via 1\"}")},
        DecodeCase{"AddressUnknownItemsAreNotFlagged",
                   Concat({kHead, Record(0x0501, Concat({Item(2, 1, Utf16(u"x")), Item(3, 11, U32(1)),
                                                         Item(2, 13, Utf16(u"123"))})), kTail}),
                   0, 0, Expect("0501 {020D=\"123\"} | " + kTailText)},
        DecodeCase{"AddressCutBetweenItems",
                   Concat({kHead, RecordWithLength(0x0501, 40, Item(2, 11, Utf16(u"Rome")))}), 0, D,
                   Expect("0501 {020B=\"Rome\"}")},
        DecodeCase{"AddressItemCutInsideRecord",
                   Concat({kHead, Record(0x0501, ItemWithLength(2, 11, 50, Utf16(u"Ro"))), kTail}), 0, D,
                   Expect("0501 {020B=\"Ro\"} | " + kTailText)},
        // Pictures.
        DecodeCase{"Picture", Concat({kHead, Record(0x0601, kPicturePayload)}), 0, 0,
                   Expect("0601 mime=\"image/png\" file=\"a.png\" linked=0 data=3")},
        DecodeCase{"LinkedPicture", Concat({kHead, Record(0x0601, Item(2, 37, Utf16(u"b.jpg")))}), 0, 0,
                   Expect("0601 mime=\"\" file=\"b.jpg\" linked=1 data=0")},
        DecodeCase{"PictureUnknownItemIsFlagged",
                   Concat({kHead, Record(0x0601, Concat({Item(5, 1, {1}), Item(6, 12, {9})})), kTail}), 0, U,
                   Expect("0601 mime=\"\" file=\"\" linked=0 data=1 | " + kTailText)},
        DecodeCase{"PictureCutBetweenItems",
                   Concat({kHead, RecordWithLength(0x0601, 60, Item(7, 1, streams_test::Ansi("image/gif")))}), 0, D,
                   Expect("0601 mime=\"image/gif\" file=\"\" linked=0 data=0")},
        // Chunked pictures.
        DecodeCase{"ChunkRun", Concat({kHead, ChunkRun(0x0601, kPicturePayload, 5), kTail}), 0, 0,
                   Expect("0601 mime=\"image/png\" file=\"a.png\" linked=0 data=3 | " + kTailText)},
        DecodeCase{"SingleLastChunk",
                   Concat({kHead, Record(0xFE02, Concat({U16(0), U16(0x0601), Item(6, 12, {7, 7})}))}), 0, 0,
                   Expect("0601 mime=\"\" file=\"\" linked=0 data=2")},
        DecodeCase{"TwoChunkRunsAreIndependent",
                   Concat({kHead, ChunkRun(0x0601, Item(6, 12, {1}), 3),
                           ChunkRun(0x0601, Item(2, 37, Utf16(u"l.png")), 4)}),
                   0, 0, Expect("0601 mime=\"\" file=\"\" linked=0 data=1 | 0601 mime=\"\" file=\"l.png\" linked=1 data=0")},
        DecodeCase{"ChunkRunWithoutZeroLeadEnds",
                   Concat({kHead, Record(0xFE02, Concat({U16(1), U16(0x0601), Item(6, 12, {1})})), kTail}), 0, D,
                   Expect("")},
        DecodeCase{"ChunkRunOfAnotherFormatEnds",
                   Concat({kHead, Record(0xFE02, Concat({U16(0), U16(0x0103), {0x81}})), kTail}), 0, D, Expect("")},
        DecodeCase{"ChunkRunShorterThanItsLeadEnds", Concat({kHead, Record(0xFE02, {0, 0, 1}), kTail}), 0, D,
                   Expect("")},
        DecodeCase{"ChunkCutEnds", Concat({kHead, RecordWithLength(0xFE01, 20, {0, 0, 1, 6})}), 0, D, Expect("")},
        // Extras.
        DecodeCase{"DefaultModeZero", Concat({kHead, Record(0xFE03, U32(0))}), 0, 0,
                   Expect("", "", " sync= mode=0 extra=0")},
        DecodeCase{"DefaultModeRestIsSkipped", Concat({kHead, Record(0xFE03, Concat({U32(2), {9, 9}})), kTail}), 0, 0,
                   Expect(kTailText, "", " sync= mode=2 extra=0")},
        DecodeCase{"DefaultModeTooShort", Concat({kHead, Record(0xFE03, {0, 0}), kTail}), 0, D, Expect(kTailText)},
        DecodeCase{"DefaultMarkMarksTheNextNumber",
                   Concat({kHead, Record(0x0101, {0x81}), Record(0xFE04, {}), Record(0x0103, {0x81})}), 0, 0,
                   Expect("0101 n81 \"\" | 0103* n81 \"\"")},
        DecodeCase{"DefaultMarkMarksTheNextText", Concat({kHead, Record(0xFE04, {}), Record(0x0207, Utf16(u"m"))}),
                   0, 0, Expect("0207* \"m\"")},
        DecodeCase{"DefaultMarkDoesNotPassATimestamp",
                   Concat({kHead, Record(0x0101, {0x81}), Record(0xFE04, {}), Record(0x0301, U32(1)),
                           Record(0x0103, {0x81})}),
                   0, 0, Expect("0101 n81 \"\" | 0301 t=1 ->#0 | 0103 n81 \"\"")},
        DecodeCase{"DefaultMarkBeforeANameMarksNothing",
                   Concat({kHead, Record(0x0101, {0x81}), Record(0xFE04, {}), Record(0x0201, Utf16(u"A"))}), 0, 0,
                   Expect("0101 n81 \"\"", "0201=\"A\"")},
        DecodeCase{"ExtraFlagDataIsSkipped", Concat({kHead, Record(0xFE07, {1, 2}), kTail}), 0, 0,
                   Expect(kTailText, "", " sync= mode=1 extra=1")},
        DecodeCase{"OtherExtrasAreSkippedQuietly", Concat({kHead, Record(0xFE09, {1, 2, 3}), kTail}), 0, 0,
                   Expect(kTailText)},
        DecodeCase{"ExtraCutStops", Concat({kHead, RecordWithLength(0xFE09, 9, {1})}), 0, D, Expect("")},
        DecodeCase{"MasterId", Concat({kHead, Record(0xFE05, U32(0x2A))}), 0, 0, Expect("FE05 blob=2A000000")},
        DecodeCase{"ShortAccountIsABlob", Concat({kHead, Record(0xFE06, {1, 2, 3})}), 0, 0, Expect("FE06 blob=010203")},
        // Accounts by version.
        DecodeCase{"AccountVersion0", Concat({kHead, Account(0, {Counted(u"n"), Counted(u"t")}), kTail}), 0, 0,
                   Expect("FE06 acct(\"n\",\"t\",\"\",\"\",1) | " + kTailText)},
        DecodeCase{"AccountVersion1", Concat({kHead, Account(1, {Counted(u"n"), Counted(u"t"), Counted(u"l")})}), 0, 0,
                   Expect("FE06 acct(\"n\",\"t\",\"l\",\"\",1)")},
        DecodeCase{"AccountVersion2",
                   Concat({kHead, Account(2, {Counted(u"n"), Counted(u"t"), Counted(u"l"), U32(0)})}), 0, 0,
                   Expect("FE06 acct(\"n\",\"t\",\"l\",\"\",0)")},
        DecodeCase{"AccountVersion3",
                   Concat({kHead, Account(3, {Counted(u"n"), Counted(u""), Counted(u"l"), U32(5), Counted(u"d")})}),
                   0, 0, Expect("FE06 acct(\"n\",\"\",\"l\",\"d\",1)")},
        DecodeCase{"AccountTrailingBytesAreSkipped",
                   Concat({kHead, Account(0, {Counted(u"n"), Counted(u"t"), {7, 7, 7}}), kTail}), 0, 0,
                   Expect("FE06 acct(\"n\",\"t\",\"\",\"\",1) | " + kTailText)},
        DecodeCase{"AccountTextPastItsRecordStaysInside",
                   Concat({kHead, Account(0, {Counted(u"n"), U32(0x7FFFFFF0), Utf16(u"tt")}), kTail}), 0, D,
                   Expect("FE06 acct(\"n\",\"tt\",\"\",\"\",1) | " + kTailText)},
        // Hints and the synchronization identifier.
        DecodeCase{"Hint", Concat({kHead, Record(0xFF02, {1, 2})}), 0, 0, Expect("FF02 blob=0102")},
        DecodeCase{"HintCutKeepsWhatCame", Concat({kHead, RecordWithLength(0xFF02, 6, {1, 2})}), 0, D,
                   Expect("FF02 blob=0102")},
        DecodeCase{"SyncIdIsNoPart", Concat({kHead, Record(0xFF05, {0xAB, 0xCD})}), 0, 0,
                   Expect("", "", " sync=ABCD mode=1 extra=0")},
        // Formats the decoder does not take.
        DecodeCase{"AudioIsSkipped", Concat({kHead, Record(0x0701, {1, 2, 3}), kTail}), 0, U, Expect(kTailText)},
        DecodeCase{"AccountFormatIsSkipped", Concat({kHead, Record(0x0801, {1}), kTail}), 0, U, Expect(kTailText)},
        DecodeCase{"ItemPartTypeIsSkipped", Concat({kHead, Record(0x0001, {}), kTail}), 0, U, Expect(kTailText)},
        DecodeCase{"UnknownFormatIsSkipped", Concat({kHead, Record(0x2301, {4, 4}), kTail}), 0, U, Expect(kTailText)},
        DecodeCase{"UnknownFormatCutStops", Concat({kHead, RecordWithLength(0x2301, 9, {4, 4})}), 0, D | U,
                   Expect("")}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Checks the formats side by side in one stream, where the table takes them mostly one at a time.
// The name and the sync identifier do not become parts, and the default mark shows only as the
// star on the number, so the list is shorter than the row of records.
TEST(CRawPhonebookItemDecodeTest, FixtureWithEveryRecordFormat) {
  CPhonebookItem item;
  const DecodeOutcome outcome = DecodeInto(item, LoadItemFixture("item_all_formats.hex"));
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_EQ(outcome.flags, 0u);
  // The file time shows the byte order: its bytes are stored lowest first, and 72623859790382856
  // is 0x0102030405060708. The blobs are printed as they lie in the stream, so the DWORD 0x2A
  // appears as 2A000000.
  EXPECT_EQ(Describe(item),
            "idx=7 label=\"Ann\" names{0202=\"Lee\"} parts[0103* n91 \"123\" | 0301 t=100 ->#0 | "
            "0207 \"a@b\" | 0401 ft=72623859790382856 | 0502 {020B=\"Rome\" 020D=\"00100\"} | "
            "0601 mime=\"image/png\" file=\"a.png\" linked=0 data=4 | FE05 blob=2A000000 | "
            "FE06 acct(\"n\",\"t\",\"\",\"d\",1) | FF01 blob=0500] sync=AABBCC mode=1 extra=1");
}

// The same picture, once in one record and once cut into chunks, must give items that cannot be
// told apart.
TEST(CRawPhonebookItemDecodeTest, ChunkedPictureEqualsTheSingleRecord) {
  CPhonebookItem single;
  CPhonebookItem chunked;
  ASSERT_EQ(DecodeInto(single, LoadItemFixture("item_picture_single.hex")).result, 0u);
  const DecodeOutcome outcome = DecodeInto(chunked, LoadItemFixture("item_picture_chunked.hex"));
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_EQ(outcome.flags, 0u);
  EXPECT_EQ(Describe(chunked), Describe(single));
  // Comparing the two items with each other would also succeed if both came out empty, so one of
  // them is held against a fixed text as well.
  EXPECT_EQ(Describe(single),
            "idx=1 label=\"\" names{} parts[0601 mime=\"image/png\" file=\"a.png\" linked=0 data=4] "
            "sync= mode=1 extra=0");
}

// Every prefix of the fixture decodes without harm; exactly the prefixes that end between
// records come out undamaged.
TEST(CRawPhonebookItemDecodeTest, EveryTruncationOfTheFixtureIsSeen) {
  const Bytes stream = LoadItemFixture("item_all_formats.hex");
  // The offsets below are positions in this very file. If the fixture changes, this stops the test
  // at once instead of letting each prefix fail on its own.
  ASSERT_EQ(stream.size(), 217u);
  // Offsets at which a stream may end without damage. 4 is the end of the index and 14 the end of
  // the label "Ann" (4 + 4 + 6). The mark without data ends at 18, the number at 29 (4 bytes of
  // type and length, 1 of number type, 6 of text) and the timestamp at 37. Zero is not in the set,
  // because an empty stream lacks even the index.
  const std::set<std::size_t> boundaries = {4,  14,  18,  29,  37,  47,  57, 69,
                                            107, 158, 166, 200, 204, 210, 217};
  // Runs up to and including the full size, so the whole stream is checked by the same rule as its
  // prefixes.
  for (std::size_t length = 0; length <= stream.size(); ++length) {
    CPhonebookItem item;
    const DecodeOutcome outcome =
        DecodeInto(item, Bytes(stream.begin(), stream.begin() + static_cast<long>(length)));
    EXPECT_EQ(outcome.result, 0u) << "prefix " << length;
    // An equality of two conditions: a cut inside a record must be flagged, and a cut between
    // records must not be. Testing only the first half would let a decoder pass that flags every
    // stream.
    EXPECT_EQ((outcome.flags & D) == 0, boundaries.count(length) == 1) << "prefix " << length;
    // A cut must not make a known record look like an unknown one, for example by using a type of
    // which only one byte arrived.
    EXPECT_EQ(outcome.flags & U, 0u) << "prefix " << length;
  }
}

// The accepted side of the limit on labels; the row LabelAboveBoundStops has the refused side with
// 10241 units.
TEST(CRawPhonebookItemDecodeTest, LabelOfTheBoundLengthIsAccepted) {
  const std::u16string label(kMaxLabelUnits, u'x');
  CPhonebookItem item;
  const DecodeOutcome outcome = DecodeInto(item, Concat({ItemHead(1, label), kTail}));
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_EQ(outcome.flags, 0u);
  EXPECT_EQ(item.GetLabel(), label);
  // The one part is kTail. It is found only if the label was consumed to its last unit, since
  // otherwise the next record would be read from the middle of the label.
  EXPECT_EQ(item.GetPartCount(), 1u);
}

// A number is the default either by its mark or, in mode 0, by being the first number in the list.
// In the mode 0 case the text is part 0, the unmarked number part 1 and the marked number part 2,
// and part 1 is expected. In the last case the text uses up the mark, so the number behind it
// stays unmarked and there is no default.
TEST(CRawPhonebookItemDecodeTest, DefaultNumber) {
  struct Case {
    const char* name;
    Bytes records;
    int defaultPart;  // position in the part list, -1 for none
  } cases[] = {
      {"no mark", Concat({Record(0x0101, {0x81}), Record(0x0103, {0x81})}), -1},
      {"marked second", Concat({Record(0x0101, {0x81}), Record(0xFE04, {}), Record(0x0103, {0x81})}), 1},
      {"mode 0 takes the first regardless of marks",
       Concat({Record(0xFE03, U32(0)), Record(0x0207, Utf16(u"e")), Record(0x0101, {0x81}), Record(0xFE04, {}),
               Record(0x0103, {0x81})}),
       1},
      {"marked text is no number", Concat({Record(0xFE04, {}), Record(0x0209, Utf16(u"n")), Record(0x0103, {0x81})}),
       -1},
  };
  for (const Case& c : cases) {
    CPhonebookItem item;
    ASSERT_EQ(DecodeInto(item, Concat({kHead, c.records})).result, 0u) << c.name;
    // The pointers are compared, not the contents, because several numbers here are equally empty.
    // The cast gives null for a part that is no number, so a position in the table has to be that
    // of a number part.
    const CNumberPart* expected =
        c.defaultPart < 0 ? nullptr : dynamic_cast<CNumberPart*>(item.GetPart(c.defaultPart));
    EXPECT_EQ(item.GetDefaultNumber(), expected) << c.name;
  }
}

TEST(CRawPhonebookItemDecodeTest, NormalEndClearsModifiedStatesAndAStopKeepsThem) {
  const Bytes complete = LoadItemFixture("item_all_formats.hex");
  CPhonebookItem item;
  // Set beforehand so that the check after the decode shows a state that was cleared, not one that
  // was never set.
  item.SetModified(true);
  ASSERT_EQ(DecodeInto(item, complete).result, 0u);
  EXPECT_FALSE(item.IsModified());
  for (std::size_t i = 0; i < item.GetPartCount(); ++i) {
    EXPECT_FALSE(item.GetPart(i)->IsModified()) << i;
  }

  // Cut inside the timestamp value: a truncated fixed-size field stops the decode.
  CPhonebookItem stopped;
  stopped.SetModified(true);
  // The number ends at 29 and the type and length of the timestamp take 4 bytes more, so 35 leaves
  // 2 of the 4 bytes of its value. The result is still 0: running out of data is damage, not an
  // error of the source.
  ASSERT_EQ(DecodeInto(stopped, Bytes(complete.begin(), complete.begin() + 35)).result, 0u);
  // The item holds only part of the stream at this point, so it must not pass for one that matches
  // its source.
  EXPECT_TRUE(stopped.IsModified());
  EXPECT_EQ(stopped.GetPartCount(), 1u) << "what came before the stop stays";
}

// Numbers, texts, names and times are made not modified by the decode itself, which then
// skips the walk over them: the end state must be the same as the walk leaves, for the item,
// its item part, parts it held before, and on both ways of making an entry.
TEST(CRawPhonebookItemDecodeTest, CommonRecordsEndNotModifiedOnEveryWay) {
  // Only records whose parts the decode itself leaves not modified, so that the walk can be
  // skipped. Adding a format outside this group would send the test down the other way. Bytes(8,
  // 1) is eight bytes of value 1, and the last text is empty on purpose.
  const Bytes common = Concat({ItemHead(4, u"Ann Lee"), Record(0x0201, Utf16(u"Ann")), Record(0x0202, Utf16(u"Lee")),
                               Record(0xFE04, {}), Record(0x0101, Concat({Bytes{0x91}, Utf16(u"+420 123")})),
                               Record(0x0207, Utf16(u"a@b.c")), Record(0x0301, U32(9)), Record(0x0401, Bytes(8, 1)),
                               Record(0x0209, {})});
  // The number has lost its blank, and the file time is eight bytes of 1, that is
  // 0x0101010101010101.
  const std::string expected =
      "idx=4 label=\"Ann Lee\" names{0201=\"Ann\" 0202=\"Lee\"} parts[0101* n91 \"+420123\" | 0207 \"a@b.c\" | "
      "0301 t=9 ->#0 | 0401 ft=72340172838076673 | 0209 \"\"] sync= mode=1 extra=0";
  // Checks the content along with the states, so that a decode which took nothing in cannot pass
  // for one that left everything not modified.
  const auto expectNothingModified = [&](const CRawPhonebookItem& item) {
    EXPECT_EQ(Describe(item), expected);
    EXPECT_FALSE(item.IsModified());
    for (std::size_t i = 0; i < item.GetPartCount(); ++i) {
      EXPECT_FALSE(item.GetPart(i)->IsModified()) << i;
    }
  };
  {
    SCOPED_TRACE("made, then decoded, after being marked");
    CPhonebookItem item;
    item.SetModified(true);
    // The item part has a modified state of its own, which neither the item nor the part list in
    // the check above reports; it is therefore marked here and looked at separately below.
    item.GetItemPart()->SetModified(true);
    ASSERT_EQ(DecodeInto(item, common).result, 0u);
    expectNothingModified(item);
    EXPECT_FALSE(item.GetItemPart()->IsModified());
  }
  {
    SCOPED_TRACE("made by the decode");
    CInputMemStream input(common.data(), static_cast<DWORD>(common.size()));
    CMemBuffer buffer;
    // Starts with a value that no success gives, so the check for 0 proves that the call wrote the
    // code.
    DWORD code = 0xDEADu;
    const std::unique_ptr<CPhonebookItem> item = CPhonebookItem::MakeDecoded(1, input, buffer, code);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(code, 0u);
    // The description has index 4 here too, so it must be the stream's index that ends up in the
    // item and not the 1 given to the call.
    expectNothingModified(*item);
  }
  {
    SCOPED_TRACE("a part held before the decode");
    CPhonebookItem item;
    ASSERT_EQ(item.AddText(0x0205, u"Acme"), 0u);
    // The cast holds because the item was empty and AddText has just put its text at position 0.
    // The pointer is used again after the decode, so the test also relies on the decode leaving
    // earlier parts in place while it adds its own.
    auto* held = static_cast<CTextPart*>(item.GetPart(0));
    held->SetText(u"Acme Ltd");
    // Without a modified part at the start, the check after the decode would prove nothing.
    // Clearing only the parts that the decode adds is not enough: this one is older than the
    // stream and must be cleared as well.
    ASSERT_TRUE(held->IsModified());
    ASSERT_EQ(DecodeInto(item, common).result, 0u);
    EXPECT_FALSE(held->IsModified());
    EXPECT_FALSE(item.IsModified());
  }
  {
    SCOPED_TRACE("a stop keeps the states");
    CPhonebookItem item;
    item.SetModified(true);
    // The number is whole, and the timestamp has 2 of its 4 bytes. The stop therefore comes after
    // one part that was already made not modified, and the item must keep its own state all the
    // same.
    const Bytes cut = Concat({ItemHead(4, u""), Record(0x0101, {0x81}), RecordWithLength(0x0301, 4, {1, 2})});
    ASSERT_EQ(DecodeInto(item, cut).result, 0u);
    EXPECT_TRUE(item.IsModified());
    EXPECT_EQ(item.GetPartCount(), 1u);
  }
}

// A decode does not empty the item first: the number it held stays in front and the decoded one
// follows. A caller that wants only the new content has to free the old one before decoding.
TEST(CRawPhonebookItemDecodeTest, DecodeAddsToWhatTheItemHolds) {
  CPhonebookItem item;
  ASSERT_NE(item.AddNumberPart(0x0101, u"1", 0x81), nullptr);
  item.SetExtraFlag(false);
  ASSERT_EQ(DecodeInto(item, Concat({kHead, Record(0x0103, {0x81})})).result, 0u);
  EXPECT_EQ(Describe(item), Expect("0101 n81 \"1\" | 0103 n81 \"\""));
}

TEST(CRawPhonebookItemDecodeTest, ReReadsIntoTheSameItemGiveTheNewContent) {
  // A re-read reuses what the item's earlier content left behind: shorter and longer content
  // after it, many parts after few and few after many, must each come out exactly.
  const Bytes longLabel = Concat({ItemHead(1, u"A rather long label"), Record(0x0201, Utf16(u"Firstname")),
                                  Record(0x0101, Concat({Bytes{0x91}, Utf16(u"+420123456789")})),
                                  Record(0x0103, {0x81}), Record(0x0207, Utf16(u"a@b.c")),
                                  Record(0x0209, Utf16(u"note")), Record(0x0105, {0x81}),
                                  Record(0x0301, U32(7))});
  const Bytes shortLabel = Concat({ItemHead(2, u"Ab"), Record(0x0202, Utf16(u"L")), Record(0x0101, {0x81})});
  const Bytes noLabel = Concat({ItemHead(3, u""), Record(0x0209, Utf16(u"x"))});
  // The order covers growing and shrinking: long to short, short to long, long to no label, no
  // label to short, and short to long again. Label, names and part count change at each step, so a
  // leftover of any of them would show.
  const Bytes* order[] = {&longLabel, &shortLabel, &longLabel, &noLabel, &shortLabel, &longLabel};
  CPhonebookItem reused;
  for (const Bytes* bytes : order) {
    // The measure for each step is an item with no past, decoded from the same bytes. The reused
    // item has to be freed before its decode, because a decode adds to what is there.
    CPhonebookItem fresh;
    ASSERT_EQ(DecodeInto(fresh, *bytes).result, 0u);
    (void)reused.FreeContent();
    ASSERT_EQ(DecodeInto(reused, *bytes).result, 0u);
    EXPECT_EQ(reused.GetIndex(), fresh.GetIndex());
    EXPECT_EQ(reused.GetLabel(), fresh.GetLabel());
    EXPECT_EQ(Describe(reused), Describe(fresh));
    // The encoded bytes are compared too, which catches a difference that the description does not
    // print.
    EXPECT_EQ(Encode(reused), Encode(fresh));
  }
}

// Each stream is cut or wrong at one field, and the log must name that field. The cases follow the
// order in which a stream is read: index, label length, label, record type, record length, then
// the data of each format. The last one shows that an unhandled record is logged by its format
// alone: type 0x0701 gives 0x0700.
TEST(CRawPhonebookItemDecodeTest, MessagesOfDamage) {
  struct Case {
    Bytes stream;
    const char* line;
  } cases[] = {
      {{1, 0}, "*: Stream does not contain full index information!!!"},
      {Concat({U32(1), {1}}), "*: Stream does not contain full label length!!!"},
      {Concat({U32(1), U32(10241)}), "*: Stream contains too long label - probably corrupted!!!"},
      {Concat({U32(1), U32(2), {1}}), "*: Stream does not contain full label!!!"},
      {Concat({kHead, {1}}), "*: Stream does not contain full type of item!!!"},
      {Concat({kHead, {1, 1, 0}}), "*: Stream does not contain full length of item!!!"},
      {Concat({kHead, Record(0x0101, {})}), "*: Number item part must be at least 1 byte long!!!"},
      {Concat({kHead, RecordWithLength(0x0101, 3, {})}), "*: Stream does not contain phone number type!!!"},
      {Concat({kHead, RecordWithLength(0x0101, 3, {0x81})}), "*: Stream does not contain full phone number!!!"},
      {Concat({kHead, RecordWithLength(0x0201, 3, {})}), "*: Stream does not contain full text part!!!"},
      {Concat({kHead, Record(0x0301, {1})}), "*: Timestamp item part must be at least sizeof(time_t) byte long!!!"},
      {Concat({kHead, RecordWithLength(0x0301, 4, {1})}), "*: Stream does not contain full timestamp!!!"},
      {Concat({kHead, Record(0x0401, {1})}), "*: File time item part must be at least sizeof(FILETIME) long!!!"},
      {Concat({kHead, RecordWithLength(0x0401, 8, {1})}), "*: Stream does not contain full file time!!!"},
      {Concat({kHead, RecordWithLength(0xFF01, 8, {1})}), "*: Stream does not contain full BLOB part!!!"},
      {Concat({kHead, RecordWithLength(0xFE09, 8, {1})}), "*: Unknown data has not been fully skipped!!!"},
      {Concat({kHead, Record(0x0701, {})}), "*: Unhandled item format: 0x0700"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, made before the decode, so that a line logged by an earlier
    // case cannot satisfy a later one.
    streams_test::CLogCapture log;
    CPhonebookItem item;
    (void)DecodeInto(item, c.stream);
    EXPECT_TRUE(log.Contains(c.line)) << c.line << "\n" << log.Dump();
  }
}

// A zeroed stream is one unknown 4-byte record after another: the fault is logged once, with
// how often it was met, and a different fault after the run still gets its own line.
TEST(CRawPhonebookItemDecodeTest, ARepeatedFaultIsOneLineWithItsCount) {
  // Four zero bytes are a record of type 0 and length 0, so 4 * 2500 of them make 2500 records.
  // The last case has two such records, one of another format, then one more: the count is written
  // out when the fault changes, begins anew afterwards, and is left off when the fault was met
  // once.
  struct Case {
    Bytes stream;
    std::vector<std::string> lines;
  } cases[] = {
      {Concat({kHead, Bytes(4 * 2500, 0)}), {"*: Unhandled item format: 0x0000 (2500 times)"}},
      {Concat({kHead, Record(0x0701, {})}), {"*: Unhandled item format: 0x0700"}},
      {Concat({kHead, Bytes(8, 0), Record(0x0701, {}), Bytes(4, 0)}),
       {"*: Unhandled item format: 0x0000 (2 times)", "*: Unhandled item format: 0x0700",
        "*: Unhandled item format: 0x0000"}},
  };
  for (const Case& c : cases) {
    streams_test::CLogCapture log;
    CPhonebookItem item;
    (void)DecodeInto(item, c.stream);
    // Other messages are left out, so the comparison below covers just the repeated fault. It
    // checks the whole list and so fixes the number of lines and their order as well as their
    // text.
    std::vector<std::string> unhandled;
    for (const std::string& line : log.Lines()) {
      if (line.find("Unhandled item format") != std::string::npos) {
        unhandled.push_back(line);
      }
    }
    EXPECT_EQ(unhandled, c.lines) << log.Dump();
  }
}

// A source that fails part-way: the decode stops with the source's code, keeps what came
// before, and logs the failing field.
TEST(CRawPhonebookItemDecodeTest, ReadErrorsStopWithTheirCode) {
  // ERROR_READ_FAULT is 30, which the log prints as 0x0000001E.
  constexpr DWORD kError = ERROR_READ_FAULT;
  const Bytes stream = LoadItemFixture("item_all_formats.hex");
  struct Case {
    // An offset in the fixture, chosen to hit one field: 0 is the index, 4 the label length, 8 the
    // label, 14 a record's type and 16 its length. 22 is the number's type byte and 25 lies in its
    // text. 33, 61 and 208 each come 4 bytes after the start of a record, where its data begins.
    std::size_t failAt;
    // Parts finished before the failure. At 25 the number is half read and is not kept, unlike a
    // number cut by the end of the data. At 61 there are three, the number, the timestamp and the
    // text; the name read before that point is no part.
    std::size_t partsKept;
    const char* line;
  } cases[] = {
      {0, 0, "*: Cannot read stream from data source, error 0x0000001E..."},
      {4, 0, "*: Cannot read stream from data source, error 0x0000001E..."},
      {8, 0, "*: Cannot read name from stream, error 0x0000001E..."},
      {14, 0, "*: Cannot read stream from data source, error 0x0000001E..."},
      {16, 0, "*: Cannot read item length, error 0x0000001E..."},
      {22, 0, "*: Cannot read stream from data source, error 0x0000001E..."},
      {25, 0, "*: Cannot read stream from data source, error 0x0000001E..."},
      {33, 1, "*: Cannot read timestamp from stream, error 0x0000001E..."},
      {61, 3, "*: Unable to read file time, error 0x0000001E..."},
      {208, 8, "*: Cannot read BLOB from data source, error 0x0000001E..."},
  };
  for (const Case& c : cases) {
    streams_test::CLogCapture log;
    streams_test::CFailingInputStream input(stream, c.failAt, kError);
    CPhonebookItem item;
    item.SetModified(true);
    CMemBuffer buffer;
    // The source's own code has to come back unchanged, so that a caller can tell a failing source
    // from damaged data, which gives 0 and a flag.
    EXPECT_EQ(item.ProcessStream(input, buffer), kError) << "fail at " << c.failAt;
    EXPECT_EQ(item.GetPartCount(), c.partsKept) << "fail at " << c.failAt;
    EXPECT_TRUE(item.IsModified()) << "a stopped decode keeps the modified state";
    EXPECT_TRUE(log.Contains(c.line)) << "fail at " << c.failAt << "\n" << log.Dump();
  }
}

// A source that hands out its bytes in two pieces decodes the same at every seam.
TEST(CRawPhonebookItemDecodeTest, SourcesThatDeliverInPiecesDecodeTheSame) {
  // The second fixture is there for its chunks: a seam can then fall inside a run that is itself
  // put together from several records.
  for (const char* fixture : {"item_all_formats.hex", "item_picture_chunked.hex"}) {
    const Bytes stream = LoadItemFixture(fixture);
    CPhonebookItem reference;
    ASSERT_EQ(DecodeInto(reference, stream).result, 0u);
    // Goes through every offset, both ends included, so the break falls once inside each field and
    // once at each border between fields.
    for (std::size_t seam = 0; seam <= stream.size(); ++seam) {
      streams_test::CSeamInputStream input(stream, seam);
      CPhonebookItem item;
      CMemBuffer buffer;
      ASSERT_EQ(item.ProcessStream(input, buffer), 0u) << fixture << " seam " << seam;
      // A read that returns fewer bytes than asked for is not the end of the data. A decoder that
      // took it for the end would set the damage flag here.
      EXPECT_EQ(item.GetFlags() & (D | U), 0u) << fixture << " seam " << seam;
      EXPECT_EQ(Describe(item), Describe(reference)) << fixture << " seam " << seam;
    }
  }
}

// Lengths in the data never size a buffer beyond what the input holds.
TEST(CRawPhonebookItemDecodeTest, HugeAccountLengthsAllocateOnlyWhatCame) {
  // The first text claims 0xFFFFFFFE bytes and 6 arrive. The record's own length is true (4 for
  // the version, 4 for the text length, 6 for the text), so the false value is the one inside the
  // account.
  const Bytes stream = Concat({kHead, Account(3, {U32(0xFFFFFFFE), Utf16(u"nop")})});
  streams_test::CCountingInputStream input(stream);  // cannot tell how much it holds
  CPhonebookItem item;
  CMemBuffer buffer;
  EXPECT_EQ(item.ProcessStream(input, buffer), 0u);
  EXPECT_EQ(item.GetFlags() & D, D);
  // A buffer sized by the claimed length would need nearly 4 GB. The limit leaves room for reading
  // in blocks but not for trusting the length.
  EXPECT_LE(buffer.GetCapacity(), 128u * 1024u);
  // The text that came is kept. The fields after it never arrived and have their defaults: empty
  // texts, and 1 for the DWORD, the same value an account of version 0 gets.
  EXPECT_EQ(Describe(item), Expect("FE06 acct(\"nop\",\"\",\"\",\"\",1)"));
}

}  // namespace
