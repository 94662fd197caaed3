#include "suite/uibase/FileProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/EventLog.h"
#include "suite/uibase/UiBaseLog.h"

extern char** environ;

namespace {

std::atomic<DWORD> g_waitMs{30000};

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

// Exit status of the child; nullopt-like -1 while it still runs after the limit.
int WaitForChild(pid_t child, DWORD limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (done < 0 && errno != EINTR) return 255;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

DWORD Run(const std::string& handler, const std::string& verb, const std::string& path) {
  std::vector<std::string> arguments{handler, verb, path};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, handler.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    basLogEvent(2, "Unable to start file handler \"%s\", error %d", handler.c_str(), spawned);
    return SpawnError(spawned);
  }
  const int status = WaitForChild(child, g_waitMs.load());
  if (status < 0) {
    basLogEvent(3, "File handler \"%s\" is still running; it has taken the file", handler.c_str());
    std::thread([child] {
      int ignored = 0;
      while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return 0;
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
      if (!ToUtf8Strict(WStr(wide->pszPath), path) || !ToUtf8Strict(WStr(wide->pszVerb), verb)) {
        return ERROR_NO_UNICODE_TRANSLATION;
      }
    } else {
      path = narrow->pszPath;
      verb = narrow->pszVerb != nullptr ? narrow->pszVerb : "";
    }
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (verb.empty()) verb = "open";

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
