// Encoding items: the byte layout against the fixture, round trips of every part kind, the
// size that GetStreamSize promises, and output failures.
#include <gtest/gtest.h>

#include <functional>

#include "platform/win/WinError.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/COutputNullStream.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace items_test;
using streams_test::CRecordingOutputStream;

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17, and so on, with index 36 giving 255 and index
// 37 wrapping to 6. As 7 is odd, two bytes less than 256 apart always differ, so a byte lost or
// doubled inside an image shows up in a comparison.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<BYTE>(i * 7 + 3);
  }
  return bytes;
}

// Fills an item with a part of every kind, a label, names, the extra flag and an identifier.
void FillEveryKind(CRawPhonebookItem& item, std::size_t pictureBytes) {
  // The ASSERT macros need a void function and return from this helper alone. After a failure here
  // the calling test goes on with a partly filled item, so the first reported failure is the one
  // to look at.
  item.SetIndex(12);
  item.SetLabel(u"Label");
  ASSERT_EQ(item.SetNameField(PBN_TYPE_LAST_NAME, u"Lee"), 0u);
  ASSERT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"Ann"), 0u);
  ASSERT_EQ(item.SetNameField(PBN_TYPE_NAME_SUFFIX, u"Jr"), 0u);
  // The number has to come first. It becomes part 0, which the round trip marks as default, and
  // the timestamp below can be bound only to a number that is already in the same item.
  CNumberPart* number = item.AddNumberPart(PBN_TYPE_MOBILE, u"+420 777", 0x91);
  ASSERT_NE(number, nullptr);
  ASSERT_NE(item.AddTimestampPart(PBN_TYPE_DATE, number, 1700000000), nullptr);
  ASSERT_EQ(item.AddText(PBN_TYPE_EMAIL, u"ann@example.org"), 0u);
  ASSERT_EQ(item.AddText(PBN_TYPE_NOTE, u""), 0u);
  ASSERT_NE(item.AddFileTimePart(PBN_TYPE_BIRTHDATE, 0x01D9000000000000ull), nullptr);
  CAddressPart* address = item.AddAddressPart(PBN_TYPE_WORK_ADDRESS);
  ASSERT_NE(address, nullptr);
  ASSERT_EQ(address->AddPart(PBN_TYPE_STREET, u"Main 1"), 0u);
  ASSERT_EQ(address->AddPart(PBN_TYPE_CITY, u"Brno"), 0u);
  CPicturePart* picture = item.AddPicturePart(PBN_TYPE_ITEMPICTURE);
  ASSERT_NE(picture, nullptr);
  picture->SetMimeType("image/jpeg");
  picture->SetFileName(u"me.jpg", false);
  // The pattern is a local that dies on return, while the callers encode the item afterwards, so
  // they rely on the picture holding its own bytes. With a size of 0 the data pointer may be null,
  // and SetData is still expected to return 0.
  const Bytes image = Pattern(pictureBytes);
  ASSERT_EQ(picture->SetData(image.data(), static_cast<DWORD>(image.size())), 0u);
  CPicturePart* linked = item.AddPicturePart(PBN_TYPE_ITEMPICTURE);
  ASSERT_NE(linked, nullptr);
  linked->SetFileName(u"\\Images\\x.png", true);
  ASSERT_NE(item.AddAccountPart(u"name", u"type", u"label", u"set", false), nullptr);
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_EXTRA_MASTERID, Bytes{1, 2, 3, 4}.data(), 4), 0u);
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_HINT_RINGTONE, Bytes{9}.data(), 1), 0u);
  // A blob of this type becomes the item's identifier and adds no part, so it is not among the 11
  // parts counted after a round trip.
  ASSERT_EQ(item.AddBLOBPart(PBN_TYPE_SYNCUNIQUEID, Bytes{0xAA, 0xBB}.data(), 2), 0u);
  item.SetExtraFlag(true);
}

TEST(CRawPhonebookItemEncodeTest, WritesTheFixtureLayout) {
  CPhonebookItem item;
  ASSERT_EQ(DecodeInto(item, LoadItemFixture("item_all_formats.hex")).result, 0u);
  // Starts as a failure value, so an Encode that left it unset would not pass as a success. The
  // other tests do the same.
  DWORD result = 1;
  const Bytes written = Encode(item, &result);
  EXPECT_EQ(result, 0u);
  // The expected bytes are a fixture of their own, not the input: decoding and encoding is not
  // required to give back the bytes that were read.
  EXPECT_EQ(written, LoadItemFixture("item_all_formats_encoded.hex"));
  EXPECT_EQ(item.GetStreamSize(), written.size());
}

TEST(CRawPhonebookItemEncodeTest, EmptyItemIsItsIndexAlone) {
  CPhonebookItem item;
  item.SetIndex(3);
  item.SetExtraFlag(true);  // an empty entry is a deleted one: nothing but the index
  // An identifier does not count as content, so the item is still empty and neither this nor the
  // extra flag reaches the stream. With a label beside it, the identifier would be written.
  ASSERT_EQ(item.SetSyncId(Bytes{1}.data(), 1), 0u);
  CRecordingOutputStream output;
  EXPECT_EQ(item.CreateStream(output), 0u);
  EXPECT_EQ(output.m_bytes, (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(output.m_commits, 1);
  EXPECT_EQ(item.GetStreamSize(), 4u);

  CPhonebookItem decoded;
  // A bare index is a complete stream to the reader: it sets no flag and gives an empty item that
  // keeps its index.
  EXPECT_EQ(DecodeInto(decoded, output.m_bytes).flags, 0u);
  EXPECT_TRUE(decoded.IsEmpty());
  EXPECT_EQ(decoded.GetIndex(), 3u);
}

// The parameter is the size in bytes of the embedded picture that FillEveryKind adds.
class RoundTrip : public ::testing::TestWithParam<std::size_t> {};

// Encoded and decoded again, an item holds the same label, names, parts in the same order,
// extras and identifier; default marks and the default-number mode come back as 1 and clear.
TEST_P(RoundTrip, EveryPartKindComesBack) {
  CPhonebookItem item;
  FillEveryKind(item, GetParam());
  // Mode and mark are moved away from what a decoded item has. If the stream carried either one,
  // the comparison further down would fail.
  item.SetDefaultNumberMode(0);
  item.GetPart(0)->SetDefaultMark(true);

  DWORD result = 1;
  const Bytes written = Encode(item, &result);
  ASSERT_EQ(result, 0u);
  EXPECT_EQ(item.GetStreamSize(), written.size());

  CPhonebookItem decoded;
  const DecodeOutcome outcome = DecodeInto(decoded, written);
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_EQ(outcome.flags, 0u);
  // Done after encoding: the original now takes the values the decoded item should have, so one
  // comparison of the descriptions covers everything else.
  item.SetDefaultNumberMode(1);
  item.GetPart(0)->SetDefaultMark(false);
  // The empty note writes a record of length 0 and reads back as an empty note.
  EXPECT_EQ(Describe(decoded), Describe(item));
  // Number, timestamp, e-mail, note, birthdate, address, two pictures, account and two blobs make
  // 11. The names, the label and the identifier are no parts.
  EXPECT_EQ(decoded.GetPartCount(), 11u);

  // And the bytes are stable: the decoded item writes exactly what it was read from.
  EXPECT_EQ(Encode(decoded), written);
}

// Image sizes around the one-record limit, and a large one.
INSTANTIATE_TEST_SUITE_P(PictureSizes, RoundTrip,
                         ::testing::Values(0u, 3u, 16384u, 16385u, 40000u, 200000u));

TEST(CRawPhonebookItemEncodeTest, StreamSizeIsWhatIsWritten) {
  const std::function<void(CRawPhonebookItem&)> fills[] = {
      [](CRawPhonebookItem&) {},
      [](CRawPhonebookItem& i) { i.SetLabel(u"only a label"); },
      [](CRawPhonebookItem& i) { (void)i.SetNameField(PBN_TYPE_MIDDLE_NAME, u"M"); },
      [](CRawPhonebookItem& i) { i.SetLabel(u"x"); i.SetExtraFlag(true); },
      [](CRawPhonebookItem& i) { (void)i.AddText(PBN_TYPE_NOTE, u"n"); (void)i.SetSyncId(Bytes(300, 1).data(), 300); },
      [](CRawPhonebookItem& i) { (void)i.AddAddressPart(PBN_TYPE_ADDRESS); },  // writes nothing
      [](CRawPhonebookItem& i) {
        CPicturePart* p = i.AddPicturePart(PBN_TYPE_ITEMPICTURE);
        // 49152 bytes, exactly three times the one-record limit, so a size that allowed for a
        // further, empty record would come out too large.
        const Bytes image = Pattern(16384 * 3);
        (void)p->SetData(image.data(), static_cast<DWORD>(image.size()));
      },
      [](CRawPhonebookItem& i) { FillEveryKind(i, 70000); },
  };
  for (std::size_t n = 0; n < std::size(fills); ++n) {
    CPhonebookItem item;
    fills[n](item);
    DWORD result = 1;
    const Bytes written = Encode(item, &result);
    EXPECT_EQ(result, 0u) << n;
    EXPECT_EQ(item.GetStreamSize(), written.size()) << n;
    // A third, independent figure: the promised size, the length of the encoded bytes and the
    // total counted by a stream that keeps no data must all agree.
    COutputNullStream counter;
    EXPECT_EQ(item.CreateStream(counter), 0u) << n;
    EXPECT_EQ(counter.GetTotal(), written.size()) << n;
  }
}

TEST(CRawPhonebookItemEncodeTest, MiddleNameIsWrittenAfterAllParts) {
  CPhonebookItem item;
  // The name record 0x0214 stands before the note in the input. It is held as a name field and not
  // as a part, so its place in the stream is not remembered and it moves behind the note.
  ASSERT_EQ(DecodeInto(item, Concat({ItemHead(2, u""), Record(0x0214, Utf16(u"Q")),
                                     Record(0x0209, Utf16(u"n"))})).result, 0u);
  EXPECT_EQ(Encode(item), Concat({ItemHead(2, u""), Record(0x0209, Utf16(u"n")),
                                  Record(0x0214, Utf16(u"Q"))}));
}

// The first failing write ends the encoding; the output is aborted and never committed.
TEST(CRawPhonebookItemEncodeTest, AnyFailingWriteAbortsTheOutput) {
  CPhonebookItem item;
  // 20000 bytes exceed the one-record limit of 16384 by 3616, so the failing positions also fall
  // inside a picture that is split.
  FillEveryKind(item, 20000);
  CRecordingOutputStream counting;
  // A run without failures comes first and shows how many writes this item takes. The loop then
  // encodes it once per position and lets just that write fail.
  ASSERT_EQ(item.CreateStream(counting), 0u);
  const int writes = static_cast<int>(counting.m_writeSizes.size());
  // Keeps the loop from passing with little or nothing to test, should the recording ever come
  // back almost empty.
  ASSERT_GT(writes, 20);
  for (int failing = 1; failing <= writes; ++failing) {
    // A new capture in each round, so that a message logged in an earlier round cannot satisfy the
    // check. The 0x1D in the expected text is ERROR_WRITE_FAULT, 29.
    streams_test::CLogCapture log;
    CRecordingOutputStream output(failing, ERROR_WRITE_FAULT);
    EXPECT_EQ(item.CreateStream(output), ERROR_WRITE_FAULT) << failing;
    EXPECT_EQ(output.m_commits, 0) << failing;
    EXPECT_EQ(output.m_aborts, 1) << failing;
    EXPECT_TRUE(log.Contains("*: DWORD exception catched in CreateStream() with 0x0000001D error..."))
        << failing;
  }
  // Failing positions count from 1, so 0 lets every write through and the commit is the one step
  // that fails. It must still end in an abort.
  CRecordingOutputStream failingCommit(0, ERROR_WRITE_FAULT);
  failingCommit.m_failCommit = true;
  streams_test::CLogCapture log;
  EXPECT_EQ(item.CreateStream(failingCommit), ERROR_WRITE_FAULT);
  EXPECT_EQ(failingCommit.m_aborts, 1);
  EXPECT_TRUE(log.Contains("*: Unable to commit stream data"));
}

// Values the stream cannot carry are refused whole instead of being written wrapped or in a
// form the reader rejects.
TEST(CRawPhonebookItemEncodeTest, ValuesTheFormatCannotHoldAreRefused) {
  // 0x8000 UTF-16 units take 0x10000 bytes, one more than 16 bits can count, while the 0x7FFF
  // units used further down take 0xFFFE and fit. The entry with the identifier also sets a label,
  // because an empty item would write its index alone and never meet the oversized value.
  const std::function<void(CRawPhonebookItem&)> fills[] = {
      [](CRawPhonebookItem& i) { i.SetLabel(std::u16string(kMaxLabelUnits + 1, u'l')); },
      [](CRawPhonebookItem& i) { (void)i.AddText(PBN_TYPE_NOTE, std::u16string(0x8000, u't')); },
      [](CRawPhonebookItem& i) { (void)i.AddNumberPart(PBN_TYPE_NUMBER, std::u16string(0x8000, u'1'), 0x81); },
      [](CRawPhonebookItem& i) { (void)i.SetNameField(PBN_TYPE_FIRST_NAME, std::u16string(0x8000, u'n')); },
      [](CRawPhonebookItem& i) { (void)i.AddBLOBPart(PBN_TYPE_HINT_GROUP, Bytes(0x10000).data(), 0x10000); },
      [](CRawPhonebookItem& i) { (void)i.SetSyncId(Bytes(0x10000).data(), 0x10000); i.SetLabel(u"x"); },
  };
  for (std::size_t n = 0; n < std::size(fills); ++n) {
    CPhonebookItem item;
    fills[n](item);
    CRecordingOutputStream output;
    // The fills ignore what the setters return: the refusal tested here is the one made while
    // encoding, and it has to abort the output as a failed write does.
    EXPECT_EQ(item.CreateStream(output), ERROR_VOR_GENERIC) << n;
    EXPECT_EQ(output.m_aborts, 1) << n;
    EXPECT_EQ(output.m_commits, 0) << n;
  }
  // The largest values that fit are written and read back.
  CPhonebookItem item;
  item.SetLabel(std::u16string(kMaxLabelUnits, u'l'));
  ASSERT_EQ(item.AddText(PBN_TYPE_NOTE, std::u16string(0x7FFF, u't')), 0u);
  // Digits pass the normalising of numbers unchanged, so the stored text really has the full
  // 0x7FFF units.
  ASSERT_EQ(item.AddNumberPart(PBN_TYPE_NUMBER, std::u16string(0x7FFF, u'1'), 0x81) != nullptr, true);
  DWORD result = 1;
  const Bytes written = Encode(item, &result);
  ASSERT_EQ(result, 0u);
  CPhonebookItem decoded;
  EXPECT_EQ(DecodeInto(decoded, written).flags, 0u);
  EXPECT_EQ(Describe(decoded), Describe(item));
}

}  // namespace
