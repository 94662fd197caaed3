// Runs the `adb` client as a child process: an argument vector (never a PC shell), standard
// input from /dev/null, standard output and error captured, and a time limit on every call
// after which the child is killed.
//
// The child gets this process's environment, so ANDROID_ADB_SERVER_PORT and the other
// variables adb reads itself (ANDROID_ADB_SERVER_ADDRESS, ANDROID_SERIAL, ...) work as they
// do for adb run by hand.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

struct SAdbResult {
  int exitCode = -1;  // the client's exit status; -1 when it ended by a signal
  std::string out;
  std::string err;
};

class CAdbRunner {
public:
  // The adb program: $VORSHELL_ADB when set (a path; empty or not runnable means none), else
  // the first `adb` on $PATH. Empty when there is none.
  static std::string FindAdb();

  explicit CAdbRunner(std::string adbPath) : m_adbPath(std::move(adbPath)) {}

  const std::string& AdbPath() const { return m_adbPath; }
  bool IsAvailable() const { return !m_adbPath.empty(); }

  // Runs adb with the arguments and waits for it. 0 when the client ran to its end (its exit
  // status is in result.exitCode, which the caller judges); ERROR_FILE_NOT_FOUND without an
  // adb program; ERROR_TIMEOUT when it was killed after timeoutMs; VOR_E_CANCELLED when
  // *cancel became true meanwhile (the child is killed too); ERROR_INSUFFICIENT_BUFFER when
  // it wrote more than the output limit (killed). Every failure is logged once here.
  [[nodiscard]] DWORD Run(const std::vector<std::string>& arguments, DWORD timeoutMs, SAdbResult& result,
                          const std::atomic<bool>* cancel = nullptr) const;

  // What one stream of the child may hold: a contact list of many thousands of entries is
  // a few MiB.
  static constexpr std::size_t kMaxOutputBytes = 256u << 20;

private:
  std::string m_adbPath;
};
