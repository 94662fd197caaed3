// Waiting for children: the status of one that ended, the hand-over of one still running,
// and a process that is not our child.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/ChildProcess.h"

extern char** environ;

namespace {

pid_t Spawn(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

TEST(ChildProcessTest, AnEndedChildGivesItsWaitStatus) {
  const pid_t child = Spawn({"sh", "-c", "exit 7"});
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(WaitForChild(child, 60000, status), ChildWait::Ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ChildProcessTest, AChildStillRunningIsReapedInTheBackground) {
  const pid_t child = Spawn({"sleep", "60"});
  ASSERT_GT(child, 0);
  int status = 12345;
  ASSERT_EQ(WaitForChild(child, 0, status), ChildWait::StillRunning);
  EXPECT_EQ(status, 12345);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  // A zombie still answers kill(pid, 0); only a reaped child is gone. Were nobody reaping
  // it, this would never end and the test would fail by its time-out.
  while (::kill(child, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcessTest, AProcessThatIsNotOurChildIsLost) {
  int status = 12345;
  EXPECT_EQ(WaitForChild(::getppid(), 60000, status), ChildWait::Lost);
  EXPECT_EQ(status, 12345);
}

}  // namespace
