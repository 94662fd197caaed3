/*
 * Checks two output sinks: one drops the data and adds up the sizes, the other collects the bytes
 * in a string. Close resets both, so their results have to be read before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/streams/COutputGrowableStream.h"
#include "src/streams/COutputNullStream.h"

namespace {

TEST(COutputNullStreamTest, CountsEveryWriteAndCloseResets) {
  COutputNullStream stream;
  const BYTE data[10] = {};
  ASSERT_EQ(stream.Write(data, 4), 0u);
  ASSERT_EQ(stream.Write(data, 2), 0u);
  ASSERT_EQ(stream.Write(data, 10), 0u);
  EXPECT_EQ(stream.GetTotal(), 16u);
  EXPECT_EQ(stream.Commit(), 0u);
  EXPECT_EQ(stream.GetTotal(), 16u);
  EXPECT_EQ(stream.Close(), 0u);
  EXPECT_EQ(stream.GetTotal(), 0u);
}

TEST(COutputGrowableStreamTest, AppendsInOrderAndCloseEmpties) {
  COutputGrowableStream stream;
  ASSERT_EQ(stream.Write("ab", 2), 0u);
  // An empty write with a null pointer succeeds and adds nothing.
  ASSERT_EQ(stream.Write(nullptr, 0), 0u);
  ASSERT_EQ(stream.Write("c\0d", 3), 0u);
  // The explicit length 5 keeps the zero byte; a plain literal would end after abc.
  EXPECT_EQ(stream.GetData(), std::string("abc\0d", 5));
  EXPECT_EQ(stream.GetSize(), 5u);
  EXPECT_EQ(stream.Commit(), 0u);
  EXPECT_EQ(stream.Close(), 0u);
  EXPECT_TRUE(stream.GetData().empty());
}

}  // namespace
