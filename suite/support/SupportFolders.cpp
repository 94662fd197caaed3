// The suite's folders as the module sees them: temporary folder, program folder, joined paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "suite/support/Support.h"
#include "suite/support/SupportPaths.h"

namespace {

// File names are bytes; a name that is not UTF-8 shows U+FFFD where it does not decode.
std::u16string PathToWide(const std::string& path) { return FromUtf8(path); }

std::string TempBase() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

struct TempFolderState {
  std::mutex mutex;
  std::string path;  // the folder in use
  // Every path handed out so far: callers keep the pointers, so none is ever freed.
  std::deque<std::u16string> handedOut;
};

bool IsOurFolder(const std::string& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

LPCWSTR basGetTempPath() {
  static TempFolderState* state = new TempFolderState;
  std::lock_guard lock(state->mutex);
  if (!state->path.empty()) {
    // Someone may have cleaned the temporary folder while we run: bring ours back.
    if (::access(state->path.c_str(), F_OK) != 0) ::mkdir(state->path.c_str(), 0700);
    if (IsOurFolder(state->path)) return state->handedOut.back().c_str();
    basLogEvent(2, "Temporary folder %s is not safe to use any more", state->path.c_str());
  }
  std::string path = vor::support::PrepareTempFolder(TempBase());
  if (path.empty()) {
    basLogEvent(2, "Unable to create the temporary folder under %s, error 0x%08X", TempBase().c_str(),
                static_cast<unsigned>(errno));
    // Still a stable answer, so callers fail on their file operations with a clear error.
    path = TempBase() + "/vorshell-" + std::to_string(::getuid());
  }
  state->path = path;
  state->handedOut.push_back(PathToWide(path));
  return state->handedOut.back().c_str();
}

WCHAR* basCreatePath(LPCWSTR folder, LPCWSTR name) {
  if (folder == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string component(name);
  if (component.empty() || component == u"." || component == u"..") {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // One path component only: a '/' in a name that came from a phone must not lead out of
  // the folder ("../../.profile").
  for (char16_t& c : component) {
    if (c == u'/') c = u'_';
  }
  std::u16string joined(folder);
  if (joined.empty() || joined.back() != u'/') joined += u'/';
  joined += component;
  auto* copy = static_cast<WCHAR*>(std::malloc((joined.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(copy, joined.data(), joined.size() * sizeof(WCHAR));
  copy[joined.size()] = 0;
  return copy;
}

LPCWSTR basGetProgramPath() {
  static const std::u16string* path = new std::u16string(PathToWide(vor::support::ProgramDataFolder()));
  return path->c_str();
}
