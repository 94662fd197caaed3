/*
 * Carries out Win32-style file calls with POSIX ones. CreateFileW opens a descriptor, enters it in
 * CShareTable, takes an advisory lock, truncates if asked and registers a CFileObject; the handle
 * it returns leads the read, write, seek, size and time calls back to that object through
 * FindFile. The calls that take a path convert it first, and DeleteFileW and MoveFileW ask the
 * same share table before they touch a name. Failures become Windows codes in the thread's last
 * error, so errno has to be read before another system call can overwrite it.
 */
#include "platform/win/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "platform/win/CFileObject.h"
#include "platform/win/CShareTable.h"
#include "platform/win/ErrnoToWinError.h"
#include "platform/win/FileTime.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The counterpart of Fail for CreateFileW, whose failure value is INVALID_HANDLE_VALUE and not 0.
HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Closes a descriptor unless ownership moved on.
class CFd {
public:
  explicit CFd(int fd) : m_fd(fd) {}
  ~CFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return m_fd; }
  // Leaves -1 behind, which the destructor skips, so the descriptor is not closed twice.
  int Release() { return std::exchange(m_fd, -1); }

private:
  int m_fd;
};

// Starts the open again when a signal interrupts it. The mode matters only when flags contain
// O_CREAT; opens of existing files pass 0.
int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The shared pointer keeps the object, and with it the descriptor in use, alive for the whole call
// even if another thread closes the handle meanwhile.
std::shared_ptr<CFileObject> FindFile(HANDLE file) { return FindKernelObject<CFileObject>(file); }

// The status of a path without following a final link, as Windows sees the link itself.
bool StatPath(const std::string& path, struct stat& info, DWORD& error) {
  if (::lstat(path.c_str(), &info) == 0) return true;
  error = ErrnoToWinErrorForPath(errno, path);
  return false;
}

// The cross-device half of MoveFileW: copies contents, permission bits and times to a new file. A
// failed read or write removes the partial target, so the caller has nothing to clean up.
bool CopyRegularFile(const std::string& from, const std::string& to, DWORD& error) {
  CFd in(OpenRetrying(from.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (in.Get() < 0) {
    error = ErrnoToWinErrorForPath(errno, from);
    return false;
  }
  struct stat info {};
  ::fstat(in.Get(), &info);
  // O_EXCL refuses a target that already exists, so the unlink calls below only concern a file
  // this function made. The umask still applies to the permission bits passed here.
  CFd out(OpenRetrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
  if (out.Get() < 0) {
    error = errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWinErrorForPath(errno, to);
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = ErrnoToWinError(errno);
      ::unlink(to.c_str());
      return false;
    }
    if (got == 0) break;
    // One write may take only part of the block. With 65536 bytes read and 40000 written, the next
    // round starts at offset 40000 with 25536 left.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out.Get(), buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        error = ErrnoToWinError(errno);
        ::unlink(to.c_str());
        return false;
      }
      done += put;
    }
  }
  // Set after the last write, since each write would move the modification time to now again.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(out.Get(), times);
  return true;
}

}  // namespace

// The order of steps matters: open, identify the file by device and inode, check sharing, lock,
// and only then truncate and hand out the handle. Each step may refuse, and the later ones change
// more.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void* /*security*/, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  std::string native;
  if (!PathToNative(path, native)) return INVALID_HANDLE_VALUE;
  // Unknown share bits are refused. The range test relies on CREATE_NEW being the lowest
  // disposition and TRUNCATE_EXISTING the highest.
  if ((shareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) != 0 || disposition < CREATE_NEW ||
      disposition > TRUNCATE_EXISTING) {
    return FailHandle(ERROR_INVALID_PARAMETER);
  }
  const bool reads = AccessReads(access);
  const bool writes = AccessWrites(access);
  if (disposition == TRUNCATE_EXISTING && !writes) return FailHandle(ERROR_INVALID_PARAMETER);

  // An access that neither reads nor writes still becomes O_RDONLY, because open has no weaker
  // ordinary mode; the O_PATH retry below covers files where even that is denied.
  int flags = O_CLOEXEC | O_NOCTTY | (reads && writes ? O_RDWR : (writes ? O_WRONLY : O_RDONLY));
  // Append access without general write access makes each write land at the end of the file,
  // wherever the file position stands.
  if ((access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))) flags |= O_APPEND;
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  // Open without O_CREAT first, so CREATE_ALWAYS and OPEN_ALWAYS know whether the file was
  // there, and so nothing is created or truncated before the sharing check.
  bool existed = true;
  int fd = -1;
  if (disposition == CREATE_NEW) {
    existed = false;
    fd = OpenRetrying(native.c_str(), flags | O_CREAT | O_EXCL, mode);
  } else {
    // Two opens cannot be one atomic step, so another process may create or delete the file
    // between them. EEXIST after ENOENT means it has just appeared, and the next round opens it.
    // The bound ends the loop when the two answers keep disagreeing, as they do for a link whose
    // target is missing.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      fd = OpenRetrying(native.c_str(), flags, 0);
      if (fd >= 0 || errno != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) break;
      fd = OpenRetrying(native.c_str(), flags | O_CREAT | O_EXCL, mode);
      existed = false;
      if (fd < 0 && errno == EEXIST) existed = true;  // made by someone else meanwhile: open it
      else break;
    }
  }
  if (fd < 0 && errno == EACCES && access == 0) {
    // Attributes only: no read permission is needed for that.
    fd = OpenRetrying(native.c_str(), O_PATH | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    // Saved first, since the calls that follow may change errno.
    const int error = errno;
    if (error == EEXIST) return FailHandle(ERROR_FILE_EXISTS);
    // Opening a folder for writing fails here, while opening it for reading succeeds and is caught
    // by the S_ISDIR test below; both give the same code.
    if (error == EISDIR) return FailHandle(ERROR_ACCESS_DENIED);
    return FailHandle(ErrnoToWinErrorForPath(error, native));
  }
  CFd owned(fd);
  // Removes the file again when a later step fails, but only if this call created it. A file that
  // was there before must survive a failed open.
  const auto undoCreation = [&] {
    if (!existed) ::unlink(native.c_str());
  };

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Converted before undoCreation, whose unlink could overwrite errno.
    const DWORD error = ErrnoToWinError(errno);
    undoCreation();
    return FailHandle(error);
  }
  if (S_ISDIR(info.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
    return FailHandle(ERROR_ACCESS_DENIED);
  }

  try {
    auto object = std::make_shared<CFileObject>(owned.Release(), access, shareMode, info.st_dev, info.st_ino, native,
                                                (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0);
    // Entered under the object's own address, with device and inode as the file's identity, so a
    // second path to the same file meets the same entries.
    if (!CShareTable::Instance().TryAdd(info.st_dev, info.st_ino, access, shareMode, object.get())) {
      return FailHandle(ERROR_SHARING_VIOLATION);
    }
    // Opens for attributes only take no lock, so they neither block other processes nor are
    // blocked by them. LOCK_NB makes a conflict return at once instead of waiting for the other
    // process.
    if ((reads || writes) && S_ISREG(info.st_mode)) {
      const int lock = shareMode == 0 ? LOCK_EX : LOCK_SH;
      int locked = -1;
      do {
        locked = ::flock(object->Fd(), lock | LOCK_NB);
      } while (locked != 0 && errno == EINTR);
      // Only another process's lock is a refusal; a file system without flock is not.
      if (locked != 0 && errno == EWOULDBLOCK) {
        undoCreation();
        return FailHandle(ERROR_SHARING_VIOLATION);
      }
    }
    // A file created by this call is already empty. For that reason a failed truncation needs no
    // undoCreation: the file was there before.
    const bool truncate = existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    if (truncate && S_ISREG(info.st_mode)) {
      // ftruncate needs a descriptor open for writing. CREATE_ALWAYS is allowed without write
      // access, so that case truncates through the path.
      const int result = writes ? ::ftruncate(object->Fd(), 0) : ::truncate(native.c_str(), 0);
      if (result != 0) return FailHandle(ErrnoToWinError(errno));
    }
    const HANDLE handle = AddKernelObject(std::move(object));
    if (handle == 0) {
      undoCreation();
      return INVALID_HANDLE_VALUE;
    }
    // The last error is set on success too, because callers of CREATE_ALWAYS and OPEN_ALWAYS read
    // it to learn whether the file was there.
    const bool reportsExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  } catch (const std::bad_alloc&) {
    undoCreation();
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// Repeats read until count bytes have arrived or the file ends, so a short count with TRUE means
// the end was reached. On an error *read still tells how many bytes are in the buffer.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped) {
  if (read != nullptr) *read = 0;
  if (overlapped != nullptr || read == nullptr || (buffer == nullptr && count != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const auto object = FindFile(file);
  if (!object) return FALSE;
  if (!object->CanRead()) return Fail(ERROR_ACCESS_DENIED);
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD total = 0;
  while (total < count) {
    const ssize_t got = ::read(object->Fd(), bytes + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *read = total;
      return Fail(errno == EISDIR ? ERROR_INVALID_FUNCTION : ErrnoToWinError(errno));
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  *read = total;
  return TRUE;
}

// Goes on after partial writes until all bytes are out. A failure halfway leaves the earlier bytes
// in the file and reports their number.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped) {
  if (written != nullptr) *written = 0;
  if (overlapped != nullptr || written == nullptr || (buffer == nullptr && count != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const auto object = FindFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  DWORD total = 0;
  while (total < count) {
    const ssize_t put = ::write(object->Fd(), bytes + total, count - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      *written = total;
      return Fail(ErrnoToWinError(errno));
    }
    total += static_cast<DWORD>(put);
  }
  *written = total;
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LONGLONG* size) {
  if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const auto object = FindFile(file);
  if (!object) return FALSE;
  struct stat info {};
  if (::fstat(object->Fd(), &info) != 0) return Fail(ErrnoToWinError(errno));
  *size = static_cast<LONGLONG>(info.st_size);
  return TRUE;
}

// Splits the 64-bit size into halves: 4294967301 bytes give *sizeHigh 1 and the return value 5.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  LONGLONG size = 0;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<ULONGLONG>(size) & 0xFFFFFFFFu);
}

// Moves the position that ReadFile, WriteFile and SetEndOfFile use, since it belongs to the
// descriptor they share. As with GetFileSize, the cleared last error tells a valid low half of
// 0xFFFFFFFF from a failure.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  const auto object = FindFile(file);
  if (!object) return INVALID_SET_FILE_POINTER;
  int whence = SEEK_SET;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  // Without a high half the distance is a signed 32-bit value, as on Windows.
  const LONGLONG offset = distanceHigh != nullptr
                              ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                      static_cast<DWORD>(distance))
                              : static_cast<LONGLONG>(distance);
  // With a high half the two are joined before the sign counts: high -1 and low -10 make -10, but
  // high 0 and low -1 make 4294967295. Without one, low -1 is simply -1.
  const off_t position = ::lseek(object->Fd(), static_cast<off_t>(offset), whence);
  if (position < 0) {
    // The method was checked above, so EINVAL here points to a position before the start of the
    // file.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrnoToWinError(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<ULONGLONG>(position) & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE file) {
  const auto object = FindFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  // Seeking by 0 from the current position only reads it. The file is then cut there, or extended
  // with zeros when the position lies past the end.
  const off_t position = ::lseek(object->Fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(object->Fd(), position) != 0) return Fail(ErrnoToWinError(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  const auto object = FindFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  if (::fsync(object->Fd()) != 0) return Fail(ErrnoToWinError(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  const auto object = FindFile(file);
  if (!object) return FALSE;
  // statx is used because plain fstat has no birth time. The empty path with AT_EMPTY_PATH makes
  // it describe the descriptor itself.
  struct statx info {};
  if (::statx(object->Fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    return Fail(ErrnoToWinError(errno));
  }
  const auto toFileTime = [](const statx_timestamp& t) {
    return TimespecToFileTime(timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
  };
  // The mask tells whether the file system really supplied a birth time; without that bit the
  // field must not be used.
  if (creation != nullptr) *creation = toFileTime((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime);
  if (lastAccess != nullptr) *lastAccess = toFileTime(info.stx_atime);
  if (lastWrite != nullptr) *lastWrite = toFileTime(info.stx_mtime);
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* /*creation*/, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  const auto object = FindFile(file);
  if (!object) return FALSE;
  if (!object->CanWriteAttributes()) return Fail(ERROR_ACCESS_DENIED);
  const auto toTimespec = [](const FILETIME* time) {
    // UTIME_OMIT makes futimens skip that one time, so either can be set alone. A zero FILETIME
    // passed on would mean a date in 1601.
    if (time == nullptr || FileTimeToU64(*time) == 0) return timespec{0, UTIME_OMIT};
    return FileTimeToTimespec(*time);
  };
  const timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
  if (::futimens(object->Fd(), times) != 0) return Fail(ErrnoToWinError(errno));
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  std::string native;
  if (!PathToNative(path, native)) return FALSE;
  struct stat info {};
  DWORD error = 0;
  // The link itself is examined, not its target, because unlink removes the link.
  if (!StatPath(native, info, error)) return Fail(error);
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!CShareTable::Instance().MayDelete(info.st_dev, info.st_ino)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(native.c_str()) != 0) return Fail(ErrnoToWinErrorForPath(errno, native));
  return TRUE;
}

// Tries an atomic rename that refuses an existing target, then check and rename, and copies and
// deletes only when the two paths lie on different file systems.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
  std::string from;
  std::string to;
  if (!PathToNative(existing, from) || !PathToNative(target, to)) return FALSE;
  struct stat info {};
  DWORD error = 0;
  if (!StatPath(from, info, error)) return Fail(error);
  // A move takes the old name away, so it needs the same consent from open handles as a deletion.
  if (!CShareTable::Instance().MayDelete(info.st_dev, info.st_ino)) return Fail(ERROR_SHARING_VIOLATION);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  const int renameError = errno;
  if (renameError == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (renameError == EINVAL || renameError == ENOSYS) {
    // A file system without RENAME_NOREPLACE: check, then rename (a small race, as on FAT).
    struct stat targetInfo {};
    if (::lstat(to.c_str(), &targetInfo) == 0) return Fail(ERROR_ALREADY_EXISTS);
    if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
    return Fail(ErrnoToWinErrorForPath(errno, to));
  }
  if (renameError != EXDEV) return Fail(ErrnoToWinErrorForPath(renameError, to));
  // Only regular files can be copied across; folders, links and devices are refused before
  // anything is created.
  if (!S_ISREG(info.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
  if (!CopyRegularFile(from, to, error)) return Fail(error);
  // If the source cannot be removed, the copy is dropped, so a failed move leaves one file under
  // its old name and not two.
  if (::unlink(from.c_str()) != 0) {
    error = ErrnoToWinError(errno);
    ::unlink(to.c_str());
    return Fail(error);
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, void* /*security*/) {
  std::string native;
  if (!PathToNative(path, native)) return FALSE;
  if (::mkdir(native.c_str(), 0777) == 0) return TRUE;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  // A missing parent is a missing path here, never a missing file.
  if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
  return Fail(ErrnoToWinError(errno));
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  std::string native;
  if (!PathToNative(path, native)) return FALSE;
  if (::rmdir(native.c_str()) == 0) return TRUE;
  if (errno == ENOTDIR) return Fail(ERROR_DIRECTORY);
  return Fail(ErrnoToWinErrorForPath(errno, native));
}

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string native;
  if (!PathToNative(path, native)) return INVALID_FILE_ATTRIBUTES;
  struct stat info {};
  // Follows links: the attributes are those of what the path leads to.
  if (::stat(native.c_str(), &info) != 0) {
    SetLastError(ErrnoToWinErrorForPath(errno, native));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  // Trailing slashes would leave an empty last name: "/home/a/.config/" becomes "/home/a/.config",
  // and its name ".config" counts as hidden. A lone "/" is kept, and "." and ".." are not hidden.
  std::string trimmed = native;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}
