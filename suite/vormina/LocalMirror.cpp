#include "suite/vormina/LocalMirror.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/win/WinError.h"
#include "suite/vormina/ImageText.h"

namespace {

DWORD ErrnoToError(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// True when path is a real folder (not a link) of this user, private to them.
bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return false;
  }
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  return IsPrivateFolder(path);
}

// Makes every folder of `folder` below the mirror root, none of them a link.
DWORD MakeFoldersBelow(const std::string& root, const std::string& folder) {
  if (folder.size() <= root.size()) {
    return 0;
  }
  std::size_t position = root.size() + 1;
  while (position <= folder.size()) {
    const std::size_t slash = folder.find('/', position);
    const std::string part = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return ErrnoToError(errno);
    }
    struct stat info {};
    if (::lstat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return ERROR_ACCESS_DENIED;
    }
    if (slash == std::string::npos) {
      break;
    }
    position = slash + 1;
  }
  return 0;
}

}  // namespace

std::string CLocalMirror::Root(DWORD* code) {
  *code = 0;
  // The per-user runtime folder is private by definition; a temporary folder is shared, and
  // any fixed name in it can be taken by another user first.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool useRuntime = runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime);
  std::string base;
  if (useRuntime) {
    base = runtime;
  } else {
    const char* temp = std::getenv("TMPDIR");
    base = (temp != nullptr && temp[0] == '/') ? temp : "/tmp";
  }

  // A folder of a random name is found again by remembering it: the paths handed out must
  // lead back to their files for as long as the process runs.
  static std::mutex s_mutex;
  static std::string s_base;
  static std::string s_root;
  const std::lock_guard lock(s_mutex);
  if (base == s_base && !s_root.empty() && MakePrivateFolder(s_root)) {
    return s_root;
  }
  std::vector<std::string> names;
  if (useRuntime) {
    names.push_back(base + "/vorshell-mirror");
  }
  names.push_back(base + "/vorshell-mirror-" + std::to_string(::getuid()));
  for (const std::string& name : names) {
    if (MakePrivateFolder(name)) {
      s_base = base;
      s_root = name;
      return name;
    }
  }
  std::string pattern = base + "/vorshell-mirror-" + std::to_string(::getuid()) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr && IsPrivateFolder(pattern)) {
    s_base = base;
    s_root = pattern;
    return pattern;
  }
  *code = ERROR_ACCESS_DENIED;
  return {};
}

DWORD CLocalMirror::LocalPath(DWORD sourceId, const CDevicePath& path, std::string* local) {
  DWORD code = 0;
  std::string text = Root(&code);
  if (code != 0) {
    return code;
  }
  text += "/" + std::to_string(sourceId);
  for (const std::u16string& component : path.Components()) {
    // Parse checked every component already; the check here keeps this function safe alone.
    if (!CDevicePath::IsValidName(component)) {
      return ERROR_INVALID_NAME;
    }
    text += "/" + WideToImageText(component);
  }
  *local = text;
  return 0;
}

DWORD CLocalMirror::Parse(const std::string& local, bool* inMirror, DWORD* sourceId, CDevicePath* path) {
  *inMirror = false;
  DWORD code = 0;
  const std::string root = Root(&code);
  if (code != 0) {
    return 0;  // no mirror: nothing can be in it
  }
  if (local.compare(0, root.size(), root) != 0 || (local.size() > root.size() && local[root.size()] != '/')) {
    return 0;
  }
  *inMirror = true;
  std::vector<std::string> parts;
  std::size_t position = root.size();
  while (position < local.size()) {
    const std::size_t next = local.find('/', position + 1);
    std::string part = local.substr(position + 1, next == std::string::npos ? std::string::npos : next - position - 1);
    if (!part.empty()) {
      parts.push_back(part);
    } else if (next != std::string::npos) {
      return ERROR_BAD_PATHNAME;  // "//" inside
    }
    position = next == std::string::npos ? local.size() : next;
  }
  if (parts.empty()) {
    return ERROR_BAD_PATHNAME;  // the mirror itself names no source
  }
  const std::string& id = parts[0];
  if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos) {
    return ERROR_BAD_PATHNAME;
  }
  const unsigned long long value = std::strtoull(id.c_str(), nullptr, 10);
  if (value == 0 || value > 0xFFFFFFFFull) {
    return ERROR_BAD_PATHNAME;
  }
  CDevicePath device;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::u16string name = ImageTextToWide(parts[i]);
    if (!CDevicePath::IsValidName(name)) {
      return ERROR_BAD_PATHNAME;
    }
    device = device.Child(name);
  }
  *sourceId = static_cast<DWORD>(value);
  *path = device;
  return 0;
}

DWORD CLocalMirror::MakeFolder(const std::string& local) {
  DWORD code = 0;
  const std::string root = Root(&code);
  if (code != 0) {
    return code;
  }
  return MakeFoldersBelow(root, local);
}

DWORD CLocalMirror::WriteCopy(const std::string& local, const std::vector<BYTE>& data) {
  DWORD code = 0;
  const std::string root = Root(&code);
  if (code != 0) {
    return code;
  }
  const std::size_t slash = local.rfind('/');
  if (slash == std::string::npos || slash < root.size()) {
    return ERROR_BAD_PATHNAME;
  }
  if (const DWORD made = MakeFoldersBelow(root, local.substr(0, slash))) {
    return made;
  }
  // Write beside it and rename: a reader sees the old copy or the new one, never half.
  std::string temp = local + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return ErrnoToError(errno);
  }
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const DWORD failed = ErrnoToError(errno);
      ::close(fd);
      ::unlink(name.data());
      return failed;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    ::unlink(name.data());
    return ERROR_WRITE_FAULT;
  }
  struct stat info {};
  if (::lstat(local.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    ::unlink(name.data());
    return ERROR_ACCESS_DENIED;
  }
  // rename replaces a planted link itself, never what it points to.
  if (::rename(name.data(), local.c_str()) != 0) {
    const DWORD failed = ErrnoToError(errno);
    ::unlink(name.data());
    return failed;
  }
  return 0;
}
