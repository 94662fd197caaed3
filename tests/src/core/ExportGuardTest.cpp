/*
 * Checks the two helpers that turn an export body's outcome into a return code. GuardExport runs a
 * callable and either returns its result or converts an exception into an error code plus a log
 * line. MapDialogEnd picks between a dialog's result, the cancel code and a failure code. Tests
 * that check logging create the CLogCapture before the call.
 */
#include "src/core/exports/ExportGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "src/core/exports/DialogEnd.h"
#include "suite/vormina/VorErrors.h"
#include "tests/src/core/LogCapture.h"

namespace {

TEST(ExportGuardTest, PassesTheBodysResultThrough) {
  CLogCapture log;
  EXPECT_EQ(GuardExport("shellDialW", "Out of memory", [] { return DWORD{11039}; }), 11039u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ExportGuardTest, OutOfMemoryGives8WithTheExportsLine) {
  CLogCapture log;
  EXPECT_EQ(GuardExport("shellSendSMSW", "shellSendSMSW() ran out of memory",
                        []() -> DWORD { throw std::bad_alloc(); }),
            ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(log.Has(2, "shellSendSMSW() ran out of memory"));
  // std::bad_alloc is also a std::exception, so it has to be told apart before the general
  // handling.
  EXPECT_FALSE(log.Contains("Internal error"));
}

TEST(ExportGuardTest, AnyOtherExceptionGivesAllOnesWithTheInternalErrorLine) {
  struct Case {
    const char* exportName;
    void (*thrower)();
  };
  // The thrown int is not a std::exception, so a handler for that base class alone would let it
  // escape.
  const Case cases[] = {
      {"shellDialW", [] { throw std::runtime_error("x"); }},
      {"shellPhonebookBrowse()", [] { throw 42; }},
      {"shellBrowseForFolderW", [] { throw std::out_of_range("y"); }},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    EXPECT_EQ(GuardExport(c.exportName, "Out of memory",
                          [&]() -> DWORD {
                            c.thrower();
                            return 0;
                          }),
              ERROR_VOR_UNEXPECTED);
    EXPECT_TRUE(log.Has(1, std::string("Internal error occured in vorShell.dll::") + c.exportName));
    EXPECT_FALSE(log.Contains("Out of memory"));
  }
}

TEST(DialogEndTest, EndCodesMapToResults) {
  struct Case {
    std::intptr_t end;
    DWORD expected;
  };
  // OK gives the dialog's own result, Cancel 11006, anything else the export's failure code.
  const Case cases[] = {{IDOK, 0x77}, {IDCANCEL, VOR_E_CANCELLED}, {0, 635}, {-1, 635}, {IDABORT, 635}, {IDNO, 635}};
  for (const Case& c : cases) {
    EXPECT_EQ(MapDialogEnd(c.end, 0x77, 635), c.expected) << c.end;
  }
  // End code 5 is neither IDOK nor IDCANCEL, so the failure code must win even though the dialog's
  // result is 0.
  EXPECT_EQ(MapDialogEnd(5, 0, VOR_E_DIALOG_FAILED), VOR_E_DIALOG_FAILED);
}

TEST(DialogEndTest, AMissingDialogIsReportedNotTakenForAResult) {
  CLogCapture log;
  EXPECT_EQ(ReportMissingDialog("shellDialW", "dial"), ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_TRUE(log.Contains("shellDialW(): the dial dialog is not available in this build"));
}

}  // namespace
