// The event log's writer: one line per call to the log file, optionally to stderr, and to the
// sink a test or host installed.
#include "suite/support/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "suite/support/SupportPaths.h"

namespace {

// Process-wide state of the log. Allocated on first use and never destroyed, so a line logged
// from a static destructor at exit still finds it.
struct LogState {
  std::mutex writeMutex;  // orders whole lines in the file and on stderr
  std::FILE* file = nullptr;
  std::string filePath;    // the path `file` was opened for
  std::uint64_t fileBytes = 0;  // what the file holds, as far as this process knows
  std::string failedPath;  // a path that could not be opened; not retried on every line

  std::mutex sinkMutex;  // held while the sink runs, so removing a sink waits for it
  LogSink sink;
};

LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

// Set while this thread runs the sink: a sink that logs anyway must not deadlock on the sink
// mutex; its lines still reach the file.
thread_local bool t_inSink = false;

std::string LogFilePath() {
  const std::string folder = vor::support::XdgFolder("XDG_STATE_HOME", ".local/state");
  if (folder.empty()) return {};
  return folder + "/vorshell/vorshell.log";
}

// The size past which the file is rotated: VORSHELL_LOG_MAX_BYTES, else 8 MiB. A damaged
// phone file can make a decoder complain for every few bytes; the log must not fill the disk.
std::uint64_t MaxFileBytes() {
  constexpr std::uint64_t kDefault = 8u << 20;
  constexpr std::uint64_t kSmallest = 4096;
  const char* text = std::getenv("VORSHELL_LOG_MAX_BYTES");
  if (text == nullptr || *text == '\0') return kDefault;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-') return kDefault;
  return value < kSmallest ? kSmallest : value;
}

void CloseFile(LogState& state) {
  if (state.file != nullptr) {
    std::fclose(state.file);
    state.file = nullptr;
  }
  state.filePath.clear();
  state.fileBytes = 0;
}

// Opens (or re-opens, when the state folder changed) the log file; false when there is none.
// Called with the write mutex held.
bool EnsureFile(LogState& state) {
  const std::string path = LogFilePath();
  if (path.empty()) return false;
  if (state.file != nullptr && path == state.filePath) return true;
  if (path == state.failedPath) return false;
  CloseFile(state);
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!vor::support::MakeFolders(folder, 0700)) {
    state.failedPath = path;
    return false;
  }
  // O_CLOEXEC: the desktop opener and other children must not inherit the log.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    state.failedPath = path;
    return false;
  }
  state.file = ::fdopen(fd, "a");
  if (state.file == nullptr) {
    ::close(fd);
    state.failedPath = path;
    return false;
  }
  struct stat info {};
  state.fileBytes = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  state.filePath = path;
  state.failedPath.clear();
  return true;
}

// Before a line of `adding` bytes: a file that would grow past the cap becomes the one
// predecessor (vorshell.log.1, replacing an older one) and a new file is started. Several
// processes share the file, so the file's own size decides, and a file another process has
// rotated already is only re-opened. Called with the write mutex held.
void RotateIfFull(LogState& state, std::size_t adding) {
  const std::uint64_t cap = MaxFileBytes();
  if (state.fileBytes + adding <= cap) return;
  struct stat open {};
  struct stat named {};
  if (::fstat(::fileno(state.file), &open) != 0) return;
  const bool stillNamed = ::stat(state.filePath.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
                          named.st_ino == open.st_ino;
  if (stillNamed && static_cast<std::uint64_t>(open.st_size) + adding <= cap) {
    state.fileBytes = static_cast<std::uint64_t>(open.st_size);
    return;
  }
  const std::string path = state.filePath;
  if (stillNamed) {
    (void)::rename(path.c_str(), (path + ".1").c_str());
  }
  CloseFile(state);
  (void)EnsureFile(state);
}

// The stderr threshold from VORSHELL_LOG_LEVEL; -1 when unset or not a number.
int StderrLevel() {
  const char* text = std::getenv("VORSHELL_LOG_LEVEL");
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  const long level = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || level < 0 || level > 1000) return -1;
  return static_cast<int>(level);
}

// One call is one line: trailing line ends (many messages carry "...\n") are dropped and any
// line break or other control character inside becomes a space, so a text from a phone
// cannot forge further lines.
std::string AsOneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t') c = ' ';
    if (u == 0x7F) c = ' ';
  }
  return text;
}

std::string Prefix(int level) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char prefix[128];
  std::snprintf(prefix, sizeof prefix, "%s.%03ld [%d:%ld] %d ", stamp, now.tv_nsec / 1000000L,
                static_cast<int>(::getpid()), static_cast<long>(::syscall(SYS_gettid)), level);
  return prefix;
}

void Write(int level, const std::string& message) noexcept {
  try {
    LogState& state = State();
    const std::string line = AsOneLine(message);
    {
      const std::string full = Prefix(level) + line + "\n";
      std::lock_guard lock(state.writeMutex);
      if (EnsureFile(state)) {
        RotateIfFull(state, full.size());
      }
      if (state.file != nullptr) {
        std::fwrite(full.data(), 1, full.size(), state.file);
        std::fflush(state.file);
        state.fileBytes += full.size();
      }
      const int threshold = StderrLevel();
      if (threshold >= 0 && level <= threshold) {
        std::fwrite(full.data(), 1, full.size(), stderr);
        std::fflush(stderr);
      }
    }
    if (t_inSink) return;
    std::lock_guard lock(state.sinkMutex);
    if (!state.sink) return;
    t_inSink = true;
    try {
      state.sink(level, line);
    } catch (...) {
      // A failing sink loses its copy of the line, never the caller's work.
    }
    t_inSink = false;
  } catch (...) {
    // Logging never throws into its caller: a line that cannot be built is dropped.
  }
}

// A run of identical lines held back while a repeat scope is open on this thread: the line
// is written once when the run ends, with its count.
struct PendingRun {
  int level = 0;
  std::string text;
  std::uint64_t count = 0;
};
thread_local PendingRun t_run;
// Apart from the run, and trivially destructible: a decoder opens and ends a scope per
// stream, and these are all that costs while nothing is logged (no first-use guard of the
// run's string on this thread).
struct RunScopes {
  int depth = 0;  // open scopes on this thread
  bool held = false;  // t_run holds a line
};
thread_local RunScopes t_scopes;

void FlushRun() noexcept {
  if (!t_scopes.held) return;
  t_scopes.held = false;
  try {
    std::string line = std::move(t_run.text);
    if (t_run.count > 1) line = AsOneLine(std::move(line)) + " (" + std::to_string(t_run.count) + " times)";
    Write(t_run.level, line);
  } catch (...) {
    // As any other line that cannot be built: dropped.
  }
}

void WriteOrCollapse(int level, std::string text) noexcept {
  if (t_scopes.depth == 0) {
    Write(level, text);
    return;
  }
  if (t_scopes.held && t_run.level == level && t_run.text == text) {
    ++t_run.count;
    return;
  }
  FlushRun();
  t_scopes.held = true;
  t_run.level = level;
  t_run.text = std::move(text);
  t_run.count = 1;
}

// Narrow and wide formats alike; a text that cannot be formatted is not logged.
template <typename Char>
void FormatAndWrite(int level, const Char* format, va_list args) noexcept {
  std::string text;
  try {
    text = basFormatList(format, args);
  } catch (...) {
    return;
  }
  WriteOrCollapse(level, std::move(text));
}

}  // namespace

void basBeginLogRepeats() noexcept { ++t_scopes.depth; }

void basEndLogRepeats() noexcept {
  // The usual end, nothing held, reaches the thread's state once.
  if (RunScopes& scopes = t_scopes; !scopes.held) {
    if (scopes.depth > 0) --scopes.depth;
    return;
  }
  FlushRun();
  if (t_scopes.depth > 0) --t_scopes.depth;
}

void basLogEventList(int level, const char* format, va_list args) { FormatAndWrite(level, format, args); }

void basLogEventList(int level, const WCHAR* format, va_list args) { FormatAndWrite(level, format, args); }

void basLogEvent(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(level, format, args);
  va_end(args);
}

void basLogEvent(int level, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(level, format, args);
  va_end(args);
}

void basSetLogSink(LogSink sink) {
  LogState& state = State();
  std::lock_guard lock(state.sinkMutex);
  state.sink = std::move(sink);
}
