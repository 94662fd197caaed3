/*
 * Checks a view that limits reading to the next bytes of a parent stream. Init sets the parent and
 * the length, Read and Skip pass through to the parent and shorten what is left, and Close skips
 * the rest so that the parent stands right behind the view. Both move the same parent position,
 * which is why the tests look at the parent as well.
 */
#include "src/streams/CInputSubStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using streams_test::CCountingInputStream;
using streams_test::CFailingInputStream;
using streams_test::CLogCapture;

const std::vector<BYTE> kBytes = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(CInputSubStreamTest, ReadsAndSkipsNeverPassTheViewsEnd) {
  CInputMemStream parent(kBytes.data(), static_cast<DWORD>(kBytes.size()));
  CInputSubStream view;
  ASSERT_EQ(view.Init(parent, 5), 0u);
  EXPECT_EQ(view.GetRemaining(), 5u);

  BYTE out[8] = {};
  DWORD count = 2;
  ASSERT_EQ(view.Skip(count), 0u);
  EXPECT_EQ(count, 2u);
  // Two of the view's five bytes are gone, so a wish for 8 is cut to 3 and yields 3, 4, 5.
  count = 8;
  ASSERT_EQ(view.Read(out, count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::vector<BYTE>(out, out + 3), (std::vector<BYTE>{3, 4, 5}));
  EXPECT_EQ(parent.GetRemaining(), 3u) << "the parent must stay at the view's end";
}

TEST(CInputSubStreamTest, ExhaustedViewDoesNotTouchTheParent) {
  CCountingInputStream parent(kBytes);
  CInputSubStream view;
  ASSERT_EQ(view.Init(parent, 0), 0u);
  BYTE out = 0;
  DWORD count = 1;
  EXPECT_EQ(view.Read(&out, count), 0u);
  EXPECT_EQ(count, 0u);
  count = 1;
  EXPECT_EQ(view.Skip(count), 0u);
  // Adds both counters, so not even a read or skip of zero bytes may reach the parent.
  EXPECT_EQ(parent.m_reads + parent.m_skips, 0);
  EXPECT_EQ(view.Close(), 0u);
  EXPECT_EQ(parent.m_reads + parent.m_skips, 0);
}

TEST(CInputSubStreamTest, CloseSkipsWhatTheReaderLeft) {
  CInputMemStream parent(kBytes.data(), static_cast<DWORD>(kBytes.size()));
  CInputSubStream view;
  ASSERT_EQ(view.Init(parent, 6), 0u);
  BYTE out = 0;
  DWORD count = 1;
  ASSERT_EQ(view.Read(&out, count), 0u);
  // One of six bytes was read; Close skips the other five, which leaves 8 - 6 = 2 in the parent.
  EXPECT_EQ(view.Close(), 0u);
  EXPECT_EQ(parent.GetRemaining(), 2u);
  EXPECT_EQ(view.GetRemaining(), 0u);
}

TEST(CInputSubStreamTest, ParentFailuresAreLoggedAndLeaveTheCount) {
  struct Case {
    bool skip;
    const char* message;
  };
  const Case cases[] = {{false, "Unable to read from parent stream, error 0x0000001E"},
                        {true, "Unable to skip data of parent stream, error 0x0000001E"}};
  for (const Case& c : cases) {
    CLogCapture log;
    CFailingInputStream parent(kBytes, 0, ERROR_READ_FAULT);
    CInputSubStream view;
    ASSERT_EQ(view.Init(parent, 4), 0u);
    BYTE out[4];
    DWORD count = 4;
    const DWORD result = c.skip ? view.Skip(count) : view.Read(out, count);
    EXPECT_EQ(result, ERROR_READ_FAULT);
    EXPECT_TRUE(log.Contains(c.message)) << log.Dump();
    // Nothing was consumed, so Close still has all four bytes to skip, and fails with them.
    EXPECT_EQ(view.Close(), ERROR_READ_FAULT);
    EXPECT_TRUE(log.Contains("Unable to skip rest of the substream, error 0x0000001E")) << log.Dump();
  }
}

TEST(CInputSubStreamTest, RemainingIsBoundedByWhatTheParentHolds) {
  CInputMemStream known(kBytes.data(), 3);
  CInputSubStream overLong;
  // The view claims 1000 bytes but the parent holds 3; the smaller number is the one a caller can
  // size a buffer by.
  ASSERT_EQ(overLong.Init(known, 1000), 0u);
  EXPECT_EQ(overLong.GetRemaining(), 3u);

  // A parent that cannot tell makes the view unable to tell: its own count is only a claim.
  CCountingInputStream unknown(kBytes);
  CInputSubStream view;
  ASSERT_EQ(view.Init(unknown, 4), 0u);
  EXPECT_EQ(view.GetRemaining(), CInputStream::kRemainingUnknown);

  // Before Init there is no parent to ask, and the answer is 0 rather than unknown.
  CInputSubStream unset;
  EXPECT_EQ(unset.GetRemaining(), 0u);
}

}  // namespace
