/*
 * Checks a byte block that grows in steps of 128 bytes and is reused between requests. Reserve
 * makes room, ReserveKeep also carries a given number of bytes over to a larger block, and
 * ReserveOrThrow reports failure by exception instead of null. Growth may move the block, so the
 * pointer to use is the one from the latest call.
 */
#include "src/streams/CMemBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>

#include "tests/src/streams/support/LogCapture.h"

namespace {

TEST(CMemBufferTest, ReserveRoundsUpToWholeSteps) {
  struct Case {
    std::size_t length;
    std::size_t capacity;
  };
  // Length 0 still yields a block, so null can stand for failure; 129 is the first length that
  // needs a second step.
  const Case cases[] = {{0, 128}, {1, 128}, {127, 128}, {128, 128}, {129, 256}, {1000, 1024}};
  for (const Case& c : cases) {
    CMemBuffer buffer;
    EXPECT_NE(buffer.Reserve(c.length), nullptr) << c.length;
    EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.length;
  }
}

TEST(CMemBufferTest, SmallerReserveReusesTheBlockAndNeverShrinks) {
  CMemBuffer buffer;
  BYTE* block = buffer.Reserve(129);
  ASSERT_NE(block, nullptr);
  // The 129 bytes were rounded up to 256, so requests up to 256 fit the same block.
  EXPECT_EQ(buffer.Reserve(100), block);
  EXPECT_EQ(buffer.Reserve(256), block);
  EXPECT_EQ(buffer.GetCapacity(), 256u);
}

TEST(CMemBufferTest, ReserveKeepCarriesTheContentOverAGrowth) {
  CMemBuffer buffer;
  BYTE* small = buffer.Reserve(10);
  ASSERT_NE(small, nullptr);
  std::memcpy(small, "0123456789", 10);
  BYTE* large = buffer.ReserveKeep(5000, 10);
  ASSERT_NE(large, nullptr);
  // 5000 / 128 is a little over 39, so 40 steps are taken: 5120 bytes.
  EXPECT_EQ(buffer.GetCapacity(), 5120u);
  EXPECT_EQ(std::memcmp(large, "0123456789", 10), 0);
}

TEST(CMemBufferTest, ImpossibleSizeFailsCleanlyAndIsLogged) {
  streams_test::CLogCapture log;
  CMemBuffer buffer;
  ASSERT_NE(buffer.Reserve(64), nullptr);
  // Rounding this length up to a whole step would wrap around to a small number. After the failure
  // the earlier block is gone as well.
  EXPECT_EQ(buffer.Reserve(std::numeric_limits<std::size_t>::max()), nullptr);
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_TRUE(log.Contains("Unable to allocate")) << log.Dump();
  EXPECT_TRUE(log.Contains("CMemBuffer.cpp")) << log.Dump();

  EXPECT_THROW((void)buffer.ReserveOrThrow(std::numeric_limits<std::size_t>::max()),
               std::bad_alloc);
}

TEST(CMemBufferTest, FailedReserveKeepLeavesTheOldBlock) {
  CMemBuffer buffer;
  BYTE* block = buffer.Reserve(8);
  ASSERT_NE(block, nullptr);
  block[0] = 42;
  // Unlike a failed Reserve, this leaves block and content in place, so the caller can go on with
  // what it had.
  EXPECT_EQ(buffer.ReserveKeep(std::numeric_limits<std::size_t>::max(), 1), nullptr);
  EXPECT_EQ(buffer.GetData(), block);
  EXPECT_EQ(buffer.GetData()[0], 42);
}

TEST(CMemBufferTest, FreeEmptiesTheBuffer) {
  CMemBuffer buffer;
  ASSERT_NE(buffer.Reserve(300), nullptr);
  EXPECT_EQ(buffer.Free(), 0u);
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
}

}  // namespace
