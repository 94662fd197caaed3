/*
 * Checks how a document or web address is handed to the desktop opener and how the outcome becomes
 * a ShellExecuteW result. The fixture points the VORSHELL_OPEN variable at a shell script that
 * logs its arguments and working folder and exits with a code the test picks. A test calls
 * ShellExecuteW and then reads that log back. Environment variables and the wait time belong to
 * the whole process, so they are reset after each test.
 */
#include "platform/win/ShellExecute.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/win/TempFolder.h"

namespace {

// A fake desktop opener: records its arguments, NUL-separated, and exits with FAKE_OPEN_EXIT.
constexpr const char* kFakeOpener =
    "#!/bin/sh\n"
    ": > \"$FAKE_OPEN_LOG\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$FAKE_OPEN_LOG\"; done\n"
    "pwd > \"$FAKE_OPEN_LOG.cwd\"\n"
    "exit \"${FAKE_OPEN_EXIT:-0}\"\n";

class ShellExecuteTest : public ::testing::Test {
protected:
  void SetUp() override {
    // With no temporary folder, Native would build paths directly under the root, so the set-up
    // stops here.
    ASSERT_FALSE(m_folder.Path().empty());
    std::filesystem::create_directory(m_folder.Native("tools"));
    std::filesystem::create_directory(m_folder.Native("docs"));
    // Needs the tools folder, so it comes after the folders are created.
    InstallFakeOpener();
  }
  // Also resets the environment to its defaults, so a test can call it again to undo its
  // overrides. The extra --from-test word shows that the setting may hold a command with its own
  // arguments.
  void InstallFakeOpener() {
    m_folder.Write("tools/opener", kFakeOpener);
    ::chmod(m_folder.Native("tools/opener").c_str(), 0755);
    ::setenv("VORSHELL_OPEN", (m_folder.Native("tools/opener") + " --from-test").c_str(), 1);
    ::setenv("FAKE_OPEN_LOG", m_folder.Native("tools/log").c_str(), 1);
    ::unsetenv("FAKE_OPEN_EXIT");
  }
  void TearDown() override {
    ::unsetenv("VORSHELL_OPEN");
    ::unsetenv("FAKE_OPEN_LOG");
    ::unsetenv("FAKE_OPEN_EXIT");
    // Undoes the short wait that one test sets, which would otherwise carry over to later tests.
    SetShellExecuteWaitMs(5000);
  }

  // Splits the log at NUL bytes, the one byte that cannot occur inside an argument; spaces, quotes
  // and line breaks can. Each argument is followed by a NUL, so nothing is left over after the
  // loop.
  std::vector<std::string> LoggedArguments() const {
    const std::string log = m_folder.Read("tools/log");
    std::vector<std::string> args;
    std::string current;
    for (const char c : log) {
      if (c == 0) {
        args.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    return args;
  }

  // Passes a parameter string on each call. Tests that expect exactly two logged arguments thereby
  // also prove that it is not forwarded for documents.
  int Open(const std::u16string& file, LPCWSTR verb = u"open", LPCWSTR directory = nullptr) const {
    return ShellExecuteW(0, verb, file.c_str(), u"--ignored", directory, SW_SHOWNORMAL);
  }

  TempFolder m_folder;
};

TEST_F(ShellExecuteTest, HostileFileNamesArriveAsOneUnchangedArgument) {
  const std::string names[] = {
      "report with spaces.txt",
      "it's \"quoted\".txt",
      "semi; touch PWNED1.txt",
      "$(touch PWNED2).txt",
      "`touch PWNED3`.txt",
      "star * and pipe | and & amp.txt",
      "P\xC5\x99\xC3\xADli\xC5\xA1 \xF0\x9F\x98\x80.txt",
      "-rf.txt",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    m_folder.Write("docs/" + name, "x");
    // Results above 32 mean success; 32 and below are error codes.
    ASSERT_GT(Open(m_folder.Wide("docs/" + name)), 32);
    const std::vector<std::string> args = LoggedArguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--from-test");
    EXPECT_EQ(args[1], m_folder.Native("docs/" + name));
  }
  // If a shell had interpreted a name, its touch command would have left one of these files,
  // either in the docs folder or in the current folder of the test.
  for (const char* planted : {"PWNED1.txt", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(std::filesystem::exists(m_folder.Native("docs/" + std::string(planted))));
    EXPECT_FALSE(std::filesystem::exists(planted));
  }
}

TEST_F(ShellExecuteTest, RelativeNamesBecomeAbsoluteInTheDirectory) {
  m_folder.Write("docs/-n", "x");  // would be an option if passed as it is
  const std::u16string folder = m_folder.Wide("docs");
  ASSERT_GT(Open(u"-n", nullptr, folder.c_str()), 32);
  const auto args = LoggedArguments();
  ASSERT_EQ(args.size(), 2u);
  // An absolute path starts with a slash, so the opener cannot take the name for an option.
  EXPECT_EQ(args[1], m_folder.Native("docs/-n"));
  // The script logs its working folder with pwd, which adds the line break.
  EXPECT_EQ(m_folder.Read("tools/log.cwd"), m_folder.Native("docs") + "\n");
}

TEST_F(ShellExecuteTest, AddressesGoThroughAsTheyAre) {
  ASSERT_GT(Open(u"https://example.invalid/a?b=c&d=$(e)"), 32);
  const auto args = LoggedArguments();
  ASSERT_EQ(args.size(), 2u);
  // No file check and no path resolution may touch an address, and its special characters must
  // arrive unexpanded.
  EXPECT_EQ(args[1], "https://example.invalid/a?b=c&d=$(e)");
}

TEST_F(ShellExecuteTest, ResultsMapToWindowsCodes) {
  m_folder.Write("docs/a.txt", "x");
  // One call with its opener, exit code, file and verb, and the result it must give.
  struct Case {
    const char* name;
    const char* opener;     // VORSHELL_OPEN override, or null for the fake one
    const char* exitCode;   // FAKE_OPEN_EXIT, or null
    std::u16string file;
    const char16_t* verb;
    int expected;           // 33 stands for "any success"
  };
  const Case cases[] = {
      {"opened", nullptr, nullptr, m_folder.Wide("docs/a.txt"), u"open", 33},
      {"null verb opens", nullptr, nullptr, m_folder.Wide("docs/a.txt"), nullptr, 33},
      {"edit opens", nullptr, nullptr, m_folder.Wide("docs/a.txt"), u"Edit", 33},
      {"missing file", nullptr, nullptr, m_folder.Wide("docs/none.txt"), u"open", SE_ERR_FNF},
      {"missing folder", nullptr, nullptr, m_folder.Wide("nowhere/a.txt"), u"open", SE_ERR_PNF},
      {"opener fails", nullptr, "4", m_folder.Wide("docs/a.txt"), u"open", SE_ERR_NOASSOC},
      {"opener says not found", nullptr, "2", m_folder.Wide("docs/a.txt"), u"open", SE_ERR_FNF},
      {"opener missing", "/nonexistent/opener", nullptr, m_folder.Wide("docs/a.txt"), u"open", SE_ERR_NOASSOC},
      {"verb without desktop meaning", nullptr, nullptr, m_folder.Wide("docs/a.txt"), u"print", SE_ERR_NOASSOC},
      {"empty name", nullptr, nullptr, u"", u"open", SE_ERR_FNF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.opener != nullptr) ::setenv("VORSHELL_OPEN", c.opener, 1);
    if (c.exitCode != nullptr) ::setenv("FAKE_OPEN_EXIT", c.exitCode, 1);
    const int result = ShellExecuteW(0, c.verb, c.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Success is any value above 32, so only failures are compared exactly.
    if (c.expected > 32) {
      EXPECT_GT(result, 32);
    } else {
      EXPECT_EQ(result, c.expected);
    }
    // Restores the fake opener and clears the exit code, so the next row does not inherit this
    // one's overrides.
    InstallFakeOpener();
  }
  // Stands outside the table because a std::u16string cannot hold a null pointer.
  EXPECT_EQ(ShellExecuteW(0, u"open", nullptr, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
}

TEST_F(ShellExecuteTest, OpenerThatKeepsRunningCountsAsSuccess) {
  // The script would end with code 4, which counts as a failure if it is waited for. It redirects
  // its output so that it does not keep the test's streams open after the test has moved on.
  m_folder.Write("tools/slow", "#!/bin/sh\nexec >/dev/null 2>&1\nsleep 1\nexit 4\n");
  ::chmod(m_folder.Native("tools/slow").c_str(), 0755);
  ::setenv("VORSHELL_OPEN", m_folder.Native("tools/slow").c_str(), 1);
  m_folder.Write("docs/a.txt", "x");
  // 50 milliseconds is far shorter than the script's one second, so the call has to answer before
  // the exit code exists.
  SetShellExecuteWaitMs(50);
  EXPECT_GT(Open(m_folder.Wide("docs/a.txt")), 32);
}

}  // namespace
