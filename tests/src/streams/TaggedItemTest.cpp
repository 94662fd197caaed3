/*
 * Checks the tagged item format: an 8-byte header with a 2-byte format, a 2-byte type and a 4-byte
 * length, low byte first, followed by the data. WriteItem is compared with a stored fixture and
 * made to fail at each of its two writes, while the header functions are tested against each
 * other.
 */
#include "src/streams/TaggedItem.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinError.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using streams_test::CLogCapture;
using streams_test::CRecordingOutputStream;
using streams_test::LoadHexFixture;

TEST(TaggedItemTest, WriterProducesTheFixtureLayout) {
  // The first two items of the fixture, written item by item.
  CRecordingOutputStream out;
  const BYTE text[] = {0x4D, 0x00, 0x53, 0x00};
  const BYTE value[] = {0x78, 0x56, 0x34, 0x12};
  ASSERT_EQ(WriteItem(out, ITEM_FORMAT_WTEXT, 15, text, sizeof(text)), 0u);
  ASSERT_EQ(WriteItem(out, ITEM_FORMAT_DWORD, 3, value, sizeof(value)), 0u);
  // Two items of 8 header and 4 data bytes make the 24 bytes compared below. The size check has to
  // be fatal, as a shorter fixture would put begin() + 24 past its end.
  const std::vector<BYTE> fixture = LoadHexFixture("tagged_all_formats.hex");
  ASSERT_GE(fixture.size(), out.m_bytes.size());
  EXPECT_EQ(out.m_bytes, std::vector<BYTE>(fixture.begin(), fixture.begin() + 24));
  EXPECT_EQ(out.m_writeSizes, (std::vector<DWORD>{8, 4, 8, 4}));
}

// The data write takes place even with size 0, so an output must accept a null pointer together
// with that size.
TEST(TaggedItemTest, ZeroLengthItemStillWritesItsData) {
  CRecordingOutputStream out;
  ASSERT_EQ(WriteItem(out, ITEM_FORMAT_BLOB, 0xABCD, nullptr, 0), 0u);
  EXPECT_EQ(out.m_writeSizes, (std::vector<DWORD>{8, 0}));
  EXPECT_EQ(out.m_bytes, (std::vector<BYTE>{6, 0, 0xCD, 0xAB, 0, 0, 0, 0}));
}

TEST(TaggedItemTest, WriterStopsAtTheFirstFailure) {
  struct Case {
    int failWrite;
    std::size_t writes;
    const char* message;
  };
  const Case cases[] = {{1, 1, "Unable to write item header, error 0x0000001D"},
                        {2, 2, "Unable to write item data, error 0x0000001D"}};
  for (const Case& c : cases) {
    CLogCapture log;
    CRecordingOutputStream out(c.failWrite, ERROR_WRITE_FAULT);
    EXPECT_EQ(WriteItem(out, ITEM_FORMAT_ATEXT, 1, "abc", 3), ERROR_WRITE_FAULT);
    EXPECT_EQ(out.m_writeSizes.size(), c.writes);
    EXPECT_TRUE(log.Contains(c.message)) << log.Dump();
  }
}

TEST(TaggedItemTest, HeaderRoundTrip) {
  // The values 1, 2 and 3 reveal swapped fields; the last header sets high bits, which a sign
  // extension or a lost byte would change.
  const StreamItemHeader headers[] = {{0, 0, 0}, {1, 2, 3}, {0xFFFF, 0x8001, 0xFFFFFFFFu}};
  for (const StreamItemHeader& header : headers) {
    BYTE bytes[kItemHeaderSize];
    EncodeItemHeader(header, bytes);
    const StreamItemHeader back = DecodeItemHeader(bytes);
    EXPECT_EQ(back.format, header.format);
    EXPECT_EQ(back.type, header.type);
    EXPECT_EQ(back.length, header.length);
  }
}

}  // namespace
