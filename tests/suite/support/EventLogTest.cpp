// The event log's destinations: the sink, the file under the XDG state folder and stderr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "suite/support/EventLog.h"

namespace {

namespace fs = std::filesystem;

// Lines sent through basLogEvent are looked for at its three destinations: the sink function,
// vorshell.log below XDG_STATE_HOME, and stderr. The EventLogTest fixture installs a sink that
// stores each level and text as a Captured, and gives every test a state folder of its own. After
// logging, tests read back through Lines and LogFileText, or through StderrCapture. The sink
// refers to the fixture, so TearDown takes it out before the fixture is destroyed. Repeat scopes,
// rotation, concurrent writers and a sink that logs are checked the same way.
struct Captured {
  int level;
  std::string line;
};

// Installs a capturing sink and points the state folder at a fresh temporary folder.
class EventLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_stateHome = fs::temp_directory_path() /
                  ("vorshell-log-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_stateHome);
    ::setenv("XDG_STATE_HOME", m_stateHome.c_str(), 1);
    ::unsetenv("VORSHELL_LOG_LEVEL");
    basSetLogSink([this](int level, const std::string& line) {
      // Tests with several writer threads may bring the sink here from any of them.
      std::lock_guard lock(m_mutex);
      m_lines.push_back({level, line});
    });
  }
  void TearDown() override {
    // Comes first, so that nothing logged later can reach a fixture that is about to be destroyed.
    basSetLogSink({});
    ::unsetenv("VORSHELL_LOG_LEVEL");
    fs::remove_all(m_stateHome);
  }

  std::vector<Captured> Lines() {
    std::lock_guard lock(m_mutex);
    // The copy is made while the lock is held, so callers can go through it without locking.
    return m_lines;
  }

  std::string LogFileText() const {
    // If the file does not exist, the stream stays closed and the result is an empty string.
    // Opening it anew on each call shows what has reached the file so far.
    std::ifstream in(m_stateHome / "vorshell" / "vorshell.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path m_stateHome;
  std::mutex m_mutex;
  std::vector<Captured> m_lines;
};

TEST_F(EventLogTest, SinkReceivesFormattedLinesOfBothWidths) {
  basLogEvent(2, "Unable to free temporary file, error 0x%08X", 5u);
  basLogEvent(6, u"%s: Thread \"%s\" started", u"vorShell.dll", u"CShellApp");
  basLogEvent(3, "*: Unable to load up icon!!!\n");

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_EQ(lines[0].line, "Unable to free temporary file, error 0x00000005");
  EXPECT_EQ(lines[1].level, 6);
  EXPECT_EQ(lines[1].line, "vorShell.dll: Thread \"CShellApp\" started");
  // The trailing line end of the old-style messages is not part of the line.
  EXPECT_EQ(lines[2].line, "*: Unable to load up icon!!!");
}

TEST_F(EventLogTest, IdenticalLinesInARepeatScopeBecomeOneLineWithACount) {
  basLogEvent(6, "outside a scope");
  basLogEvent(6, "outside a scope");
  {
    // Within the scope a run of equal lines is held back until another line arrives or the scope
    // ends, and then written once with its count.
    const CLogRepeatScope scope;
    for (int i = 0; i < 3; ++i) basLogEvent(6, "*: Unhandled item format: 0x%04X\n", 0u);
    basLogEvent(2, "*: Unhandled item format: 0x%04X\n", 0u);  // another level is another line
    basLogEvent(6, "once");
    {
      // The nested scope counts its own two lines, and merging goes on in the outer scope after it
      // closes.
      const CLogRepeatScope inner;
      basLogEvent(6, "inner");
      basLogEvent(6, "inner");
    }
    basLogEvent(6, "*: Unhandled item format: 0x%04X\n", 0u);
    basLogEvent(6, "*: Unhandled item format: 0x%04X\n", 0u);
  }
  basLogEvent(6, "after");
  basLogEvent(6, "after");

  std::vector<std::pair<int, std::string>> seen;
  for (const Captured& line : Lines()) seen.emplace_back(line.level, line.line);
  // The unhandled format line appears with 3 and later with 2, not once with 5, because other
  // lines came between the two runs. A line that occurs once gets no count.
  const std::vector<std::pair<int, std::string>> expected = {
      {6, "outside a scope"},
      {6, "outside a scope"},
      {6, "*: Unhandled item format: 0x0000 (3 times)"},
      {2, "*: Unhandled item format: 0x0000"},
      {6, "once"},
      {6, "inner (2 times)"},
      {6, "*: Unhandled item format: 0x0000 (2 times)"},
      {6, "after"},
      {6, "after"},
  };
  EXPECT_EQ(seen, expected);
  const std::string file = LogFileText();
  // In the file the level stands before the text, separated by a space.
  EXPECT_NE(file.find(" 6 *: Unhandled item format: 0x0000 (3 times)\n"), std::string::npos) << file;
}

TEST_F(EventLogTest, TheFileIsCappedWithOneRotatedPredecessor) {
  ::setenv("VORSHELL_LOG_MAX_BYTES", "4096", 1);
  const fs::path folder = m_stateHome / "vorshell";
  // Each text is 70 characters long, so 400 of them come to at least 28000 bytes. That is more
  // than six times the limit, and the file has to rotate repeatedly.
  for (int i = 0; i < 400; ++i) basLogEvent(6, "line %04d %s", i, std::string(60, 'x').c_str());
  ::unsetenv("VORSHELL_LOG_MAX_BYTES");

  ASSERT_TRUE(fs::exists(folder / "vorshell.log"));
  ASSERT_TRUE(fs::exists(folder / "vorshell.log.1"));
  EXPECT_LE(fs::file_size(folder / "vorshell.log"), 4096u);
  EXPECT_LE(fs::file_size(folder / "vorshell.log.1"), 4096u);
  EXPECT_FALSE(fs::exists(folder / "vorshell.log.2"));
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u) << "one file and one predecessor";
  // The newest line is in the file, and the predecessor ends where the file begins.
  const std::string now = LogFileText();
  EXPECT_NE(now.find("line 0399 "), std::string::npos);
  std::ifstream in(folder / "vorshell.log.1");
  std::stringstream before;
  before << in.rdbuf();
  // Takes the four digits after the first "line ", the number of the oldest entry still in the
  // current file.
  const std::size_t firstNow = std::stoul(now.substr(now.find("line ") + 5, 4));
  const std::string older = before.str();
  const std::size_t lastBefore = std::stoul(older.substr(older.rfind("line ") + 5, 4));
  EXPECT_EQ(lastBefore + 1, firstNow);
}

TEST_F(EventLogTest, LineBreaksInsideATextCannotStartANewLine) {
  // The break comes in through an argument, where it could make the rest look like a separate
  // entry.
  basLogEvent(2, "name %s", "evil\nFORGED 1 line");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line.find('\n'), std::string::npos);
  const std::string file = LogFileText();
  // The one line break left is the end of the entry itself.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1);
}

TEST_F(EventLogTest, FileGetsOneLinePerCallUnderTheStateFolder) {
  basLogEvent(2, "first %d", 1);
  basLogEvent(6, "second %d", 2);
  const std::string file = LogFileText();
  const auto first = file.find("first 1\n");
  const auto second = file.find("second 2\n");
  ASSERT_NE(first, std::string::npos) << file;
  ASSERT_NE(second, std::string::npos) << file;
  EXPECT_LT(first, second);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
  // The log may hold device names and paths: only the user reads it.
  const auto perms = fs::status(m_stateHome / "vorshell" / "vorshell.log").permissions();
  // Permissions such as 0600 pass, while 0640 would fail on the group bit.
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// Redirects stderr into a temporary file for one block.
class StderrCapture {
public:
  StderrCapture() {
    // Sends earlier buffered output to the real stderr before the descriptor changes.
    std::fflush(stderr);
    m_file = std::tmpfile();
    // Keeps a second descriptor to the original stderr, which Restore later copies back to 2.
    m_saved = ::dup(2);
    ::dup2(::fileno(m_file), 2);
  }
  // Puts stderr back even when a block is left without a call to Text.
  ~StderrCapture() { Restore(); }
  std::string Text() {
    // Must come before reading: it flushes what is still buffered into the file and ends the
    // capture.
    Restore();
    std::string text;
    // The redirected descriptor shares its file position with m_file, so after the writes it
    // stands at the end.
    std::rewind(m_file);
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) text.append(buffer, n);
    return text;
  }

private:
  void Restore() {
    // A value of -1 means already restored, so the destructor does nothing after Text.
    if (m_saved < 0) return;
    // Flushed while 2 still points at the file; after the switch the text would go to the real
    // stderr.
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
  }
  std::FILE* m_file = nullptr;
  int m_saved = -1;
};

TEST_F(EventLogTest, StderrShowsLevelsUpToTheConfiguredOne) {
  struct Row {
    const char* setting;  // null: unset
    bool showsLevel1, showsLevel3, showsLevel6;
  };
  // An unset or unreadable setting shows nothing, not even level 1. With "3", levels 1 and 3
  // appear and 6 does not. The rows run in one process, so the setting has to be looked up again
  // after each change.
  const Row rows[] = {
      {nullptr, false, false, false},
      {"junk", false, false, false},
      {"1", true, false, false},
      {"3", true, true, false},
      {"6", true, true, true},
  };
  for (const Row& row : rows) {
    if (row.setting == nullptr) {
      ::unsetenv("VORSHELL_LOG_LEVEL");
    } else {
      ::setenv("VORSHELL_LOG_LEVEL", row.setting, 1);
    }
    // A new capture for each row, so the text searched below holds only that row's output.
    StderrCapture capture;
    basLogEvent(1, "level-one-line");
    basLogEvent(3, "level-three-line");
    basLogEvent(6, "level-six-line");
    const std::string text = capture.Text();
    const char* name = row.setting ? row.setting : "(unset)";
    EXPECT_EQ(text.find("level-one-line") != std::string::npos, row.showsLevel1) << name;
    EXPECT_EQ(text.find("level-three-line") != std::string::npos, row.showsLevel3) << name;
    EXPECT_EQ(text.find("level-six-line") != std::string::npos, row.showsLevel6) << name;
  }
}

TEST_F(EventLogTest, ConcurrentWritersNeverInterleaveLines) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied, because the loop changes t while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i) basLogEvent(6, "writer %02d line %03d end", t, i);
    });
  }
  // Both destinations are complete only after every writer has ended.
  for (auto& thread : threads) thread.join();

  // 8 threads with 200 lines each give 1600; outside a repeat scope nothing is merged.
  EXPECT_EQ(Lines().size(), static_cast<std::size_t>(kThreads * kLinesEach));
  std::istringstream file(LogFileText());
  std::string line;
  int count = 0;
  while (std::getline(file, line)) {
    ++count;
    ASSERT_NE(line.find(" writer "), std::string::npos) << line;
    // A line mixed with another would lack its beginning or its end. The assertion above also
    // ensures that the line has the four characters substr steps back over.
    EXPECT_EQ(line.substr(line.size() - 4), " end") << line;
  }
  EXPECT_EQ(count, kThreads * kLinesEach);
}

TEST_F(EventLogTest, SinkThatLogsDoesNotDeadlockAndSinkCanBeRemoved) {
  int calls = 0;
  // Takes the place of the fixture's sink. Its own call to basLogEvent reaches the file but does
  // not enter the sink again, so the count stays at 1 and the recursion ends there.
  basSetLogSink([&calls](int, const std::string&) {
    ++calls;
    basLogEvent(6, "from inside the sink");
  });
  basLogEvent(2, "outer");
  EXPECT_EQ(calls, 1);
  EXPECT_NE(LogFileText().find("from inside the sink"), std::string::npos);

  // The lambda refers to the local counter, so it is removed before the test returns.
  basSetLogSink({});
  basLogEvent(2, "after removal");
  EXPECT_EQ(calls, 1);
}

TEST_F(EventLogTest, UnwritableStateFolderStillReachesTheSink) {
  // A file where the folder should be: the log file cannot be created.
  fs::create_directories(m_stateHome);
  // A regular file occupies the name of the log folder.
  std::ofstream(m_stateHome / "vorshell") << "not a folder";
  basLogEvent(2, "still delivered");
  const auto lines = Lines();
  // The failed file write neither suppresses the delivery to the sink nor adds a line of its own
  // there.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, "still delivered");
}

}  // namespace
