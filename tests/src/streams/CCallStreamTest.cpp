/*
 * Checks the binary call record codec in both directions. ProcessStream reads session, state,
 * start time, end time and number length, four bytes apiece, then the number as UTF-16, and stores
 * a field once it has arrived whole; CreateStream writes the same layout and ends with a commit or
 * an abort. Input that ends early gives a damage flag with result 0, while a source that fails
 * gives its error code. Many decodes run into a prefilled record, so that untouched fields show.
 */
#include "src/streams/CCallStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace streams_test;

// The members follow the order of the record, so a table row can be read as the sequence in which
// the fields are decoded.
struct CallFields {
  DWORD session;
  DWORD state;
  DWORD start;
  DWORD end;
  std::u16string number;
};

// Takes the expected values from the record's own getters, so the round trip compares the decoded
// record with the one that was encoded.
CallFields FieldsOf(const CCallStream& call) {
  return {call.GetSessionId(), call.GetCallState(), call.GetStartTime(), call.GetEndTime(),
          call.GetNumber()};
}

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the others; the name tells
// which table row failed.
void ExpectFields(const CCallStream& call, const CallFields& expected, const std::string& name) {
  EXPECT_EQ(call.GetSessionId(), expected.session) << name;
  EXPECT_EQ(call.GetCallState(), expected.state) << name;
  EXPECT_EQ(call.GetStartTime(), expected.start) << name;
  EXPECT_EQ(call.GetEndTime(), expected.end) << name;
  EXPECT_EQ(call.GetNumber(), expected.number) << name;
}

// A record object with values that no fixture holds, to see which fields a decode replaced.
CCallStream Prefilled() {
  CCallStream call;
  call.SetSessionId(0xA1);
  call.SetCallState(0xA2);
  call.SetStartTime(0xA3);
  call.SetEndTime(0xA4);
  call.SetNumber(u"old");
  return call;
}

TEST(CCallStreamTest, DecodesTheFixtures) {
  struct Case {
    const char* fixture;
    CallFields fields;
  };
  // The second row also checks replacement: the target holds an old number, and a number of length
  // zero must turn it into an empty text instead of leaving it.
  const Case cases[] = {
      {"call_full.hex", {7, 9, 0x5F5E1000u, CCallStream::kTimeNotSet, u"+1\u20AC"}},
      {"call_no_number.hex", {0x80000001u, 13, CCallStream::kTimeNotSet, CCallStream::kTimeNotSet, u""}},
  };
  for (const Case& c : cases) {
    const Bytes bytes = LoadHexFixture(c.fixture);
    CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
    CCallStream call = Prefilled();
    EXPECT_EQ(call.ProcessStream(input), 0u) << c.fixture;
    EXPECT_EQ(call.GetFlags(), 0u) << c.fixture;
    ExpectFields(call, c.fields, c.fixture);
    // A full decode leaves the source right behind the record, which is 20 fixed bytes plus 6 for
    // the three units of the first number.
    EXPECT_EQ(input.GetRemaining(), 0u) << c.fixture;
  }
}

// Ends the 26-byte record inside or just before a field. The fields start at 0, 4, 8, 12 and 16
// and the number at 20, so a cut at 10 leaves session and state decoded and drops the two bytes of
// the start time. The result stays 0 because a short record is damage, not an error.
TEST(CCallStreamTest, RecordCutShortAtEachField) {
  const Bytes full = LoadHexFixture("call_full.hex");
  struct Case {
    std::size_t length;
    const char* message;
    CallFields fields;
  };
  // In the last two rows the number length has arrived whole, but none or five of the number's six
  // bytes follow. The old number stays; a shortened one is not stored.
  const Case cases[] = {
      {0, "Not whole session identifier has been read", {0xA1, 0xA2, 0xA3, 0xA4, u"old"}},
      {3, "Not whole session identifier has been read", {0xA1, 0xA2, 0xA3, 0xA4, u"old"}},
      {4, "Not whole call state has been read", {7, 0xA2, 0xA3, 0xA4, u"old"}},
      {10, "Not whole start time has been read", {7, 9, 0xA3, 0xA4, u"old"}},
      {12, "Not whole end time has been read", {7, 9, 0x5F5E1000u, 0xA4, u"old"}},
      {19, "Not whole length of phone number has been read", {7, 9, 0x5F5E1000u, 0xFFFFFFFFu, u"old"}},
      {20, nullptr, {7, 9, 0x5F5E1000u, 0xFFFFFFFFu, u"old"}},
      {25, nullptr, {7, 9, 0x5F5E1000u, 0xFFFFFFFFu, u"old"}},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(c.length));
    CInputMemStream input(cut.data(), static_cast<DWORD>(cut.size()));
    CCallStream call = Prefilled();
    EXPECT_EQ(call.ProcessStream(input), 0u) << c.length;
    EXPECT_EQ(call.GetFlags(), STREAM_FLAG_DAMAGED) << c.length;
    ExpectFields(call, c.fields, std::to_string(c.length));
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << c.length << "\n" << log.Dump();
    }
  }
}

// Here the source reports an error at the offset instead of ending there. Offset 6 lies within the
// state (bytes 4 to 7) and 22 within the number (bytes 20 to 25), so a failure halfway through a
// field is covered as well as one at its start.
TEST(CCallStreamTest, SourceFailureAtEachFieldIsReturned) {
  const Bytes full = LoadHexFixture("call_full.hex");
  struct Case {
    std::size_t failAt;
    const char* message;
  };
  const Case cases[] = {
      {0, "Unable to read session identifier, error 0x0000001E"},
      {6, "Unable to read state of call, error 0x0000001E"},
      {8, "Unable to read start time, error 0x0000001E"},
      {12, "Unable to read end time, error 0x0000001E"},
      {16, "Unable to read length of phone number, error 0x0000001E"},
      {22, "Unable to read phone number, error 0x0000001E"},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    CFailingInputStream input(full, c.failAt, ERROR_READ_FAULT);
    CCallStream call = Prefilled();
    EXPECT_EQ(call.ProcessStream(input), ERROR_READ_FAULT) << c.failAt;
    // A read error says nothing about the record's content, so the damage bit stays clear and a
    // caller can tell the two cases apart.
    EXPECT_EQ(call.GetFlags() & STREAM_FLAG_DAMAGED, 0u) << c.failAt;
    EXPECT_EQ(call.GetNumber(), u"old") << c.failAt;
    EXPECT_TRUE(log.Contains(c.message)) << c.failAt << "\n" << log.Dump();
  }
}

TEST(CCallStreamTest, HugeNumberLengthIsDamageNotAnAllocation) {
  const Bytes bytes = LoadHexFixture("call_oversize_number.hex");
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CCallStream call = Prefilled();
  CMemBuffer buffer;
  EXPECT_EQ(call.ProcessStream(input, buffer), 0u);
  EXPECT_EQ(call.GetFlags(), STREAM_FLAG_DAMAGED);
  EXPECT_EQ(call.GetNumber(), u"old");
  // The memory source knows how many bytes remain, which caps the reservation at one buffer step
  // whatever length the record claims.
  EXPECT_LE(buffer.GetCapacity(), CMemBuffer::kStep);

  // This source cannot say what remains, so the decoder has to reserve in portions: at most 64 KiB
  // plus rounding before the data runs out.
  CCountingInputStream unknownSize(bytes);
  CMemBuffer second;
  EXPECT_EQ(call.ProcessStream(unknownSize, second), 0u);
  EXPECT_EQ(call.GetFlags(), STREAM_FLAG_DAMAGED);
  EXPECT_LE(second.GetCapacity(), 64u * 1024u + CMemBuffer::kStep);
}

// The damaged and unknown bits describe one decode and are cleared when the next begins; the
// modified bit belongs to the record and must survive.
TEST(CCallStreamTest, DecodeStartsWithFreshDamageFlags) {
  const Bytes full = LoadHexFixture("call_full.hex");
  CCallStream call;
  call.SetFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN | STREAM_FLAG_MODIFIED);
  CInputMemStream input(full.data(), static_cast<DWORD>(full.size()));
  ASSERT_EQ(call.ProcessStream(input), 0u);
  EXPECT_EQ(call.GetFlags(), STREAM_FLAG_MODIFIED);
}

TEST(CCallStreamTest, EncodesTheFixtures) {
  struct Case {
    const char* fixture;
    CallFields fields;
  };
  const Case cases[] = {
      {"call_full.hex", {7, 9, 0x5F5E1000u, CCallStream::kTimeNotSet, u"+1\u20AC"}},
      {"call_no_number.hex", {0x80000001u, 13, CCallStream::kTimeNotSet, CCallStream::kTimeNotSet, u""}},
  };
  for (const Case& c : cases) {
    CCallStream call;
    call.SetSessionId(c.fields.session);
    call.SetCallState(c.fields.state);
    call.SetStartTime(c.fields.start);
    call.SetEndTime(c.fields.end);
    call.SetNumber(c.fields.number);
    CRecordingOutputStream out;
    ASSERT_EQ(call.CreateStream(out), 0u) << c.fixture;
    EXPECT_EQ(out.m_bytes, LoadHexFixture(c.fixture)) << c.fixture;
    // The encoder finishes the output itself, with one commit and no abort on success.
    EXPECT_EQ(out.m_commits, 1) << c.fixture;
    EXPECT_EQ(out.m_aborts, 0) << c.fixture;
    EXPECT_EQ(call.GetStreamSize(), out.m_bytes.size()) << c.fixture;
  }
}

// Five four-byte fields make 20, and the number adds two bytes per UTF-16 unit without a
// terminator: 20 + 3 * 2 = 26.
TEST(CCallStreamTest, SizeIsTwentyBytesPlusTheNumber) {
  CCallStream call;
  EXPECT_EQ(call.GetStreamSize(), 20u);
  call.SetNumber(u"123");
  EXPECT_EQ(call.GetStreamSize(), 26u);
}

TEST(CCallStreamTest, WriteFailureAbortsAndIsReported) {
  struct Case {
    int failWrite;
    const char* message;
  };
  // There is one write per field in record order, so the position of the failing write decides
  // which message is due.
  const Case cases[] = {
      {1, "Unable to store session identifier, error 0x0000001D"},
      {2, "Unable to store call state, error 0x0000001D"},
      {3, "Unable to store start time, error 0x0000001D"},
      {4, "Unable to store end time, error 0x0000001D"},
      {5, "Unable to store length of phone number, error 0x0000001D"},
      {6, "Unable to store phone number, error 0x0000001D"},
  };
  CCallStream call;
  // The number must not be empty here, because the last row needs a write of its text.
  ASSERT_EQ(call.SetCommand(9, u"555"), 0u);
  for (const Case& c : cases) {
    CLogCapture log;
    CRecordingOutputStream out(c.failWrite, ERROR_WRITE_FAULT);
    EXPECT_EQ(call.CreateStream(out), ERROR_WRITE_FAULT) << c.failWrite;
    // The failing write is counted too, so this size means that no further write was tried.
    EXPECT_EQ(out.m_writeSizes.size(), static_cast<std::size_t>(c.failWrite)) << "stops at the failure";
    EXPECT_EQ(out.m_commits, 0);
    EXPECT_EQ(out.m_aborts, 1);
    EXPECT_TRUE(log.Contains(c.message)) << log.Dump();
  }
  // A failure of the commit alone must also return the error and abort once.
  CRecordingOutputStream commitFails(0, ERROR_WRITE_FAULT);
  commitFails.m_failCommit = true;
  EXPECT_EQ(call.CreateStream(commitFails), ERROR_WRITE_FAULT);
  EXPECT_EQ(commitFails.m_aborts, 1);
}

// SetCommand replaces state and number and puts both times back to kTimeNotSet; just the session
// is carried over.
TEST(CCallStreamTest, SetCommandKeepsTheSession) {
  CCallStream call;
  call.SetSessionId(42);
  call.SetStartTime(1);
  call.SetEndTime(2);
  ASSERT_EQ(call.SetCommand(13, u""), 0u);
  ExpectFields(call, {42, 13, CCallStream::kTimeNotSet, CCallStream::kTimeNotSet, u""}, "hang up");
  ASSERT_EQ(call.SetCommand(9, u"+49301234"), 0u);
  ExpectFields(call, {42, 9, CCallStream::kTimeNotSet, CCallStream::kTimeNotSet, u"+49301234"}, "dial");
  EXPECT_FALSE(call.IsEmpty());
  EXPECT_EQ(call.FreeContent(), 0u);
  EXPECT_EQ(call.GetNumber(), u"+49301234") << "a call record has nothing to free";
}

TEST(CCallStreamTest, RoundTrip) {
  const CallFields samples[] = {
      {0, 0, 0, 0, u""},
      {0xFFFFFFFFu, 11, 1700000000, 1700000100, u"*#06#"},
      {5, 9, CCallStream::kTimeNotSet, CCallStream::kTimeNotSet, std::u16string(3000, u'9')},
  };
  for (const CallFields& sample : samples) {
    CCallStream call;
    call.SetSessionId(sample.session);
    call.SetCallState(sample.state);
    call.SetStartTime(sample.start);
    call.SetEndTime(sample.end);
    call.SetNumber(sample.number);
    CRecordingOutputStream out;
    ASSERT_EQ(call.CreateStream(out), 0u);
    CInputMemStream input(out.m_bytes.data(), static_cast<DWORD>(out.m_bytes.size()));
    // A default record could match the all-zero sample even if the decoder stored nothing, so the
    // target starts with other values.
    CCallStream back = Prefilled();
    ASSERT_EQ(back.ProcessStream(input), 0u);
    EXPECT_EQ(back.GetFlags(), 0u);
    ExpectFields(back, FieldsOf(call), "round trip");
  }
}

}  // namespace
