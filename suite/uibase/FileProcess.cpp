/*
 * Hands a file to the configured handler program and reports the outcome as a Win32 error code.
 * FileProcess checks the request, converts wide text to UTF-8 or takes narrow bytes as they are,
 * reads the handler name from the settings and passes all three texts to Run. Run starts the
 * child, waits for it within the shared limit and maps its end to a code. Exceptions become codes
 * too.
 */
#include "suite/uibase/FileProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "platform/win/ChildProcess.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/EventLog.h"
#include "suite/uibase/UiBaseLog.h"

extern char** environ;

namespace {

// Atomic because a setter call may overlap a running request; each run reads the limit once, when
// its wait begins.
std::atomic<DWORD> g_waitMs{30000};

// Takes the value posix_spawnp returns, since that call reports its error as the result and not
// through errno.
DWORD SpawnError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_NOT_SUPPORTED;
  }
}

DWORD Run(const std::string& handler, const std::string& verb, const std::string& path) {
  std::vector<std::string> arguments{handler, verb, path};
  std::vector<char*> argv;
  // These pointers refer into the strings of arguments, so that vector must stay unchanged until
  // the spawn returns. The null pushed next ends the list.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, handler.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    basLogEvent(2, "Unable to start file handler \"%s\", error %d", handler.c_str(), spawned);
    return SpawnError(spawned);
  }
  int waited = 0;
  int status = 255;  // a child reaped elsewhere counts as a handler that failed
  switch (WaitForChild(child, g_waitMs.load(), waited)) {
    // Success is reported although the result is unknown, because a failure would let the caller
    // open the same file a second time.
    case ChildWait::StillRunning:
      basLogEvent(3, "File handler \"%s\" is still running; it has taken the file", handler.c_str());
      return 0;
    case ChildWait::Ended:
      // A normal exit gives its own status, so 3 stays 3; death by a signal gives 128 plus its
      // number, so signal 9 gives 137 and counts as declined.
      status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + (WIFSIGNALED(waited) ? WTERMSIG(waited) : 0);
      break;
    case ChildWait::Lost:
      break;
  }
  if (status != 0) {
    basLogEvent(6, "File handler \"%s\" declined the file (exit status %d)", handler.c_str(), status);
    return ERROR_NOT_SUPPORTED;
  }
  return 0;
}

}  // namespace

void SetFileProcessWaitMs(DWORD milliseconds) { g_waitMs.store(milliseconds); }

DWORD FileProcess(const FILEPROCESSA* narrow, const FILEPROCESSW* wide) {
  try {
    EnsureUiLogToEventLog();
    if (narrow == nullptr && wide == nullptr) return ERROR_INVALID_PARAMETER;
    if (narrow != nullptr && (narrow->cbSize != sizeof(FILEPROCESSA) || narrow->pszPath == nullptr)) {
      return ERROR_INVALID_PARAMETER;
    }
    if (wide != nullptr && (wide->cbSize != sizeof(FILEPROCESSW) || wide->pszPath == nullptr)) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string path;
    std::string verb;
    if (wide != nullptr) {
      // Ill-formed UTF-16 ends the request here, so the handler does not get an altered path.
      if (!ToUtf8Strict(WStr(wide->pszPath), path) || !ToUtf8Strict(WStr(wide->pszVerb), verb)) {
        return ERROR_NO_UNICODE_TRANSLATION;
      }
    } else {
      path = narrow->pszPath;
      verb = narrow->pszVerb != nullptr ? narrow->pszVerb : "";
    }
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (verb.empty()) verb = "open";

    // The setting is read only after the request has passed its checks, so a malformed request
    // gets its own error even when no handler is set.
    std::string handler;
    if (!ToUtf8Strict(CSettingsManager::GetInstance().ReadString("FileHandler"), handler)) return ERROR_NOT_SUPPORTED;
    if (handler.empty()) return ERROR_NOT_SUPPORTED;
    return Run(handler, verb, path);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", "uibase", "FileProcess");
    return ERROR_VOR_UNEXPECTED;
  }
}
