/*
 * Checks that a stream over a memory block reports its end through a short count, not through an
 * error. The count argument goes in as the wish and comes back as the bytes delivered or skipped,
 * so a reader has to look at it even when the result is 0.
 */
#include "src/streams/CInputMemStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<BYTE> kBytes = {1, 2, 3, 4, 5};

TEST(CInputMemStreamTest, ReadPastTheEndDeliversTheRestThenNothing) {
  CInputMemStream stream(kBytes.data(), static_cast<DWORD>(kBytes.size()));
  BYTE out[8] = {};
  DWORD count = 3;
  ASSERT_EQ(stream.Read(out, count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(stream.GetRemaining(), 2u);

  // Asks for 8 with 2 left: the count comes back as 2, and the bytes land behind the first three.
  count = 8;
  ASSERT_EQ(stream.Read(out + 3, count), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), kBytes);

  count = 8;
  EXPECT_EQ(stream.Read(out, count), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream.GetRemaining(), 0u);
}

TEST(CInputMemStreamTest, SkipClampsLikeReadAndMovesThePosition) {
  CInputMemStream stream(kBytes.data(), static_cast<DWORD>(kBytes.size()));
  DWORD count = 4;
  ASSERT_EQ(stream.Skip(count), 0u);
  EXPECT_EQ(count, 4u);
  BYTE out = 0;
  count = 1;
  ASSERT_EQ(stream.Read(&out, count), 0u);
  EXPECT_EQ(out, 5);
  count = 10;
  ASSERT_EQ(stream.Skip(count), 0u);
  EXPECT_EQ(count, 0u);
}

TEST(CInputMemStreamTest, UnsetOrNullBufferIsEmpty) {
  CInputMemStream unset;
  CInputMemStream null;
  // The length of 100 must not count without a buffer, or a read would go through the null
  // pointer.
  ASSERT_EQ(null.SetBuffer(nullptr, 100), 0u);
  for (CInputMemStream* stream : {&unset, &null}) {
    BYTE out = 0;
    DWORD count = 1;
    EXPECT_EQ(stream->Read(&out, count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream->GetRemaining(), 0u);
  }
}

}  // namespace
