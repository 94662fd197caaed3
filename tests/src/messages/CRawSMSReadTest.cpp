/*
 * Checks how CRawSMS decodes a byte stream into a record. The bytes come from hex fixtures or are
 * built with CSmsBytes, and reach ProcessStream through Decode, a memory stream, a one-byte source
 * or a failing source; the tests then compare fields, flags and captured log lines. Two outcomes
 * are kept apart: input that ends early or breaks a limit returns 0 and sets STREAM_FLAG_DAMAGED,
 * while a source that fails makes the read return its error code. Several tests decode over
 * Background(), so that a field left alone can be told from a decoded one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "src/messages/CRawSMS.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/messages/support/SmsFixtures.h"
#include "tests/src/messages/support/SmsLogCapture.h"
#include "tests/src/messages/support/SmsRecordCases.h"
#include "tests/src/messages/support/SmsTestStreams.h"

namespace {

using messages_test::Background;
using messages_test::Bytes;
using messages_test::CBrokenInputStream;
using messages_test::COneByteInputStream;
using messages_test::CSmsBytes;
using messages_test::CSmsLogCapture;
using messages_test::Decode;
using messages_test::Describe;
using messages_test::FixtureCases;
using messages_test::Join;
using messages_test::LoadFixtureLines;
using messages_test::SmsFieldLines;
using messages_test::SmsFixtureCase;

// Runs the tests below once per fixture. The case supplies the fixture's name, a factory for the
// expected record, and a field table saying how many fixture lines each field takes.
class CRawSMSFixtureTest : public ::testing::TestWithParam<SmsFixtureCase> {};

TEST_P(CRawSMSFixtureTest, FullRecordDecodesToItsFields) {
  const SmsFixtureCase& c = GetParam();
  // The decode over a filled record checks the return code and the flags alone. Fields that the
  // fixture's type does not carry would still hold background values, so comparing the content has
  // to wait for the fresh record.
  CRawSMS record = Background();
  ASSERT_EQ(Decode(Join(LoadFixtureLines(c.fixture)), record), 0u);
  const CRawSMS expected = c.expected();
  // The modified flag is part of the mask because Background() starts out modified: a successful
  // read has to clear it.
  EXPECT_EQ(record.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN | STREAM_FLAG_MODIFIED), 0u);
  // Background() differs from the fixtures in every field a type carries; decoding into a
  // fresh record must give the same as the setters.
  CRawSMS fresh;
  ASSERT_EQ(Decode(Join(LoadFixtureLines(c.fixture)), fresh), 0u);
  EXPECT_TRUE(fresh.HasSameContent(expected)) << "decoded:\n" << Describe(fresh) << "expected:\n" << Describe(expected);
}

TEST_P(CRawSMSFixtureTest, PiecewiseSourceDecodesLikeMemory) {
  const SmsFixtureCase& c = GetParam();
  // Numbers, strings and the header have to be put together from several short reads. A reader
  // that took a short read for the end of the stream would flag damage here.
  COneByteInputStream input(Join(LoadFixtureLines(c.fixture)));
  CRawSMS record;
  ASSERT_EQ(record.ProcessStream(input), 0u);
  EXPECT_EQ(record.GetFlags() & STREAM_FLAG_DAMAGED, 0u);
  EXPECT_TRUE(record.HasSameContent(c.expected())) << Describe(record);
}

// Cuts the fixture at every byte. Fields that ended before the cut hold the decoded values,
// the field cut through and every later one keep what the record held before, and the
// record is damaged unless the cut falls where a record may end.
TEST_P(CRawSMSFixtureTest, StreamCutAtEveryByteKeepsFieldsReadSoFar) {
  const SmsFixtureCase& c = GetParam();
  const std::vector<Bytes> lines = LoadFixtureLines(c.fixture);
  const Bytes all = Join(lines);
  const CRawSMS background = Background();
  CRawSMS full;
  ASSERT_EQ(Decode(all, full), 0u);

  // Byte range of one field within the joined fixture. A field may take several lines, and
  // firstLineEnd marks where its first one stops, such as the size in front of the header bytes.
  struct Span {
    const SmsFieldLines* field;
    std::size_t begin, firstLineEnd, end;
  };
  std::vector<Span> spans;
  std::size_t offset = 0;
  std::size_t line = 0;
  for (const SmsFieldLines& field : c.fields) {
    // The end starts at the field's offset and grows by each of its lines. Lines of 4 and 6 bytes
    // from offset 10 give begin 10, firstLineEnd 14 and end 20, and the next field starts at 20.
    Span span{&field, offset, offset + lines.at(line).size(), offset};
    for (int i = 0; i < field.lines; ++i) {
      span.end += lines.at(line++).size();
    }
    offset = span.end;
    spans.push_back(span);
  }
  // A table that missed lines would leave the last bytes of the fixture without a field, and cuts
  // there would be judged by the wrong span.
  ASSERT_EQ(line, lines.size()) << "field table does not cover the fixture";

  // The full length is left out because the whole fixture is decoded above. Cut 0 is an empty
  // stream: no span ends by then, so clean stays false and damage is expected.
  for (std::size_t cut = 0; cut < all.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    CRawSMS record = background;
    ASSERT_EQ(Decode(Bytes(all.begin(), all.begin() + cut), record), 0u);
    bool clean = false;
    for (const Span& span : spans) {
      const SmsFieldLines& field = *span.field;
      if (span.end <= cut) {
        EXPECT_TRUE(field.same(record, full)) << field.name << " not decoded\n" << Describe(record);
        // The last field that ended by the cut decides. With fields ending at 2 and 5, cut 5 takes
        // the second field's cleanEndAfter, while cut 4 leaves false from the first, as 2 is not
        // 4.
        clean = field.cleanEndAfter && span.end == cut;
      } else if (field.emptiedOnceStarted && cut >= span.firstLineEnd) {
        EXPECT_EQ(record.GetHeaderSize(), 0u) << field.name;
      } else {
        EXPECT_TRUE(field.same(record, background)) << field.name << " changed\n" << Describe(record);
      }
    }
    EXPECT_EQ((record.GetFlags() & STREAM_FLAG_DAMAGED) != 0, !clean) << Describe(record);
    // Only a record whose type could be read counts as read; the modified flag tells.
    EXPECT_EQ(record.IsModified(), cut < 2);
  }
}

// A failing source stops the decode wherever it fails, with its code, and the modified flag
// stays as it was.
TEST_P(CRawSMSFixtureTest, FailingSourceStopsWithItsCodeAtEveryByte) {
  const SmsFixtureCase& c = GetParam();
  const Bytes all = Join(LoadFixtureLines(c.fixture));
  constexpr DWORD kDeviceError = ERROR_GEN_FAILURE;
  // The loop includes all.size(). The decoder has to ask for more after the last byte, to see
  // whether another extension entry follows, and a failure at that point must not pass for a
  // normal end.
  for (std::size_t failAt = 0; failAt <= all.size(); ++failAt) {
    SCOPED_TRACE("fails at byte " + std::to_string(failAt));
    CSmsLogCapture log;
    CBrokenInputStream input(all, failAt, kDeviceError);
    CRawSMS record = Background();
    EXPECT_EQ(record.ProcessStream(input), kDeviceError);
    EXPECT_TRUE(record.IsModified());
    EXPECT_TRUE(log.Contains("CRawSMS::ProcessStream() catched 0x0000001F exception")) << log.Dump();
    // The type takes two bytes, so a failure at 0 or 1 happens while reading it and gets a log
    // line of its own.
    if (failAt < 2) {
      EXPECT_TRUE(log.Contains("Unable to read SMS type, error 0x0000001F")) << log.Dump();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Records, CRawSMSFixtureTest, ::testing::ValuesIn(FixtureCases()),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the extension is cut off: "deliver_full.hex" becomes
                           // "deliver_full". Fixture names must stay unique without it.
                           return info.param.fixture.substr(0, info.param.fixture.find('.'));
                         });

TEST(CRawSMSReadTest, FailureInsideABodyNamesItsReader) {
  const struct {
    const char* fixture;
    const char* reader;
  } cases[] = {
      {"deliver_full.hex", "ReadDeliver() failed with 0x0000001F error"},
      {"submit_full.hex", "ReadSubmit() failed with 0x0000001F error"},
      {"status_report_full.hex", "ReadStatusReport() failed with 0x0000001F error"},
      {"invalid_full.hex", "ReadInvalid() failed with 0x0000001F error"},
  };
  for (const auto& c : cases) {
    CSmsLogCapture log;
    // Failing at byte 3 lets the two type bytes through, so the reader for that type has already
    // been chosen and is the one to log the failure.
    CBrokenInputStream input(Join(LoadFixtureLines(c.fixture)), 3, ERROR_GEN_FAILURE);
    CRawSMS record;
    EXPECT_EQ(record.ProcessStream(input), ERROR_GEN_FAILURE);
    EXPECT_TRUE(log.Contains(c.reader)) << c.fixture << '\n' << log.Dump();
  }
}

TEST(CRawSMSReadTest, TwoBytesOfDeliverTypeGiveADamagedDeliverWithNothingElseChanged) {
  CRawSMS record = Background();
  // Numbers are little-endian, so 01 00 is type 1, a deliver. The type is stored as soon as it is
  // read, and the body that is missing leaves the other fields as they were.
  ASSERT_EQ(Decode({0x01, 0x00}, record), 0u);
  EXPECT_EQ(record.GetType(), SMS_TYPE_DELIVER);
  EXPECT_NE(record.GetFlags() & STREAM_FLAG_DAMAGED, 0u);
  CRawSMS expected = Background();
  expected.SetType(SMS_TYPE_DELIVER);
  EXPECT_TRUE(record.HasSameContent(expected)) << Describe(record);
}

TEST(CRawSMSReadTest, ShortTypeFieldIsLoggedAsEndingWithZero) {
  CSmsLogCapture log;
  CRawSMS record;
  // One byte is half a type. Running out of input is not a source failure, so the logged code and
  // the return value are both 0 and the damaged flag alone reports it.
  EXPECT_EQ(Decode({0x01}, record), 0u);
  EXPECT_NE(record.GetFlags() & STREAM_FLAG_DAMAGED, 0u);
  EXPECT_TRUE(log.Contains("CRawSMS::ProcessStream() catched 0x00000000 exception")) << log.Dump();
}

TEST(CRawSMSReadTest, UnknownTypeReadsNoBodyAndIsFlagged) {
  CSmsLogCapture log;
  const Bytes bytes = Join(LoadFixtureLines("unknown_type.hex"));
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CRawSMS record = Background();
  ASSERT_EQ(record.ProcessStream(input), 0u);
  EXPECT_EQ(record.GetType(), 9u);
  EXPECT_EQ(record.GetFlags() & (STREAM_FLAG_UNKNOWN | STREAM_FLAG_DAMAGED), STREAM_FLAG_UNKNOWN);
  // Just the two type bytes are consumed. The rest stays in the stream, since nothing tells how a
  // body of type 9 is laid out.
  EXPECT_EQ(input.GetRemaining(), bytes.size() - 2);
  EXPECT_TRUE(log.Contains("Unknown stream type: 0x0009")) << log.Dump();
  CRawSMS expected = Background();
  expected.SetType(9);
  EXPECT_TRUE(record.HasSameContent(expected));
}

// The flags describe the last read only: damage and unknown content of an earlier read go.
TEST(CRawSMSReadTest, FlagsOfAnEarlierReadAreCleared) {
  CRawSMS record;
  ASSERT_EQ(Decode({0x09, 0x00}, record), 0u);
  ASSERT_EQ(record.GetFlags(), STREAM_FLAG_UNKNOWN);
  // Each read starts with the flags the previous one left: unknown goes when damage is set, and
  // damage goes with the complete record at the end.
  ASSERT_EQ(Decode({0x02}, record), 0u);
  ASSERT_EQ(record.GetFlags(), STREAM_FLAG_DAMAGED);
  ASSERT_EQ(Decode(Join(LoadFixtureLines("invalid_full.hex")), record), 0u);
  EXPECT_EQ(record.GetFlags(), 0u);
}

// A record read after another keeps what the new type does not carry, except the sent time,
// which belongs to each read.
TEST(CRawSMSReadTest, FieldsTheTypeDoesNotCarryKeepTheirValues) {
  CRawSMS record;
  ASSERT_EQ(Decode(Join(LoadFixtureLines("status_report_full.hex")), record), 0u);
  // In order: type, state, first octet, type and text of two numbers, two single bytes, message
  // time 5 with one byte after it, header size 0, and the text. No extension entry follows, which
  // is why the sent time ends up as not set.
  const Bytes deliver = CSmsBytes()
                            .U16(SMS_TYPE_DELIVER).U16(1).U8(0)
                            .U32(129).Str(u"1").U32(129).Str(u"2")
                            .U8(0).U8(0).U32(5).U8(0).U32(0).Str(u"x")
                            .Get();
  ASSERT_EQ(Decode(deliver, record), 0u);
  EXPECT_EQ(record.GetType(), SMS_TYPE_DELIVER);
  EXPECT_EQ(record.GetMessageReference(), 0x2A);
  EXPECT_EQ(record.GetStatus(), 0x30);
  EXPECT_EQ(record.GetReportTime(), 1000000);
  EXPECT_EQ(record.GetMessageTime(), 5);
  EXPECT_EQ(record.GetSentTime(), kSmsNotSet);
}

// Limits and lengths that the input cannot back. Each row is a submit record whose header
// or text field is replaced.
TEST(CRawSMSReadTest, OversizeAndUnbackedLengths) {
  // First octet 0x01 selects no validity bytes, so the tail under test starts straight after the
  // three single bytes, at the header size.
  auto submit = [](const Bytes& headerAndText) {
    return CSmsBytes()
        .U16(SMS_TYPE_SUBMIT).U16(2).U8(0x01)
        .U32(129).Str(u"").U32(129).Str(u"1")
        .U8(0).U8(0).U8(0)
        .Raw(headerAndText)
        .Get();
  };
  const std::u16string text5120(5120, u'a');
  // The largest header is 10240 bytes and the largest text 5120 units, which is also 10240 bytes.
  // The rows one past a limit supply all their bytes, so it is the limit that refuses them and not
  // missing input. After a refused header decoding stops: the "t" behind the 10241 bytes is never
  // taken as text.
  const struct {
    const char* name;
    Bytes tail;
    bool damaged;
    DWORD headerSize;
    std::u16string text;
    const char* logLine;
  } cases[] = {
      {"header of 10240 bytes", CSmsBytes().U32(10240).Fill(10240, 0x5A).Str(u"t").Get(), false, 10240, u"t", nullptr},
      {"header of 10241 bytes", CSmsBytes().U32(10241).Fill(10241, 0x5A).Str(u"t").Get(), true, 0, u"", "SMS header is too long"},
      {"header size 0xFFFFFFFF", CSmsBytes().U32(0xFFFFFFFF).Fill(3, 0).Get(), true, 0, u"", "SMS header is too long"},
      {"header of 9000 bytes with 10 present", CSmsBytes().U32(9000).Fill(10, 0x5A).Get(), true, 0, u"", "Unable to read full data"},
      {"text of 5120 units", CSmsBytes().U32(0).Str(text5120).Get(), false, 0, text5120, nullptr},
      {"text of 5121 units", CSmsBytes().U32(0).U32(5121).Fill(10242, 0x61).Get(), true, 0, u"", "String is too long: 5121 WCHARs"},
      {"text of 0x7FFFFFFF units with 4 present", CSmsBytes().U32(0).U32(0x7FFFFFFF).Fill(4, 0x61).Get(), true, 0, u"", "String is too long"},
      {"text of 100 units with 3 present", CSmsBytes().U32(0).U32(100).Fill(6, 0x61).Get(), true, 0, u"", "Unable to read full string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSmsLogCapture log;
    CRawSMS record;
    // Bad lengths are faults of the content, so the call still returns 0. The record was new, so a
    // refused header or text shows as empty.
    ASSERT_EQ(Decode(submit(c.tail), record), 0u);
    EXPECT_EQ((record.GetFlags() & STREAM_FLAG_DAMAGED) != 0, c.damaged);
    EXPECT_EQ(record.GetHeaderSize(), c.headerSize);
    EXPECT_EQ(record.GetText(), c.text);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(log.Contains(c.logLine)) << log.Dump();
    }
  }
}

// The same limits hold when the source cannot tell how much it holds: the header buffer is
// still sized by the bytes that arrive.
TEST(CRawSMSReadTest, HeaderLongerThanASourceOfUnknownSizeIsDamaged) {
  // The claimed size of 10240 is within the limit, so the length check lets it pass and the damage
  // comes from the 7 bytes that arrive. No partial header is kept.
  const Bytes bytes = CSmsBytes()
                          .U16(SMS_TYPE_DELIVER).U16(1).U8(0)
                          .U32(129).Str(u"").U32(129).Str(u"")
                          .U8(0).U8(0).U32(0).U8(0)
                          .U32(10240).Fill(7, 0x01)
                          .Get();
  COneByteInputStream input(bytes);
  CRawSMS record;
  ASSERT_EQ(record.ProcessStream(input), 0u);
  EXPECT_NE(record.GetFlags() & STREAM_FLAG_DAMAGED, 0u);
  EXPECT_EQ(record.GetHeaderSize(), 0u);
}

// Extension lists after an invalid record (type and state).
TEST(CRawSMSReadTest, ExtensionEntries) {
  // An entry is a two-byte type, a two-byte size and that many bytes; type 0 is the sent time. In
  // the size 8 row, 16 comes from the first four bytes and the other four are skipped. Finding
  // entry 6 right after them proves that the size, not the four bytes used, leads to the next
  // entry.
  const struct {
    const char* name;
    Bytes entries;
    LONG sentTime;
    bool damaged;
    const char* logLine;
  } cases[] = {
      {"none", {}, kSmsNotSet, false, nullptr},
      {"sent time", CSmsBytes().U16(0).U16(4).U32(77).Get(), 77, false, nullptr},
      {"two sent times keep the first", CSmsBytes().U16(0).U16(4).U32(77).U16(0).U16(4).U32(88).Get(), 77, false, nullptr},
      {"unknown entry is skipped", CSmsBytes().U16(5).U16(3).Fill(3, 0).U16(0).U16(4).U32(99).Get(), 99, false,
       "Unknown SMS extension found: 0x0005"},
      {"sent time entry longer than 4 is framed by its size",
       CSmsBytes().U16(0).U16(8).U32(16).U32(0xFFFFFFFF).U16(6).U16(0).Get(), 16, false,
       "Unknown SMS extension found: 0x0006"},
      {"sent time entry shorter than 4", CSmsBytes().U16(0).U16(2).U16(0x1234).Get(), kSmsNotSet, true,
       "Sent timestamp has not been fully read"},
      {"sent time cut short", CSmsBytes().U16(0).U16(4).U16(0x1234).Get(), kSmsNotSet, true,
       "Sent timestamp has not been fully read"},
      {"one byte of entry type", CSmsBytes().U8(0).Get(), kSmsNotSet, true,
       "Not full type of SMS extension has been read"},
      {"one byte of entry size", CSmsBytes().U16(0).U8(4).Get(), kSmsNotSet, true,
       "Not full SMS extension size has been read"},
      {"unknown entry cut short", CSmsBytes().U16(9).U16(10).Fill(3, 0).Get(), kSmsNotSet, true,
       "SMS extension 0x0009 has been cut short"},
      {"entries after a damaged one are not read", CSmsBytes().U16(0).U16(2).U16(0x1234).U16(0).U16(4).U32(5).Get(),
       kSmsNotSet, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSmsLogCapture log;
    CRawSMS record;
    // The state is the whole body of an invalid record, so the entries start at byte 4. It is
    // decoded before them and has to be 3 even when an entry is damaged.
    ASSERT_EQ(Decode(CSmsBytes().U16(SMS_TYPE_INVALID).U16(3).Raw(c.entries).Get(), record), 0u);
    EXPECT_EQ(record.GetState(), 3);
    EXPECT_EQ(record.GetSentTime(), c.sentTime);
    EXPECT_EQ((record.GetFlags() & STREAM_FLAG_DAMAGED) != 0, c.damaged);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(log.Contains(c.logLine)) << log.Dump();
    }
  }
}

TEST(CRawSMSReadTest, InvalidRecordWithoutFullStateIsDamaged) {
  CSmsLogCapture log;
  CRawSMS record = Background();
  // 05 00 is the invalid type and 01 is half of the two-byte state. The half is not stored: the
  // background state must survive.
  ASSERT_EQ(Decode({0x05, 0x00, 0x01}, record), 0u);
  EXPECT_NE(record.GetFlags() & STREAM_FLAG_DAMAGED, 0u);
  EXPECT_EQ(record.GetState(), Background().GetState());
  EXPECT_TRUE(log.Contains("Not full state information within the invalid SMS stream")) << log.Dump();
}

// The rows differ in bits 0x08 and 0x10 of the first octet: neither gives 0 validity bytes, 0x10
// alone gives 1, 0x08 alone 7, and both 8.
TEST(CRawSMSReadTest, ValidityBytesReadFollowTheFirstOctet) {
  const struct {
    BYTE firstOctet;
    std::size_t bytes;
  } cases[] = {{0x01, 0}, {0x11, 1}, {0x09, 7}, {0x19, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.firstOctet));
    Bytes validity;
    for (std::size_t i = 0; i < c.bytes; ++i) {
      // Distinct values, A0 to A6 for seven bytes, so that bytes stored in the wrong place would
      // show.
      validity.push_back(static_cast<BYTE>(0xA0 + i));
    }
    const Bytes bytes = CSmsBytes()
                            .U16(SMS_TYPE_SUBMIT).U16(2).U8(c.firstOctet)
                            .U32(129).Str(u"").U32(129).Str(u"1")
                            .U8(0).U8(0).U8(0)
                            .Raw(validity)
                            .U32(0).Str(u"end")
                            .Get();
    CRawSMS record;
    ASSERT_EQ(Decode(bytes, record), 0u);
    EXPECT_EQ(record.GetFlags() & STREAM_FLAG_DAMAGED, 0u);
    // The text proves the count. One validity byte too many or too few would shift the header size
    // and the text count behind it, and "end" would not come out.
    EXPECT_EQ(record.GetText(), u"end");
    EXPECT_TRUE(std::equal(validity.begin(), validity.end(), record.GetValidityPeriod().begin()));
  }
}

}  // namespace
