// The host run as a process, the way a user or a script runs it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// Runs the built host with the words (already quoted for the shell) on the offscreen platform.
HostRun RunHost(const std::string& words) {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  const std::string command = "XDG_CONFIG_HOME='" + PrivateFolder() + "/config' XDG_STATE_HOME='" + PrivateFolder() +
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

}  // namespace
