// The suite's own handling of a file: not handled without a tool, arguments handed over as
// they are, the tool's exit status deciding.
#include <filesystem>

#include "platform/win/WinError.h"
#include "suite/support/CSettingsManager.h"
#include "suite/uibase/FileProcess.h"
#include "tests/suite/uibase/UiBaseTestSupport.h"

namespace {

// Checks FileProcess, which hands a file and a verb to the tool named by the FileHandler setting.
// The fixture writes a script as that tool: it records its arguments in $FAKE_OUT and exits with
// $FAKE_EXIT, so a test can see both what arrived and how the exit status is turned into a result.
// A test must call UseHandler to have a tool at all, since the settings folder starts out empty. A
// derived SetUp has to run the base one first, because m_folder is created there.
class FileProcessTest : public UiBaseTest {
protected:
  void SetUp() override {
    UiBaseTest::SetUp();
    m_output = m_folder / "arguments.txt";
    // Writes each argument on a line of its own, exits with $FAKE_EXIT.
    m_handler = WriteFile("file handler.sh",
                          "#!/bin/sh\n: > \"$FAKE_OUT\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_OUT\"; done\n"
                          "exit ${FAKE_EXIT:-0}\n",
                          true);
    setenv("FAKE_OUT", m_output.c_str(), 1);
    // Environment variables outlive a test, so a status left by an earlier one is removed and the
    // script falls back to exit 0.
    unsetenv("FAKE_EXIT");
  }

  void UseHandler(const std::u16string& handler) {
    // A failing ASSERT leaves only this helper; the calling test would go on without its tool.
    ASSERT_EQ(CSettingsManager::GetInstance().WriteString("FileHandler", handler), 0u);
  }

  std::filesystem::path m_output;
  std::filesystem::path m_handler;
};

TEST_F(FileProcessTest, NotHandledWithoutAToolInTheSettings) {
  const FILEPROCESSW request{sizeof(FILEPROCESSW), 3, u"/tmp/a.txt", u"open"};
  EXPECT_EQ(FileProcess(nullptr, &request), ERROR_NOT_SUPPORTED);
}

TEST_F(FileProcessTest, RequestsAreChecked) {
  UseHandler(m_handler.u16string());
  // This request is valid and accompanies the wrongly sized narrow one below, which shows that a
  // bad narrow request is refused even when a good wide one is present.
  const FILEPROCESSW good{sizeof(FILEPROCESSW), 0, u"/tmp/a.txt", u"open"};
  struct Case {
    const char* name;
    FILEPROCESSA narrow;
    bool withNarrow;
    FILEPROCESSW wide;
    bool withWide;
  };
  const Case cases[] = {
      {"no request", {}, false, {}, false},
      {"wide size too large", {}, false, {sizeof(FILEPROCESSW) + 4, 0, u"/tmp/a.txt", u"open"}, true},
      {"wide size 0", {}, false, {0, 0, u"/tmp/a.txt", u"open"}, true},
      {"wide without path", {}, false, {sizeof(FILEPROCESSW), 0, nullptr, u"open"}, true},
      {"wide with empty path", {}, false, {sizeof(FILEPROCESSW), 0, u"", u"open"}, true},
      {"narrow of the wrong size", {8, 0, "/tmp/a.txt", "open"}, true, good, true},
      {"narrow without path", {sizeof(FILEPROCESSA), 0, nullptr, "open"}, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileProcess(c.withNarrow ? &c.narrow : nullptr, c.withWide ? &c.wide : nullptr), ERROR_INVALID_PARAMETER);
  }
  // The script creates the output file as its first step, so the file's absence proves that the
  // script never started.
  EXPECT_FALSE(std::filesystem::exists(m_output)) << "no bad request reached the tool";
}

TEST_F(FileProcessTest, ArgumentsArriveUnchanged) {
  UseHandler(m_handler.u16string());
  const std::filesystem::path marker = m_folder / "pwned";
  // Quotes, a semicolon, $(...) and backticks would all take effect if the path went through a
  // shell; the touch would then create the marker file.
  const std::string path = m_folder.string() + "/My \"notes\"; $(touch " + marker.string() + ") `id` 'x'.txt";
  const std::u16string widePath = std::filesystem::path(path).u16string();
  const FILEPROCESSW request{sizeof(FILEPROCESSW), 7, widePath.c_str(), u"edit"};
  ASSERT_EQ(FileProcess(nullptr, &request), 0u);
  // The verb is the first argument and the path the second, one per line.
  EXPECT_EQ(ReadFile(m_output), "edit\n" + path + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing in the path ran";

  const FILEPROCESSA narrow{sizeof(FILEPROCESSA), 7, "/tmp/plain name.txt", nullptr};
  ASSERT_EQ(FileProcess(&narrow, nullptr), 0u);
  EXPECT_EQ(ReadFile(m_output), "open\n/tmp/plain name.txt\n") << "no verb means open";

  // The wide request wins when both are given.
  const FILEPROCESSW wide{sizeof(FILEPROCESSW), 7, u"/tmp/\u017elu\u0165ou\u010dk\u00fd.txt", u"open"};
  ASSERT_EQ(FileProcess(&narrow, &wide), 0u);
  EXPECT_EQ(ReadFile(m_output), "open\n/tmp/\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.txt\n");
}

TEST_F(FileProcessTest, TheToolsExitStatusDecides) {
  UseHandler(m_handler.u16string());
  const FILEPROCESSW request{sizeof(FILEPROCESSW), 1, u"/tmp/a.txt", u"open"};
  // A tool that ran and exited with 3 gives the same result as having no tool configured.
  setenv("FAKE_EXIT", "3", 1);
  EXPECT_EQ(FileProcess(nullptr, &request), ERROR_NOT_SUPPORTED);
  setenv("FAKE_EXIT", "0", 1);
  EXPECT_EQ(FileProcess(nullptr, &request), 0u);
}

TEST_F(FileProcessTest, AToolThatCannotStartIsNotHandled) {
  UseHandler((m_folder / "no such tool").u16string());
  const FILEPROCESSW request{sizeof(FILEPROCESSW), 1, u"/tmp/a.txt", u"open"};
  EXPECT_EQ(FileProcess(nullptr, &request), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileProcessTest, AToolThatKeepsRunningHasTakenTheFile) {
  // The script would fail after 2 seconds, but the wait is cut to 100 ms. The expected 0 therefore
  // comes from the wait running out, not from the exit status.
  const auto slow = WriteFile("slow.sh", "#!/bin/sh\nsleep 2\nexit 1\n", true);
  UseHandler(slow.u16string());
  SetFileProcessWaitMs(100);
  const FILEPROCESSW request{sizeof(FILEPROCESSW), 1, u"/tmp/a.txt", u"open"};
  EXPECT_EQ(FileProcess(nullptr, &request), 0u);
  // The wait is not tied to one call, so it is made long enough for the tests that follow in this
  // process.
  SetFileProcessWaitMs(30000);
}

}  // namespace
