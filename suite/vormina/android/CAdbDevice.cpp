/*
 * Builds the adb command lines for one phone and turns their outcome into Windows-style codes.
 * Each operation goes through RunAdb, which adds the serial and passes on the cancel flag. A
 * non-zero code from there means that the client did not run to its end, and it is returned as it
 * is. A client that ended by itself is judged by its exit status and, for commands and installs,
 * also by its text; AdbErrorCode then maps the message. Output parameters are filled from the
 * client's answer only after it has run to its end.
 */
#include "suite/vormina/android/CAdbDevice.h"

#include <algorithm>
#include <cctype>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/android/DeviceShell.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first line of a message, for a log line that stays one line.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > 300) {
    line.resize(300);
  }
  return line;
}

}  // namespace

// Matches by substring and case, and the first hit wins, so trouble with the connection outranks a
// file error in the same message. No branch returns 0: even an empty message gives
// ERROR_GEN_FAILURE, so callers can return the result directly as a failure.
DWORD AdbErrorCode(const std::string& message) {
  // The phone went away, or cannot be used now.
  if (Contains(message, "device offline") || Contains(message, "unauthorized") ||
      (Contains(message, "device '") && Contains(message, "not found")) ||
      Contains(message, "no devices/emulators found") || Contains(message, "cannot connect to daemon") ||
      Contains(message, "failed to check server version") || Contains(message, "protocol fault") ||
      Contains(message, "error: closed")) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  if (Contains(message, "No such file or directory")) {
    return ERROR_FILE_NOT_FOUND;
  }
  if (Contains(message, "is not a directory")) {
    return ERROR_ACCESS_DENIED;  // a folder pulled onto a file: nothing is copied
  }
  if (Contains(message, "Not a directory")) {
    return ERROR_PATH_NOT_FOUND;
  }
  if (Contains(message, "File exists")) {
    return ERROR_ALREADY_EXISTS;
  }
  if (Contains(message, "Directory not empty")) {
    return ERROR_DIR_NOT_EMPTY;
  }
  if (Contains(message, "Is a directory")) {
    return ERROR_ACCESS_DENIED;
  }
  if (Contains(message, "Permission denied") || Contains(message, "Read-only file system") ||
      Contains(message, "Operation not permitted")) {
    return ERROR_ACCESS_DENIED;
  }
  if (Contains(message, "No space left")) {
    return ERROR_DISK_FULL;
  }
  return ERROR_GEN_FAILURE;
}

DWORD CAdbDevice::RunAdb(const std::vector<std::string>& arguments, DWORD timeoutMs, SAdbResult& result) {
  // "-s SERIAL" is an option of the client itself and has to stand before the subcommand.
  std::vector<std::string> full = {"-s", m_serial};
  full.insert(full.end(), arguments.begin(), arguments.end());
  return m_runner.Run(full, timeoutMs, result, m_cancel);
}

DWORD CAdbDevice::Run(const std::string& command, std::string& out) {
  SAdbResult result;
  if (const DWORD code = RunAdb({"shell", command}, m_timeouts.commandMs, result)) {
    return code;
  }
  // `content` reports a failing provider on standard error, on some versions with status 0.
  if (result.exitCode != 0 || Contains(result.err, "Error while accessing provider") ||
      result.out.rfind("Error: ", 0) == 0) {
    const std::string message = result.err.empty() ? result.out : result.err;
    const DWORD code = AdbErrorCode(message);
    basLogEvent(2, "Command on phone %s failed (status %d): %s", m_serial.c_str(), result.exitCode,
                FirstLine(message).c_str());
    return code;
  }
  // Reached only on success; after a failure `out` still holds what the caller had in it.
  out = std::move(result.out);
  return 0;
}

DWORD CAdbDevice::List(const std::string& folder, std::vector<SAdbDirEntry>& entries) {
  SAdbResult result;
  if (const DWORD code = RunAdb({"ls", folder}, m_timeouts.commandMs, result)) {
    return code;
  }
  if (result.exitCode != 0) {
    const std::string message = result.err + result.out;
    basLogEvent(2, "Listing %s on phone %s failed: %s", folder.c_str(), m_serial.c_str(), FirstLine(message).c_str());
    return AdbErrorCode(message);
  }
  entries = ParseDirListing(result.out);
  return 0;
}

DWORD CAdbDevice::Pull(const std::string& devicePath, const std::string& localPath) {
  SAdbResult result;
  // The size of the phone's file is not known here, so the limit is a fixed multiple: 120000 ms
  // with the default timeouts.
  if (const DWORD code = RunAdb({"pull", devicePath, localPath}, m_timeouts.transferBaseMs * 4, result)) {
    return code;
  }
  if (result.exitCode != 0) {
    // This client writes some of its own errors to standard output.
    const std::string message = result.err + result.out;
    basLogEvent(2, "Copying %s from phone %s failed: %s", devicePath.c_str(), m_serial.c_str(),
                FirstLine(message).c_str());
    return AdbErrorCode(message);
  }
  return 0;
}

DWORD CAdbDevice::Push(const std::string& localPath, const std::string& devicePath, std::uint64_t size) {
  // Whole MiB only, rounded down. With the defaults, 10.5 MiB counts as 10 and gets 30000 + 10 *
  // 2000 = 50000 ms. The sum is made in 64 bits and capped at one hour before it is narrowed to
  // DWORD.
  const std::uint64_t mib = size >> 20;
  const std::uint64_t limit = m_timeouts.transferBaseMs + mib * m_timeouts.transferPerMiBMs;
  SAdbResult result;
  if (const DWORD code =
          RunAdb({"push", localPath, devicePath}, static_cast<DWORD>(std::min<std::uint64_t>(limit, 3600000)), result)) {
    return code;
  }
  if (result.exitCode != 0) {
    const std::string message = result.err + result.out;
    basLogEvent(2, "Copying %s to phone %s failed: %s", devicePath.c_str(), m_serial.c_str(),
                FirstLine(message).c_str());
    return AdbErrorCode(message);
  }
  return 0;
}

// `answer` must not be null. It stays untouched when the client could not be run to its end.
DWORD CAdbDevice::Install(const std::string& localPath, std::string* answer) {
  SAdbResult result;
  // -r: a newer version of an installed application replaces it, as users expect of "install".
  if (const DWORD code = RunAdb({"install", "-r", localPath}, m_timeouts.installMs, result)) {
    return code;
  }
  // The line end between the two streams keeps a code at the end of one from running into the text
  // of the other.
  const std::string all = result.out + "\n" + result.err;
  if (result.exitCode == 0 && Contains(result.out, "Success")) {
    *answer = "Success";
    return 0;
  }
  // "adb: failed to install x.apk: Failure [INSTALL_FAILED_VERSION_DOWNGRADE: ...]"
  const std::size_t failed = all.find("INSTALL_");
  if (failed != std::string::npos) {
    std::size_t end = failed;
    // Stops at the first character that cannot be part of a code, so
    // "INSTALL_FAILED_VERSION_DOWNGRADE: ..." gives the part before the colon.
    while (end < all.size() && (std::isalnum(static_cast<unsigned char>(all[end])) || all[end] == '_')) {
      ++end;
    }
    *answer = all.substr(failed, end - failed);
  } else {
    *answer = FirstLine(result.err.empty() ? result.out : result.err);
  }
  basLogEvent(2, "Installing %s on phone %s failed: %s", localPath.c_str(), m_serial.c_str(),
              FirstLine(result.err.empty() ? result.out : result.err).c_str());
  const DWORD code = AdbErrorCode(result.err);
  // Only a lost phone keeps its own code; other failures reported by the client count as a
  // refusal, even where AdbErrorCode found something more specific.
  return code == VOR_E_NO_SUCH_SOURCE ? code : VOR_E_INSTALL_REFUSED;
}
