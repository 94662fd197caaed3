// The host run as a process, the way a user or a script runs it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct HostRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[512];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, read);
    }
    std::fclose(file);
  }
  return text;
}

// Settings and log of the runs, away from the user's.
const std::string& PrivateFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/vorshell-host-test-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
  }();
  return folder;
}

std::string BuildFolder() {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  return build != nullptr ? build : ".";
}

// Runs the built host with the words (already quoted for the shell) on the offscreen platform;
// `environment` holds more assignments for the run ("LC_ALL=C ").
HostRun RunHost(const std::string& words, const std::string& environment = "") {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  const std::string command = environment + "XDG_CONFIG_HOME='" + PrivateFolder() + "/config' XDG_STATE_HOME='" + PrivateFolder() +
                              "/state' QT_QPA_PLATFORM=offscreen VORSHELL_MSGBOX_ANSWER=no '" +
                              std::string(build != nullptr ? build : ".") + "/bin/vorshell' " + words + " 2>'" + PrivateFolder() + "/stderr'";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    run.out += buffer;
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(PrivateFolder() + "/stderr");
  return run;
}

TEST(HostProcessTest, ShutdownQueryPrintsOneOnAFreshHost) {
  const HostRun run = RunHost("shutdown-query");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 (the host may shut down)\n") << run.err;
}

TEST(HostProcessTest, InitFreePrintsBothResults) {
  const HostRun run = RunHost("init-free");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("shellInitLibrary: 0 ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("shellFreeLibrary: 0 ("), std::string::npos) << run.out;
}

TEST(HostProcessTest, WrongUseGivesStatusTwoAndTheUsage) {
  struct Case {
    std::string words;
    std::string message;
  };
  const Case cases[] = {
      {"no-such-command", "unknown command \"no-such-command\""},
      {"dial --source twelve", "--source needs a number"},
      {"dial --colour red", "unknown option --colour"},
      {"sms --text hi", "needs at least one --to and a --text"},
      {"open", "needs exactly one FILE"},
      {"shutdown-query extra", "takes no arguments"},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost(c.words);
    EXPECT_EQ(run.status, 2) << c.words << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.words << ": " << run.err;
    EXPECT_NE(run.err.find("usage: vorshell"), std::string::npos) << c.words;
    EXPECT_TRUE(run.out.empty()) << c.words << ": " << run.out;
  }
}

TEST(HostProcessTest, WithoutArgumentsAndWithoutADisplayItPrintsTheUsage) {
  const HostRun run = RunHost("");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* command : {"shutdown-query", "init-free", "dial", "sms", "open", "contacts", "browse", "image"}) {
    EXPECT_NE(run.out.find(std::string("  ") + command), std::string::npos) << command;
  }
}

TEST(HostProcessTest, AnExportsResultIsPrintedAsCodeAndMeaning) {
  // The narrow open needs a data source; without --source the export itself refuses the call.
  const HostRun run = RunHost("open --narrow /tmp/vorshell-no-such-file");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("87 ("), std::string::npos) << run.out;
}

// The narrow exports read the locale's character set. A locale that is not installed still
// names its character set, and that is what the device library goes by, so the Latin-2 rows
// run on any machine.
TEST(HostProcessTest, NarrowTextsReachTheModuleInTheLocalesCharacterSet) {
  namespace fs = std::filesystem;
  const fs::path phones = fs::path(PrivateFolder()) / "narrow-phones";
  fs::remove_all(phones);
  fs::copy(fs::path(BuildFolder()) / "bin" / "phones", phones, fs::copy_options::recursive);
  const fs::path application = fs::path(PrivateFolder()) / "narrow-apps";
  fs::create_directories(application);
  const char* testData = std::getenv("VORSHELL_TEST_DATA");
  ASSERT_NE(testData, nullptr) << "run under ctest";
  const std::string jad = ReadFile(std::string(testData) + "/src/dialogs/testdata/DemoGame.jad");
  ASSERT_FALSE(jad.empty());

  struct Case {
    std::string locale;
    std::string file;
    bool installed;
  };
  const Case cases[] = {
      {"sk_SK.ISO-8859-2", "Hra Kováč.jad", true},
      {"de_DE.ISO-8859-1", "Jörg Weißmann.jad", true},
      {"C.UTF-8", "Hra 日本 😀.jad", true},
      // The C locale counts as UTF-8 for the device library, so the name arrives whole.
      {"C", "Šárka.jad", true},
      {"sk_SK.ISO-8859-2", "Hra 5 €.jad", false},
      {"de_DE.ISO-8859-1", "Ľubomír Lukáč.jad", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + ": " + c.file);
    const fs::path file = application / c.file;
    std::ofstream(file) << jad;
    const HostRun run = RunHost("install --narrow '" + file.string() + "'",
                                "LC_ALL=" + c.locale + " VORSHELL_PHONES='" + phones.string() + "' ");
    const HostRun dump = RunHost("image dump '" + (phones / "demo-phone.vorphone").string() + "'");
    const bool listed = dump.out.find(": " + c.file + " (jad") != std::string::npos;
    if (c.installed) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_NE(run.out.find(": 0 ("), std::string::npos) << run.out;
      EXPECT_TRUE(listed) << dump.out;
      continue;
    }
    const std::string charset = c.locale.substr(c.locale.find('.') + 1);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find("FILE \"" + file.string() + "\" has no form in the locale's character set (" + charset + ")"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(listed) << "nothing may be installed under another name";
  }
}

TEST(HostProcessTest, EveryNarrowCommandRefusesATextTheLocaleCannotHold) {
  const std::string latin2 = "LC_ALL=sk_SK.ISO-8859-2 ";
  const std::string message = "has no form in the locale's character set (ISO-8859-2)";
  const char* commands[] = {
      "dial --narrow --name 'Ωmega' --number 123",
      "sms --narrow --to 123 --text 'price: 5 €'",
      "sms --narrow --to 123 --to '٣٣' --text hi",
      "open --narrow --source 1 '\\%FSROOT%\\€.txt'",
      "open --narrow --verb 'ōpen' /tmp/file.txt",
      "browse --narrow --path '/tmp/€' --accept",
  };
  for (const char* words : commands) {
    const HostRun run = RunHost(words, latin2);
    EXPECT_EQ(run.status, 2) << words << ": " << run.out;
    EXPECT_NE(run.err.find(message), std::string::npos) << words << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << words << ": nothing was called, so no result: " << run.out;
  }
}

}  // namespace
