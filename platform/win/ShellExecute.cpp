/*
 * Opens a file, folder or address by running the desktop's opener program as a child process.
 * ShellExecuteW checks the verb and folder, converts the strings to UTF-8 and sends addresses
 * straight to Launch, while local names are made into a path and checked first. Launch spawns the
 * opener, waits a limited time and turns its exit status into a shell-execute code. Results travel
 * as return values, and exceptions are turned into codes too.
 */
#include "platform/win/ShellExecute.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/win/ChildProcess.h"
#include "platform/win/TextConv.h"

extern char** environ;

namespace {

// The limit Launch gives to WaitForChild. Atomic, since one thread may set it while another is
// launching.
std::atomic<DWORD> g_waitMs{5000};

bool IsOpenVerb(const std::u16string& verb) {
  if (verb.empty()) return true;
  std::u16string folded;
  // Folds ASCII letters only: 'O' is 79, plus 32 gives 111, 'o'.
  for (const char16_t c : verb) folded.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
  return folded == u"open" || folded == u"edit" || folded == u"explore";
}

// "https://...", "mailto:...": handed to the opener as they are.
bool IsAddress(const std::string& target) {
  if (target.rfind("mailto:", 0) == 0) return true;
  const auto colon = target.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = target[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

// Splits the command at blanks, with no quoting: "gio open" gives two words. A setting of blanks
// alone gives none, which Launch reports as SE_ERR_NOASSOC.
std::vector<std::string> OpenerCommand() {
  std::vector<std::string> words;
  const char* configured = std::getenv("VORSHELL_OPEN");
  const std::string command = configured != nullptr && *configured != 0 ? configured : "xdg-open";
  std::string word;
  for (const char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      word.clear();
      continue;
    }
    word.push_back(c);
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Checks a local target; 0 when it can be opened, else the shell-execute error.
int CheckLocalTarget(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOTDIR) return SE_ERR_PNF;
    if (errno != ENOENT) return errno == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
    // ENOENT does not say which part is missing, so the parent is looked up: if it is no folder
    // the path is wrong, otherwise only the file is. A parent of "/" needs no lookup.
    const auto slash = path.find_last_of('/');
    struct stat parent {};
    if (slash != std::string::npos && slash > 0 &&
        (::stat(path.substr(0, slash).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))) {
      return SE_ERR_PNF;
    }
    return SE_ERR_FNF;
  }
  // A folder needs search permission as well as read permission to be listed and entered.
  const int mode = S_ISDIR(info.st_mode) ? (R_OK | X_OK) : R_OK;
  if (::access(path.c_str(), mode) != 0) return SE_ERR_ACCESSDENIED;
  return 0;
}

int MapExit(int status) {
  // An opener ended by a signal has no exit code to read.
  if (!WIFEXITED(status)) return SE_ERR_NOASSOC;
  switch (WEXITSTATUS(status)) {
    case 0: return SE_VOR_SUCCESS;
    case 2: return SE_ERR_FNF;  // xdg-open: "the file does not exist"
    default: return SE_ERR_NOASSOC;
  }
}

class CSpawnActions {
public:
  // Only a successful init may be followed by destroy, so the result is kept and callers test
  // Valid before using Get.
  CSpawnActions() { m_valid = posix_spawn_file_actions_init(&m_actions) == 0; }
  ~CSpawnActions() {
    if (m_valid) posix_spawn_file_actions_destroy(&m_actions);
  }
  CSpawnActions(const CSpawnActions&) = delete;
  CSpawnActions& operator=(const CSpawnActions&) = delete;
  bool Valid() const { return m_valid; }
  posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
  posix_spawn_file_actions_t m_actions{};
  bool m_valid = false;
};

int Launch(const std::string& target, const std::string& workingFolder) {
  std::vector<std::string> words = OpenerCommand();
  if (words.empty()) return SE_ERR_NOASSOC;
  // Added before the pointers are taken: growing the vector later could move the strings and leave
  // argv dangling. As one argument of its own, the target keeps its blanks.
  words.push_back(target);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  CSpawnActions actions;
  if (!actions.Valid()) return SE_ERR_OOM;
  if (!workingFolder.empty() && posix_spawn_file_actions_addchdir_np(actions.Get(), workingFolder.c_str()) != 0) {
    return SE_ERR_OOM;
  }
  pid_t pid = 0;
  // posix_spawnp returns its error code directly instead of setting errno, and looks the opener up
  // in PATH.
  const int spawned = posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ);
  if (spawned == ENOMEM || spawned == EAGAIN) return SE_ERR_OOM;
  if (spawned != 0) return SE_ERR_NOASSOC;  // no such opener, or it cannot be run

  int status = 0;
  switch (WaitForChild(pid, g_waitMs.load(), status)) {
    case ChildWait::Ended: return MapExit(status);
    case ChildWait::StillRunning: return SE_VOR_SUCCESS;  // the desktop opener took the file
    case ChildWait::Lost: return SE_VOR_SUCCESS;          // someone else reaped it
  }
  return SE_VOR_SUCCESS;
}

}  // namespace

void SetShellExecuteWaitMs(DWORD milliseconds) { g_waitMs = milliseconds; }

int ShellExecuteW(HWND /*owner*/, LPCWSTR operation, LPCWSTR file, LPCWSTR /*parameters*/, LPCWSTR directory,
                  int /*show*/) {
  try {
    if (file == nullptr || *file == 0) return SE_ERR_FNF;
    if (!IsOpenVerb(WStr(operation))) return SE_ERR_NOASSOC;
    std::string target;
    std::string folder;
    if (!ToUtf8Strict(WStr(file), target)) return SE_ERR_FNF;
    if (directory != nullptr && *directory != 0 && !ToUtf8Strict(WStr(directory), folder)) return SE_ERR_PNF;
    // Checked here because a folder that cannot be entered would otherwise only show up as a
    // failed spawn, reported as SE_ERR_NOASSOC.
    if (!folder.empty()) {
      struct stat info {};
      if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return SE_ERR_PNF;
    }
    if (IsAddress(target)) return Launch(target, folder);

    if (target[0] != '/') {
      std::string base = folder;
      if (base.empty()) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return SE_ERR_PNF;
        base = cwd;
      }
      // "/srv" and "a.txt" give "/srv/a.txt"; a base of "/" gets no second slash. The base is
      // never empty here, so back() is valid.
      target = base + (base.back() == '/' ? "" : "/") + target;
    }
    if (const int error = CheckLocalTarget(target); error != 0) return error;
    return Launch(target, folder);
  } catch (const std::bad_alloc&) {
    return SE_ERR_OOM;
  } catch (...) {
    return SE_ERR_NOASSOC;
  }
}
