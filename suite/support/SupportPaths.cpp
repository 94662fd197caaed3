/*
 * Finds and prepares the folders the program works in: XDG base folders, a per-user temporary
 * folder and the folder its data is read from. The functions that return a path give an empty
 * string on failure, so a caller has to test for that before appending a name. ProgramDataFolder
 * passes what ExecutableFolder finds to ProgramDataFolderOf, and XdgFolder falls back on
 * HomeFolder. Nothing is cached here, so a changed environment shows in the next call.
 */
#include "suite/support/SupportPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vor::support {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // sysconf gives -1 when the system states no limit, hence the fixed size.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {};
  if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  // pw_dir points into buffer; the conversion to std::string copies it before buffer goes away.
  return found->pw_dir;
}

bool IsFolder(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
  // The XDG rules say a relative value is invalid and must be ignored.
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + "/" + fallbackUnderHome;
}

bool MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  // The search starts at 1 to skip a leading slash: "/a/b" yields "/a", then the whole path once
  // find returns npos.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // EEXIST also covers a folder another process has just made. A plain file in the way passes
    // here too, but the final IsFolder check then fails.
    if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return IsFolder(path);
}

}  // namespace vor::support

namespace vor::support {

std::string PrepareTempFolder(const std::string& base) {
  const std::string path = base + "/vorshell-" + std::to_string(::getuid());
  if (::mkdir(path.c_str(), 0700) == 0) return path;
  struct stat info{};
  // lstat, not stat: a link planted under the shared /tmp must not redirect our files.
  if (errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::getuid()) {
    // 077 masks the group and other bits: 0755 leaves 055, so the mode is reset.
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return {};
    return path;
  }
  std::string pattern = path + "-XXXXXX";
  // mkdtemp replaces the X's inside pattern itself, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts silently and adds no terminator, so a completely filled buffer may hold a
    // partial path and is doubled for another try.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      const auto slash = path.rfind('/');
      if (slash == std::string::npos) return {};
      return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    if (buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramDataFolder() { return ProgramDataFolderOf(ExecutableFolder()); }

std::string ProgramDataFolderOf(const std::string& executable) {
  if (executable.empty()) return {};
#ifdef VORSHELL_BIN_TO_DATADIR
  // The installed layout is tried first; a build tree never has it beside its bin/.
  const std::string installed = executable + "/" + VORSHELL_BIN_TO_DATADIR;
  // Given a null buffer, realpath allocates the result, which must be released with free; it
  // returns null when the folder does not exist.
  if (char* resolved = ::realpath(installed.c_str(), nullptr); resolved != nullptr) {
    std::string folder(resolved);
    std::free(resolved);
    if (IsFolder(folder)) return folder;
  }
#endif
  return executable;
}

}  // namespace vor::support
