/*
 * Finds the adb client and runs it as a child process with a time limit, a limit on output and
 * optional cancelling. Run connects the child's two output streams to pipes, then loops: it checks
 * whether the child has ended, then the cancel flag and the deadline, and then reads what the
 * pipes hold. Leaving the loop early means killing the child and reaping it, so no process is left
 * behind by either way out. The exit status is filled in only when the client ended by itself and
 * its output fitted.
 */
#include "suite/vormina/android/CAdbRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/VorErrors.h"

extern char** environ;

namespace {

// A folder can pass the X_OK test too, hence the check for a regular file. stat follows symbolic
// links, so a link to the program is accepted.
bool IsRunnable(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The monotonic clock keeps a deadline valid when the system time is changed.
std::int64_t NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Both ends close on exec: the child gets its end through the spawn's dup2, and no other
// child started meanwhile by another thread inherits either.
class CPipe {
public:
  CPipe() {
    if (::pipe2(m_fds, O_CLOEXEC) != 0) {
      m_fds[0] = m_fds[1] = -1;
    }
  }
  ~CPipe() {
    CloseRead();
    CloseWrite();
  }
  CPipe(const CPipe&) = delete;
  CPipe& operator=(const CPipe&) = delete;
  // One end is enough to test: pipe2 opens both, or the constructor sets both to -1.
  bool IsOpen() const { return m_fds[0] >= 0; }
  int Read() const { return m_fds[0]; }
  int Write() const { return m_fds[1]; }
  void CloseRead() { Close(m_fds[0]); }
  void CloseWrite() { Close(m_fds[1]); }

private:
  // Resetting the number makes a second close harmless. Without it, the destructor could close a
  // descriptor that has since been given the same number.
  static void Close(int& fd) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
  int m_fds[2] = {-1, -1};
};

// Owns the spawn's file actions; they are destroyed only if their initialisation succeeded.
class CSpawnActions {
public:
  CSpawnActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
  ~CSpawnActions() {
    if (m_ok) {
      ::posix_spawn_file_actions_destroy(&m_actions);
    }
  }
  CSpawnActions(const CSpawnActions&) = delete;
  CSpawnActions& operator=(const CSpawnActions&) = delete;
  bool Ok() const { return m_ok; }
  posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
  posix_spawn_file_actions_t m_actions{};
  bool m_ok = false;
};

// Reads what is there without waiting; false at the end of the stream.
bool ReadAvailable(int fd, std::string& into, bool* overflow) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      if (into.size() + static_cast<std::size_t>(got) > CAdbRunner::kMaxOutputBytes) {
        *overflow = true;
        return false;
      }
      into.append(buffer, static_cast<std::size_t>(got));
      // A short read has emptied the pipe for now; poll reports anything that comes later.
      if (static_cast<std::size_t>(got) < sizeof buffer) {
        return true;
      }
      continue;
    }
    if (got == 0) {
      return false;
    }
    if (errno == EINTR) {
      continue;
    }
    // EAGAIN: nothing more now.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

std::string Describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) {
      text += ' ';
    }
    // Long device commands make the line unreadable; the start says which call it was.
    text += argument.size() > 80 ? argument.substr(0, 80) + "..." : argument;
  }
  return text;
}

}  // namespace

std::string CAdbRunner::FindAdb() {
  if (const char* explicitPath = std::getenv("VORSHELL_ADB")) {
    const std::string path = explicitPath;
    // A path set explicitly is final: if it cannot be run, the result is empty and PATH is not
    // searched.
    return !path.empty() && IsRunnable(path) ? path : std::string();
  }
  const char* searchPath = std::getenv("PATH");
  const std::string folders = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) {
      end = folders.size();
    }
    const std::string folder = folders.substr(start, end - start);
    // An empty entry means the current folder, which must not decide which program runs.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/adb";
      if (IsRunnable(candidate)) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return std::string();
}

DWORD CAdbRunner::Run(const std::vector<std::string>& arguments, DWORD timeoutMs, SAdbResult& result,
                      const std::atomic<bool>* cancel) const {
  result = SAdbResult{};
  if (m_adbPath.empty()) {
    return ERROR_FILE_NOT_FOUND;
  }
  CPipe out;
  CPipe err;
  if (!out.IsOpen() || !err.IsOpen()) {
    basLogEvent(2, "Unable to create pipes for adb, error %d", errno);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  CSpawnActions actions;
  // Standard input is /dev/null, so the client cannot take input meant for this process. dup2
  // gives the child copies without the close-on-exec flag, so they survive the exec.
  if (!actions.Ok() ||
      ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), out.Write(), STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), err.Write(), STDERR_FILENO) != 0) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // The pointers refer to strings in `arguments` and m_adbPath, which stay unchanged during the
  // call. The two extra places are for the program path and the closing null.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(m_adbPath.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, m_adbPath.c_str(), actions.Get(), nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself; errno is not what to look at here.
  if (spawned != 0) {
    basLogEvent(2, "Unable to start %s, error %d", m_adbPath.c_str(), spawned);
    return spawned == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_VOR_GENERIC;
  }
  // While this process held a write end, the pipes would never report the end of the stream.
  out.CloseWrite();
  err.CloseWrite();
  ::fcntl(out.Read(), F_SETFL, O_NONBLOCK);
  ::fcntl(err.Read(), F_SETFL, O_NONBLOCK);

  const std::int64_t deadline = NowMs() + timeoutMs;
  bool outOpen = true;
  bool errOpen = true;
  bool overflow = false;
  int status = 0;
  bool ended = false;
  DWORD code = 0;
  for (;;) {
    if (!ended) {
      // Checked before the pipes are read: once the child is seen to have ended, all it wrote is
      // already in them, and one last read collects it.
      const pid_t waited = ::waitpid(child, &status, WNOHANG);
      if (waited == child || (waited < 0 && errno != EINTR)) {
        ended = true;
      }
    }
    if (ended) {
      // The client has ended. A server it started for itself may hold the pipes a while
      // longer, so what is there now is all there is.
      if (outOpen) {
        (void)ReadAvailable(out.Read(), result.out, &overflow);
      }
      if (errOpen) {
        (void)ReadAvailable(err.Read(), result.err, &overflow);
      }
      break;
    }
    if (cancel != nullptr && cancel->load()) {
      code = VOR_E_CANCELLED;
      break;
    }
    const std::int64_t now = NowMs();
    if (now >= deadline) {
      code = ERROR_TIMEOUT;
      break;
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (outOpen) {
      fds[count++] = pollfd{out.Read(), POLLIN, 0};
    }
    if (errOpen) {
      fds[count++] = pollfd{err.Read(), POLLIN, 0};
    }
    // Short slices: the child's end is seen by waitpid, not by the pipes.
    const int slice = static_cast<int>(std::min<std::int64_t>(deadline - now, 20));
    // Both streams are closed but the child still runs; waiting goes on by sleeping, with the
    // deadline still in force.
    if (count == 0) {
      ::usleep(static_cast<useconds_t>(slice) * 1000);
      continue;
    }
    if (::poll(fds, count, slice) > 0) {
      for (nfds_t i = 0; i < count; ++i) {
        // A hang-up or error is read as well: the read then reports the closed stream, which
        // leaves the poll set. Otherwise poll would return at once each time.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
          continue;
        }
        const bool isOut = fds[i].fd == out.Read();
        const bool open = ReadAvailable(fds[i].fd, isOut ? result.out : result.err, &overflow);
        if (!open) {
          (isOut ? outOpen : errOpen) = false;
        }
      }
    }
    if (overflow) {
      code = ERROR_INSUFFICIENT_BUFFER;
      break;
    }
  }
  // The child has not been reaped yet, so its process id is still its own and the signal cannot
  // hit another process. The waitpid after it keeps a zombie from staying behind.
  if (!ended) {
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    switch (code) {
      case ERROR_TIMEOUT:
        basLogEvent(2, "adb %s did not end within %u ms and was stopped", Describe(arguments).c_str(), timeoutMs);
        break;
      case ERROR_INSUFFICIENT_BUFFER:
        basLogEvent(2, "adb %s wrote more than %zu bytes and was stopped", Describe(arguments).c_str(),
                    kMaxOutputBytes);
        break;
      // A cancel is the caller's own wish and is not logged.
      default:
        break;
    }
    return code;
  }
  // The limit was passed in the last read, after the child had ended, so there is nothing to kill.
  if (overflow) {
    basLogEvent(2, "adb %s wrote more than %zu bytes", Describe(arguments).c_str(), kMaxOutputBytes);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // A client ended by a signal has no exit status; -1 makes it a failure for callers that test for
  // 0.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return 0;
}
