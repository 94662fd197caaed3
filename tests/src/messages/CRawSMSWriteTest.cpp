/*
 * Checks the writing side of CRawSMS, and its setters, FreeContent and Copy. Records are built
 * with setters or taken from the fixture cases, written through CreateStream, and compared with
 * fixture bytes, with GetStreamSize or with a second record decoded from the output. A recording
 * stream that can fail at a chosen write or at the commit shows that CreateStream commits once on
 * success and aborts on failure. The remaining tests work on records in memory and fix which calls
 * mark a record as modified and which fields survive a call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "src/messages/CRawSMS.h"
#include "src/streams/COutputGrowableStream.h"
#include "tests/src/messages/support/SmsFixtures.h"
#include "tests/src/messages/support/SmsLogCapture.h"
#include "tests/src/messages/support/SmsRecordCases.h"
#include "tests/src/messages/support/SmsTestStreams.h"

namespace {

using messages_test::Background;
using messages_test::Bytes;
using messages_test::CRecordingOutputStream;
using messages_test::CSmsLogCapture;
using messages_test::Decode;
using messages_test::Describe;
using messages_test::Encode;
using messages_test::FixtureCases;
using messages_test::LoadFixtureLines;
using messages_test::SmsFieldLines;

// The fixture without the entries a record does not keep.
Bytes KeptBytes(const messages_test::SmsFixtureCase& c) {
  const std::vector<Bytes> lines = LoadFixtureLines(c.fixture);
  Bytes kept;
  std::size_t line = 0;
  for (const SmsFieldLines& field : c.fields) {
    // The line index advances for dropped fields too. If it moved just with the kept ones, the
    // fields after a dropped entry would be taken from the wrong lines.
    for (int i = 0; i < field.lines; ++i, ++line) {
      if (!field.droppedOnWrite) {
        kept.insert(kept.end(), lines[line].begin(), lines[line].end());
      }
    }
  }
  return kept;
}

TEST(CRawSMSWriteTest, RecordsAreWrittenAsTheFixturesLayThemOut) {
  for (const auto& c : FixtureCases()) {
    SCOPED_TRACE(c.fixture);
    const CRawSMS record = c.expected();
    // Starts at 1 so that the check for 0 passes only if Encode has set it.
    DWORD error = 1;
    const Bytes written = Encode(record, error);
    ASSERT_EQ(error, 0u);
    EXPECT_EQ(written, KeptBytes(c));
    EXPECT_EQ(record.GetStreamSize(), written.size());
  }
}

// As the send path builds one part for one number.
TEST(CRawSMSWriteTest, SubmitOfTheSendPathIs45Bytes) {
  CRawSMS record;
  record.SetType(SMS_TYPE_SUBMIT);
  record.SetState(kSmsStateToSend);
  const BYTE validity[] = {0xA7};
  // First octet 0x11 selects one validity byte, so an array of one is enough.
  ASSERT_EQ(record.SetFirstOctetAndValidity(0x11, validity), 0u);
  record.SetDataCodingScheme(0x00);
  record.SetMessageReference(0);
  ASSERT_EQ(record.SetHeader(nullptr, 0), 0u);
  ASSERT_EQ(record.SetServiceCentre(u"", kSmsNumberTypeIsdnUnknown), 0u);
  ASSERT_EQ(record.SetNumber(u"123", kSmsNumberTypeIsdnUnknown), 0u);
  ASSERT_EQ(record.SetText(u"abc"), 0u);

  EXPECT_EQ(record.GetStreamSize(), 45u);
  DWORD error = 1;
  EXPECT_EQ(Encode(record, error), messages_test::Join(LoadFixtureLines("submit_send_path.hex")));
  EXPECT_EQ(error, 0u);
}

TEST(CRawSMSWriteTest, ValidityBytesWrittenFollowTheFirstOctet) {
  const BYTE validity[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    BYTE firstOctet;
    DWORD bytes;
  } cases[] = {{0x01, 0}, {0x11, 1}, {0x09, 7}, {0x19, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.firstOctet));
    CRawSMS record;
    record.SetType(SMS_TYPE_SUBMIT);
    ASSERT_EQ(record.SetFirstOctetAndValidity(c.firstOctet, validity), 0u);
    EXPECT_EQ(CRawSMS::ValidityLength(c.firstOctet), c.bytes);
    DWORD error = 1;
    const Bytes written = Encode(record, error);
    ASSERT_EQ(error, 0u);
    // 32 is the two-byte type plus the 30 fixed bytes of a submit with empty strings and no
    // header. With first octet 0x19 the total is 40.
    ASSERT_EQ(written.size(), 32u + c.bytes);
    // With empty strings the validity bytes follow the data coding scheme at offset 23.
    EXPECT_TRUE(std::equal(validity, validity + c.bytes, written.begin() + 24));
    EXPECT_EQ(record.GetStreamSize(), written.size());
  }
}

// Records of every type with fields at their edges: decode(encode(x)) has x's content, and
// GetStreamSize is the bytes written.
TEST(CRawSMSWriteTest, RoundTripsKeepEveryField) {
  // Factories instead of finished records: each case is built when its turn comes, and the fixture
  // cases supply theirs ready made.
  std::vector<std::pair<std::string, std::function<CRawSMS()>>> cases;
  for (const auto& c : FixtureCases()) {
    cases.emplace_back(c.fixture, c.expected);
  }
  cases.emplace_back("submit with limits", [] {
    CRawSMS r;
    r.SetType(SMS_TYPE_SUBMIT);
    r.SetState(0xFFFF);
    // First octet 0x09 takes seven validity bytes, so the array has exactly that many. The strings
    // and the header below sit at the longest lengths the reader accepts, 5120 units and 10240
    // bytes, since one more would be written but not read back.
    const BYTE validity[7] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    (void)r.SetFirstOctetAndValidity(0x09, validity);
    (void)r.SetNumber(std::u16string(5120, u'9'), -1);
    (void)r.SetServiceCentre(u"\U0001F600", 0x7FFFFFFF);
    (void)r.SetText(std::u16string(5120, u'\uFFFF'));
    const std::vector<BYTE> header(10240, 0xA5);
    (void)r.SetHeader(header.data(), 10240);
    // 0 is a real sent time, distinct from kSmsNotSet, so its entry has to be written and read
    // back.
    r.SetSentTime(0);
    return r;
  });
  // Strings are stored with a count and not up to a terminator, so three NUL units must come back
  // as three and not as an empty text.
  cases.emplace_back("deliver with a NUL text", [] {
    CRawSMS r;
    r.SetType(SMS_TYPE_DELIVER);
    (void)r.SetText(std::u16string(3, u'\0'));
    r.SetMessageTime(0, 0xFF);
    return r;
  });
  cases.emplace_back("status report without sent time", [] {
    CRawSMS r;
    r.SetType(SMS_TYPE_STATUS_REPORT);
    // Negative times fill the upper bits of their four bytes and must come back with their sign.
    r.SetReportTime(-2, 1);
    r.SetMessageTime(-3, 2);
    r.SetStatus(0xFF);
    return r;
  });
  // No type is set here, so the new record's own type goes out with the sent time entry behind it.
  cases.emplace_back("empty with a sent time", [] {
    CRawSMS r;
    r.SetSentTime(123);
    return r;
  });

  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    const CRawSMS original = make();
    COutputGrowableStream output;
    // Calls CreateStream directly to have the output's own size to hold against GetStreamSize.
    ASSERT_EQ(original.CreateStream(output), 0u);
    EXPECT_EQ(original.GetStreamSize(), output.GetSize());
    const std::string& data = output.GetData();
    CRawSMS decoded;
    ASSERT_EQ(Decode(Bytes(data.begin(), data.end()), decoded), 0u);
    EXPECT_EQ(decoded.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN), 0u);
    EXPECT_TRUE(decoded.HasSameContent(original)) << "decoded:\n" << Describe(decoded) << "original:\n" << Describe(original);
  }
}

// Every write can fail: the record stops there, aborts the output instead of committing it,
// and returns the code.
TEST(CRawSMSWriteTest, FailingWriteAbortsTheOutputAtEveryWrite) {
  for (const auto& c : FixtureCases()) {
    const CRawSMS record = c.expected();
    // A run without failures counts the writes of this record, so the loop below covers them all
    // even when the layout gains or loses a field.
    CRecordingOutputStream counting;
    ASSERT_EQ(record.CreateStream(counting), 0u);
    ASSERT_EQ(counting.m_commits, 1);
    for (int failWrite = 1; failWrite <= counting.m_writes; ++failWrite) {
      SCOPED_TRACE(c.fixture + ", write " + std::to_string(failWrite));
      // Writes count from 1, and the chosen one returns the error. m_writes equal to failWrite
      // shows that nothing more was written after it.
      CRecordingOutputStream output(failWrite, ERROR_WRITE_FAULT);
      EXPECT_EQ(record.CreateStream(output), ERROR_WRITE_FAULT);
      EXPECT_EQ(output.m_writes, failWrite);
      EXPECT_EQ(output.m_commits, 0);
      EXPECT_EQ(output.m_aborts, 1);
    }
  }
}

TEST(CRawSMSWriteTest, FailingCommitAbortsAndIsReturned) {
  const CRawSMS record = FixtureCases().front().expected();
  // Write number 0 never comes up, so all the writes succeed and the last argument makes the
  // commit fail. The output still has to be aborted, and the commit's code returned.
  CRecordingOutputStream output(0, ERROR_DISK_FULL, true);
  EXPECT_EQ(record.CreateStream(output), ERROR_DISK_FULL);
  EXPECT_EQ(output.m_aborts, 1);
}

TEST(CRawSMSWriteTest, WriteFailuresAreLoggedWithTheirField) {
  CRawSMS record;
  record.SetType(SMS_TYPE_SUBMIT);
  const BYTE validity[] = {0x01};
  // The validity byte, the header and the sent time are set so that their writes take place;
  // without them the numbers in the table below would shift. The strings stay empty, so each of
  // them makes one write, its count, and none for its units.
  ASSERT_EQ(record.SetFirstOctetAndValidity(0x11, validity), 0u);
  const BYTE header[] = {1, 2};
  ASSERT_EQ(record.SetHeader(header, 2), 0u);
  record.SetSentTime(5);
  // Writes of this submit: type, state, first octet, centre type, centre count, number type,
  // number count, reference, pid, dcs, validity, header size, header, text count, then the
  // three writes of the sent time entry.
  const struct {
    int write;
    const char* line;
  } cases[] = {
      {1, "Unable to store SMS type, error 0x0000001D"},
      {5, "Unable to store length of string, error 0x0000001D"},
      {11, "Unable to store SMS validity period, error 0x0000001D"},
      {12, "Unable to write size of header, error 0x0000001D"},
      {13, "Unable to write header, error 0x0000001D"},
      {15, "Unable to store type of sent timestamp extension, error 0x0000001D"},
      {16, "Unable to store size of sent timestamp extension, error 0x0000001D"},
      {17, "Unable to store sent timestamp extension, error 0x0000001D"},
  };
  for (const auto& c : cases) {
    CSmsLogCapture log;
    CRecordingOutputStream output(c.write, ERROR_WRITE_FAULT);
    EXPECT_EQ(record.CreateStream(output), ERROR_WRITE_FAULT);
    EXPECT_TRUE(log.Contains(c.line)) << "write " << c.write << '\n' << log.Dump();
  }
}

TEST(CRawSMSWriteTest, StreamSizeFollowsTheFormulaForEveryType) {
  // Each size is the type, the fixed part of the body, two bytes per string unit, then the header
  // and validity bytes if the type has them. A deliver gives 2 + 34 + 12 + 4 = 52 and a submit 2 +
  // 30 + 12 + 4 + 1 = 49. A status report counts neither text nor header, giving 39.
  const struct {
    WORD type;
    DWORD size;  // with a 1-unit centre, 2-unit number, 3-unit text, 4-byte header, 1 validity byte
  } cases[] = {
      {SMS_TYPE_EMPTY, 2},
      {SMS_TYPE_DELIVER, 2 + 34 + 2 * (1 + 2 + 3) + 4},
      {SMS_TYPE_SUBMIT, 2 + 30 + 2 * (1 + 2 + 3) + 4 + 1},
      {SMS_TYPE_STATUS_REPORT, 2 + 31 + 2 * (1 + 2)},
      {SMS_TYPE_COMMAND, 2},
      {SMS_TYPE_INVALID, 2 + 2},
      {0x7777, 2},
  };
  for (const auto& c : cases) {
    // 0 counts as a set time. The entry it adds is 8 bytes: two for the entry type, two for the
    // size and four for the value.
    for (LONG sent : {kSmsNotSet, LONG{0}}) {
      SCOPED_TRACE(std::to_string(c.type) + (sent == kSmsNotSet ? "" : " with sent time"));
      // All fields are filled whatever the type, so a size that counted a field the type does not
      // carry would be too large. The command and 0x7777 rows must stay at 2.
      CRawSMS record;
      record.SetType(c.type);
      const BYTE validity[] = {0x01};
      ASSERT_EQ(record.SetFirstOctetAndValidity(0x11, validity), 0u);
      ASSERT_EQ(record.SetServiceCentre(u"1", 1), 0u);
      ASSERT_EQ(record.SetNumber(u"12", 1), 0u);
      ASSERT_EQ(record.SetText(u"abc"), 0u);
      const BYTE header[] = {1, 2, 3, 4};
      ASSERT_EQ(record.SetHeader(header, 4), 0u);
      record.SetSentTime(sent);
      const DWORD expected = c.size + (sent == kSmsNotSet ? 0 : 8);
      EXPECT_EQ(record.GetStreamSize(), expected);
      DWORD error = 1;
      EXPECT_EQ(Encode(record, error).size(), expected);
    }
  }
}

// Setting the type or the state does not mark the record. SetText compares first and marks just a
// real change, while the header and number setters mark it even when the field stays empty.
TEST(CRawSMSSettersTest, ModifiedFlagFollowsTheSetters) {
  const BYTE bytes[] = {1, 2, 3};
  const struct {
    const char* name;
    std::function<void(CRawSMS&)> change;
    bool marks;
  } cases[] = {
      {"type", [](CRawSMS& r) { r.SetType(SMS_TYPE_SUBMIT); }, false},
      {"state", [](CRawSMS& r) { r.SetState(2); }, false},
      {"first octet", [](CRawSMS& r) { (void)r.SetFirstOctetAndValidity(0x01); }, true},
      {"data coding scheme", [](CRawSMS& r) { r.SetDataCodingScheme(8); }, true},
      {"message reference", [](CRawSMS& r) { r.SetMessageReference(1); }, true},
      {"status", [](CRawSMS& r) { r.SetStatus(1); }, true},
      {"empty header", [](CRawSMS& r) { (void)r.SetHeader(nullptr, 5); }, true},
      {"header", [&](CRawSMS& r) { (void)r.SetHeader(bytes, 3); }, true},
      {"number", [](CRawSMS& r) { (void)r.SetNumber(u"1", 129); }, true},
      {"service centre", [](CRawSMS& r) { (void)r.SetServiceCentre(u"", 129); }, true},
      {"same text", [](CRawSMS& r) { (void)r.SetText(u""); }, false},
      {"new text", [](CRawSMS& r) { (void)r.SetText(u"x"); }, true},
  };
  for (const auto& c : cases) {
    // A new record for each row, since it starts unmodified and a mark left by an earlier row
    // would hide a missing one.
    CRawSMS record;
    c.change(record);
    EXPECT_EQ(record.IsModified(), c.marks) << c.name;
  }
}

TEST(CRawSMSSettersTest, HeaderIsEmptyUnlessBytesAndSizeAreGiven) {
  const BYTE bytes[] = {9, 8, 7};
  CRawSMS record;
  ASSERT_EQ(record.SetHeader(bytes, 3), 0u);
  ASSERT_EQ(record.GetHeaderSize(), 3u);
  EXPECT_EQ(record.GetHeader()[2], 7);
  ASSERT_EQ(record.SetHeader(bytes, 0), 0u);
  EXPECT_EQ(record.GetHeaderSize(), 0u);
  EXPECT_EQ(record.GetHeader(), nullptr);
  ASSERT_EQ(record.SetHeader(bytes, 3), 0u);
  // A null pointer empties the header whatever size comes with it, so the 3 must not be kept or
  // read through.
  ASSERT_EQ(record.SetHeader(nullptr, 3), 0u);
  EXPECT_EQ(record.GetHeaderSize(), 0u);
}

TEST(CRawSMSSettersTest, HeaderMayBeSetFromItself) {
  const BYTE bytes[] = {1, 2, 3, 4, 5};
  CRawSMS record;
  ASSERT_EQ(record.SetHeader(bytes, 5), 0u);
  // The source lies inside the record's own buffer, so the setter must copy the bytes before it
  // releases or overwrites the old header. The result is 2, 3, 4.
  ASSERT_EQ(record.SetHeader(record.GetHeader() + 1, 3), 0u);
  ASSERT_EQ(record.GetHeaderSize(), 3u);
  EXPECT_TRUE(std::equal(bytes + 1, bytes + 4, record.GetHeader()));
}

// Starts from eight known bytes under 0x19, so each later call shows which of them it replaced.
TEST(CRawSMSSettersTest, ValidityIsCopiedAsTheNewFirstOctetSelects) {
  const BYTE first[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const BYTE second[] = {9, 9};
  CRawSMS record;
  ASSERT_EQ(record.SetFirstOctetAndValidity(0x19, first), 0u);
  // Relative format: one byte taken, the rest of the period untouched.
  ASSERT_EQ(record.SetFirstOctetAndValidity(0x11, second), 0u);
  EXPECT_EQ(record.GetValidityPeriod()[0], 9);
  EXPECT_EQ(record.GetValidityPeriod()[1], 2);
  // No bytes given: only the first octet changes.
  ASSERT_EQ(record.SetFirstOctetAndValidity(0x19), 0u);
  EXPECT_EQ(record.GetValidityPeriod()[7], 8);
  // Too few bytes for the enhanced format: refused, nothing changed.
  EXPECT_EQ(record.SetFirstOctetAndValidity(0x09, second), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(record.GetFirstOctet(), 0x19);
}

TEST(CRawSMSSettersTest, FreeContentEmptiesTheContentAndKeepsTheSettings) {
  // Relies on the order of FixtureCases(), and the values below are those of that fixture.
  CRawSMS record = FixtureCases()[1].expected();  // the submit
  ASSERT_EQ(record.FreeContent(), 0u);
  EXPECT_TRUE(record.IsEmpty());
  EXPECT_EQ(record.GetHeaderSize(), 0u);
  EXPECT_TRUE(record.GetNumber().empty());
  EXPECT_TRUE(record.GetServiceCentre().empty());
  EXPECT_TRUE(record.GetText().empty());
  EXPECT_EQ(record.GetSentTime(), kSmsNotSet);
  EXPECT_EQ(record.GetMessageTime(), kSmsNotSet);
  EXPECT_EQ(record.GetReportTime(), kSmsNotSet);
  EXPECT_EQ(record.GetState(), 2);
  EXPECT_EQ(record.GetFirstOctet(), 0x19);
  EXPECT_EQ(record.GetMessageReference(), 0x2A);
  EXPECT_EQ(record.GetDataCodingScheme(), 0x10);
  EXPECT_EQ(record.GetNumberType(), 129);
  EXPECT_EQ(record.GetServiceCentreType(), 145);
  EXPECT_EQ(record.GetValidityPeriod()[7], 0x88);
  // 2 bytes is the type alone: the type has become empty as well, and with the sent time cleared
  // no extension entry follows.
  EXPECT_EQ(record.GetStreamSize(), 2u);
}

TEST(CRawSMSCopyTest, CopyTakesEveryFieldAndTheModifiedFlag) {
  for (const auto& c : FixtureCases()) {
    SCOPED_TRACE(c.fixture);
    CRawSMS source = c.expected();
    // Sets the upper twelve bits of the state, which Copy drops: 0x0002 becomes 0xFFF2 here and
    // must arrive as 2.
    source.SetState(static_cast<WORD>(source.GetState() | 0xFFF0));
    for (bool modified : {true, false}) {
      source.SetModified(modified);
      // The target starts with other values, so a field that Copy forgot shows up as the
      // background's value instead of matching by chance.
      CRawSMS target = Background();
      ASSERT_EQ(target.Copy(source), 0u);
      EXPECT_EQ(target.IsModified(), modified);
      EXPECT_EQ(target.GetState(), source.GetState() & 0x0F);
      CRawSMS expected = source;
      expected.SetState(static_cast<WORD>(source.GetState() & 0x0F));
      // Only a submit or a status report carries a message reference to copy.
      if (!source.IsSubmit() && !source.IsStatusReport()) {
        expected.SetMessageReference(Background().GetMessageReference());
      }
      EXPECT_TRUE(target.HasSameContent(expected)) << Describe(target);
    }
  }
}

TEST(CRawSMSCopyTest, CopyFromItselfKeepsTheContent) {
  CRawSMS record = FixtureCases()[1].expected();
  const CRawSMS before = record;
  // Copy must not empty the target before it has read the source, as both are the same object
  // here. The state is 2, so keeping its low four bits changes nothing.
  ASSERT_EQ(record.Copy(record), 0u);
  EXPECT_TRUE(record.HasSameContent(before)) << Describe(record);
}

}  // namespace
