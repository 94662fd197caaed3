/*
 * Checks what the record base type promises for the codecs derived from it: the reported size
 * equals the encoded bytes, and the modified state is one bit among the flags. The records are
 * held as CClassStream pointers, so one loop serves both codecs.
 */
#include "src/streams/CClassStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/streams/CCallStream.h"
#include "src/streams/CUSSDStream.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using streams_test::CRecordingOutputStream;

// The size a record reports must be what its encoder writes, for every codec.
TEST(CClassStreamTest, StreamSizeIsWhatCreateStreamWrites) {
  // Both codecs appear empty and with text, which covers the fixed and the variable part of the
  // size.
  std::vector<std::unique_ptr<CClassStream>> records;
  records.push_back(std::make_unique<CCallStream>());
  auto call = std::make_unique<CCallStream>();
  call->SetNumber(u"0123456789");
  records.push_back(std::move(call));
  records.push_back(std::make_unique<CUSSDStream>());
  auto ussd = std::make_unique<CUSSDStream>();
  ussd->SetText(u"*101#");
  records.push_back(std::move(ussd));
  for (const auto& record : records) {
    CRecordingOutputStream out;
    ASSERT_EQ(record->CreateStream(out), 0u);
    EXPECT_EQ(record->GetStreamSize(), out.m_bytes.size());
  }
}

TEST(CClassStreamTest, ModifiedStateIsItsOwnBit) {
  CUSSDStream record(9);
  EXPECT_FALSE(record.IsModified());
  // Another bit is set first, so a SetModified that overwrote the whole flags value would be
  // noticed.
  record.SetFlags(STREAM_FLAG_DAMAGED);
  record.SetModified(true);
  EXPECT_TRUE(record.IsModified());
  EXPECT_EQ(record.GetFlags(), STREAM_FLAG_DAMAGED | STREAM_FLAG_MODIFIED);
  record.SetModified(false);
  EXPECT_FALSE(record.IsModified());
  EXPECT_EQ(record.GetFlags(), STREAM_FLAG_DAMAGED);
  EXPECT_EQ(record.GetStreamId(), 9u);
}

}  // namespace
