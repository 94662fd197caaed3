// Device streams over a fake device: what reaches the device and what comes back.
#include <gtest/gtest.h>

#include <numeric>

#include "src/device/CInputVorStream.h"
#include "src/device/COutputVorStream.h"
#include "src/device/ComVorStream.h"
#include "tests/src/device/BytesRecord.h"
#include "tests/src/device/FakeVormina.h"
#include "tests/src/device/LogCapture.h"

namespace {

constexpr DWORD kSourceId = 7;
constexpr DWORD kCapability = CAPABILITY_SMS;
constexpr DWORD kClass = SRCCLASS_SMSOUTBOX;

// Counts from 1 and wraps after 255: Bytes(300) holds 1 to 255 and then 0 to 44.
std::vector<BYTE> Bytes(std::size_t count) {
  std::vector<BYTE> bytes(count);
  std::iota(bytes.begin(), bytes.end(), BYTE{1});
  return bytes;
}

class DeviceStreams : public ::testing::Test {
protected:
  // The order matters: the fake opens only sources it already holds, and finds a stream only
  // through a selected class. The calls are cleared last so that each test sees just the calls it
  // causes itself.
  void SetUp() override {
    fake::Reset();
    fake::State().AddSource(kSourceId);
    ASSERT_EQ(vorOpenSource(&m_handle, kSourceId), 0u);
    ASSERT_EQ(vorSelectClass(m_handle, kCapability, kClass), 0u);
    fake::State().calls.clear();
  }
  // Uses the same key as the fake's own lookup, so tests seed and inspect exactly what the device
  // functions see. A stream that does not exist yet is created empty.
  fake::Stream& StreamAt(DWORD streamId) {
    return fake::State().sources.at(kSourceId).streams[{kCapability, kClass, streamId}];
  }
  // Everything the input stream delivers, read in pieces of 3 bytes.
  static std::vector<BYTE> ReadAll(CInputStream& input) {
    std::vector<BYTE> out;
    // Ends when Read reports 0 bytes. The count is set anew on each pass because Read replaces it
    // with the number delivered: 4 bytes arrive as 3, then 1, then 0.
    for (;;) {
      BYTE piece[3];
      DWORD count = sizeof(piece);
      EXPECT_EQ(input.Read(piece, count), 0u);
      if (count == 0) {
        return out;
      }
      out.insert(out.end(), piece, piece + count);
    }
  }

  HSOURCE m_handle = 0;
  LogCapture m_log;
};

TEST_F(DeviceStreams, InputLoadsTheWholeStreamWithTwoCalls) {
  struct Row {
    const char* name;
    std::size_t size;
    DWORD readShortBy;  // the device delivers fewer bytes than it announced
    std::size_t expected;
  };
  // The fake announces the full size and then subtracts readShortBy from the data call: 300 less
  // 10 gives 290, and 20 less 20 gives 0. The stream must trust the second number.
  const Row rows[] = {
      {"empty", 0, 0, 0},
      {"one byte", 1, 0, 1},
      {"exactly one step", 128, 0, 128},
      {"beyond one step", 300, 0, 300},
      {"device delivers less", 300, 10, 290},
      {"device delivers nothing", 20, 20, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StreamAt(3).content = Bytes(row.size);
    fake::State().readShortBy = row.readShortBy;
    fake::State().calls.clear();

    CInputVorStream input;
    ASSERT_EQ(input.Open(m_handle, kCapability, 3), 0u);
    EXPECT_EQ(fake::State().CountCalls("vorReadStream(size)"), 1u);
    // Holds for the empty stream too, so Open must pass a non-null buffer even for 0 bytes: the
    // fake tells a data call from a size call by that pointer alone.
    EXPECT_EQ(fake::State().CountCalls("vorReadStream(data)"), 1u);
    EXPECT_EQ(input.GetRemaining(), row.expected);
    // A short read loses bytes at the end, so the expected data is a prefix of the content.
    const std::vector<BYTE> want(StreamAt(3).content.begin(), StreamAt(3).content.begin() + row.expected);
    EXPECT_EQ(ReadAll(input), want);
    input.Close();
  }
}

TEST_F(DeviceStreams, InputUsesTheLow16BitsOfTheStreamId) {
  StreamAt(5).content = Bytes(4);
  CInputVorStream input;
  // 0x00370005 keeps 0x0005. The fake records ids as it receives them, so the loop below shows
  // that the high half was removed before either call.
  ASSERT_EQ(input.Open(m_handle, kCapability, 0x00370005), 0u);
  EXPECT_EQ(ReadAll(input), Bytes(4));
  for (const fake::Call& call : fake::State().calls) {
    EXPECT_EQ(call.id, 5u) << call.function;
  }
}

TEST_F(DeviceStreams, InputNeverReadsPastItsBufferWhenTheDeviceOverclaims) {
  StreamAt(0).content = Bytes(10);
  // The fake copies 10 bytes but reports 10 + 4096 = 4106, so Open has to limit the answer to the
  // room it offered.
  fake::State().readClaimsExtra = 4096;
  CInputVorStream input;
  ASSERT_EQ(input.Open(m_handle, kCapability, 0), 0u);
  EXPECT_EQ(input.GetRemaining(), 10u);
}

TEST_F(DeviceStreams, InputFailuresAreReturnedAndLeaveTheStreamEmpty) {
  struct Row {
    const char* failing;
    const char* line;
  };
  const Row rows[] = {
      {"vorReadStream(size)", "*: Unable to obtain size of 2 stream, error 0x0000001F..."},
      {"vorReadStream(data)", "*: Unable to read data of 2 stream, error 0x0000001F..."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failing);
    StreamAt(2).content = Bytes(50);
    // Assigning a whole new map also removes the failure injected for the previous row. The log is
    // cleared for the same reason, so the line found belongs to this row.
    fake::State().failures = {{row.failing, ERROR_GEN_FAILURE}};
    m_log.Clear();
    CInputVorStream input;
    EXPECT_EQ(input.Open(m_handle, kCapability, 2), ERROR_GEN_FAILURE);
    EXPECT_TRUE(m_log.Contains(row.line));
    EXPECT_EQ(input.GetRemaining(), 0u);
  }
}

TEST_F(DeviceStreams, InputReopenAndCloseDropTheOldContent) {
  StreamAt(0).content = Bytes(40);
  StreamAt(1).content = {9, 8};
  CInputVorStream input;
  ASSERT_EQ(input.Open(m_handle, kCapability, 0), 0u);
  // Reopened without a Close, and with shorter content: any of the first 40 bytes left behind
  // would show after the 2 new ones.
  ASSERT_EQ(input.Open(m_handle, kCapability, 1), 0u);
  EXPECT_EQ(ReadAll(input), (std::vector<BYTE>{9, 8}));
  input.Close();
  BYTE byte = 0;
  DWORD count = 1;
  // Reading a closed stream is an ordinary end of data, not an error.
  EXPECT_EQ(input.Read(&byte, count), 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(DeviceStreams, OutputWritesAtConsecutiveOffsets) {
  COutputVorStream output;
  // The low 16 bits of 0x10004 are 4, the id expected in the calls below.
  ASSERT_EQ(output.Init(m_handle, kCapability, 0x10004), 0u);
  const std::vector<BYTE> data = Bytes(9);
  ASSERT_EQ(output.Write(data.data(), 4), 0u);
  ASSERT_EQ(output.Write(data.data() + 4, 0), 0u);
  ASSERT_EQ(output.Write(data.data() + 4, 5), 0u);
  ASSERT_EQ(output.Commit(), 0u);
  output.Close();

  std::vector<DWORD> offsets;
  for (const fake::Call& call : fake::State().calls) {
    ASSERT_EQ(call.function, "vorWriteStream");
    EXPECT_EQ(call.id, 4u);
    EXPECT_EQ(call.capability, kCapability);
    offsets.push_back(call.offset);
  }
  // The empty write made no call; the last call is the commit (offset 0, no data).
  EXPECT_EQ(offsets, (std::vector<DWORD>{0, 4, 0}));
  EXPECT_FALSE(fake::State().calls.back().withData);
  EXPECT_EQ(StreamAt(4).content, data);
  // The total outlives Commit and Close: 4 + 0 + 5 = 9.
  EXPECT_EQ(output.GetTotal(), 9u);
}

TEST_F(DeviceStreams, OutputReportsShortAndFailedWrites) {
  const std::vector<BYTE> data = Bytes(8);
  {
    SCOPED_TRACE("short write");
    // The fake takes 5 of the 8 bytes and still returns 0, so the loss can be noticed only by
    // comparing the returned size with the requested one.
    fake::State().writeShortBy = 3;
    COutputVorStream output;
    (void)output.Init(m_handle, kCapability, 0);
    EXPECT_EQ(output.Write(data.data(), 8), ERROR_VOR_GENERIC);
    EXPECT_TRUE(m_log.Contains("*: Not all data has been written!!!"));
    // The next write still goes after everything that was asked for.
    EXPECT_EQ(output.GetTotal(), 8u);
    // Drops the 5 bytes the fake holds as pending, since the next block uses the same stream.
    output.Abort();
  }
  {
    SCOPED_TRACE("failed write");
    fake::State().writeShortBy = 0;
    fake::State().failures = {{"vorWriteStream", ERROR_WRITE_FAULT}};
    COutputVorStream output;
    (void)output.Init(m_handle, kCapability, 0);
    EXPECT_EQ(output.Write(data.data(), 8), ERROR_WRITE_FAULT);
    EXPECT_TRUE(m_log.Contains("*: m_Source.WriteStream() failed with 0x0000001D error..."));
    // A write refused by the device does not advance the total, unlike the short write above,
    // which advances it by the full 8.
    EXPECT_EQ(output.GetTotal(), 0u);
  }
}

TEST_F(DeviceStreams, OutputAbortKeepsTheOldContentAndTheHandleStaysOpen) {
  StreamAt(0).content = {42};
  {
    COutputVorStream output;
    (void)output.Init(m_handle, kCapability, 0);
    const std::vector<BYTE> data = Bytes(6);
    ASSERT_EQ(output.Write(data.data(), 6), 0u);
    EXPECT_EQ(output.Abort(), 0u);
    // Abort and commit both arrive without data; the offset is what tells them apart.
    EXPECT_EQ(fake::State().calls.back().offset, VOR_STREAM_ABORT_OFFSET);
    EXPECT_FALSE(fake::State().calls.back().withData);
    output.Close();
  }
  EXPECT_EQ(StreamAt(0).content, std::vector<BYTE>{42});
  // The output stream has been closed and destroyed by now, so no recorded close means that it
  // borrows the handle and the caller still owns it.
  EXPECT_EQ(fake::State().CountCalls("vorCloseSource"), 0u);
  EXPECT_TRUE(vorIsSource(m_handle));
}

TEST_F(DeviceStreams, ClassStreamRoundTrip) {
  CBytesRecord written(6);
  written.m_bytes = Bytes(23);
  // Relies on the class selected in SetUp. The transfer must commit by itself, because the fake
  // moves pending bytes into the content only on a commit.
  ASSERT_EQ(comWriteVorStream(m_handle, kCapability, written), 0u);
  EXPECT_EQ(StreamAt(6).content, written.m_bytes);

  CBytesRecord read(6);
  ASSERT_EQ(comReadVorStream(m_handle, kCapability, read), 0u);
  EXPECT_EQ(read.m_bytes, written.m_bytes);
  EXPECT_EQ(read.m_freed, 0);
  EXPECT_TRUE(vorIsSource(m_handle));
}

TEST_F(DeviceStreams, AFailingEncodeLeavesTheOldContent) {
  StreamAt(6).content = {1, 2, 3};
  CBytesRecord record(6);
  record.m_bytes = Bytes(23);
  record.m_failAtWrite = 2;
  EXPECT_EQ(comWriteVorStream(m_handle, kCapability, record), ERROR_VOR_GENERIC);
  EXPECT_EQ(StreamAt(6).content, (std::vector<BYTE>{1, 2, 3}));
  // Unchanged content alone would not prove an abort: bytes left pending would join the next
  // commit on this stream.
  EXPECT_FALSE(StreamAt(6).hasPending);
}

TEST_F(DeviceStreams, AShortDeviceWriteFailsTheTransfer) {
  StreamAt(6).content = {1, 2, 3};
  // Every device write loses its last byte yet returns 0, so the error must come from the size
  // check and still lead to an abort.
  fake::State().writeShortBy = 1;
  CBytesRecord record(6);
  record.m_bytes = Bytes(12);
  EXPECT_EQ(comWriteVorStream(m_handle, kCapability, record), ERROR_VOR_GENERIC);
  EXPECT_EQ(StreamAt(6).content, (std::vector<BYTE>{1, 2, 3}));
}

TEST_F(DeviceStreams, SelectWriteSelectsFirstAndStopsWhenThatFails) {
  CBytesRecord record(0);
  record.m_bytes = {5, 6};
  // SetUp selected nothing for CAPABILITY_CALLS, so the write could not find a stream unless this
  // call selects the class first.
  ASSERT_EQ(comSelectWriteVorStream(m_handle, CAPABILITY_CALLS, SRCCLASS_CALLLIST, record), 0u);
  EXPECT_EQ(fake::State().calls.front().function, "vorSelectClass");
  EXPECT_EQ(fake::State().calls.front().id, SRCCLASS_CALLLIST);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((fake::State().sources.at(kSourceId).streams[{CAPABILITY_CALLS, SRCCLASS_CALLLIST, 0}].content),
            record.m_bytes);

  fake::State().calls.clear();
  // The fake fails before changing the selection, so the class chosen above is still selected and
  // a write would succeed. The call count is what proves that none was tried.
  fake::State().failures = {{"vorSelectClass", VOR_E_NO_SUCH_CLASS}};
  EXPECT_EQ(comSelectWriteVorStream(m_handle, CAPABILITY_CALLS, SRCCLASS_CALLLIST, record), VOR_E_NO_SUCH_CLASS);
  EXPECT_EQ(fake::State().CountCalls("vorWriteStream"), 0u);
}

TEST_F(DeviceStreams, ReadFailuresFreeTheRecordOnlyWhenDecodingFailed) {
  StreamAt(1).content = Bytes(3);
  {
    SCOPED_TRACE("decode fails");
    CBytesRecord record(1);
    // The device read succeeds here, so the record has already been handed to the decoder and must
    // be freed exactly once.
    record.m_decodeResult = ERROR_INVALID_DATA;
    EXPECT_EQ(comReadVorStream(m_handle, kCapability, record), ERROR_INVALID_DATA);
    EXPECT_TRUE(m_log.Contains("*: Stream processing failed with 0x0000000D error..."));
    EXPECT_EQ(record.m_freed, 1);
    EXPECT_TRUE(record.m_bytes.empty());
  }
  {
    SCOPED_TRACE("device fails");
    fake::State().failures = {{"vorReadStream(data)", ERROR_READ_FAULT}};
    CBytesRecord record(1);
    // Seeded to show that a device failure, which comes before any decoding, leaves the caller's
    // record untouched.
    record.m_bytes = {7};
    EXPECT_EQ(comReadVorStream(m_handle, kCapability, record), ERROR_READ_FAULT);
    EXPECT_EQ(record.m_freed, 0);
    EXPECT_EQ(record.m_bytes, std::vector<BYTE>{7});
  }
}

}  // namespace
