/*
 * Sends a message through each logging function once while a capture holds the sink, then compares
 * the level and the exact UTF-8 text that arrived.
 */
#include "src/core/Log.h"

#include <gtest/gtest.h>

#include "tests/src/core/LogCapture.h"

namespace {

TEST(LogTest, EachFunctionWritesAtItsLevel) {
  CLogCapture log;
  TraceLog("trace %d", 1);
  TraceLog(u"wide trace %s", u"\u010Dau");
  ErrorLog("error 0x%08X", 0xABCu);
  ErrorLog(u"wide error %S", "narrow");
  WarningLog("warning %s", "w");
  LogInternalError("vorShell.dll", "shellDialW");
  LogAllocationFailure(128, "/some/build/path/CFile.cpp", 77);

  EXPECT_TRUE(log.Has(6, "trace 1"));
  // The literal is split because a hex escape takes every hex digit after it, so \x8D would
  // swallow the a.
  EXPECT_TRUE(log.Has(6, "wide trace \xC4\x8D" "au"));
  EXPECT_TRUE(log.Has(2, "error 0x00000ABC"));
  EXPECT_TRUE(log.Has(2, "wide error narrow"));
  EXPECT_TRUE(log.Has(3, "warning w"));
  EXPECT_TRUE(log.Has(1, "Internal error occured in vorShell.dll::shellDialW"));
  EXPECT_TRUE(log.Has(2, "Unable to allocate 128 bytes, file \"CFile.cpp\" line 77"));
}

}  // namespace
