/*
 * Translates errno values into Windows error codes, and UTF-16 paths into the UTF-8 that system
 * calls take. The mapping by number is a plain table; the variant for paths looks at the file
 * system as well to tell a missing file from a missing folder.
 */
#include "platform/win/ErrnoToWinError.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"

// Several errno values share one code, so the result cannot be turned back into errno. Values not
// listed become ERROR_GEN_FAILURE.
DWORD ErrnoToWinError(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EWOULDBLOCK: return ERROR_LOCK_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_IO_DEVICE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// For "/a/b/c.txt" the folder tested is "/a/b". A bare name or one directly under the root has no
// parent worth testing. The stat call can change errno, so the value to translate comes in as an
// argument.
DWORD ErrnoToWinErrorForPath(int error, const std::string& path) {
  if (error != ENOENT) return ErrnoToWinError(error);
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat parent {};
  const std::string folder = path.substr(0, slash);
  if (::stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

// Null has to be ruled out first, since the test for an empty path reads the first character.
bool PathToNative(LPCWSTR path, std::string& native) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (*path == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!ToUtf8Strict(WStr(path), native)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}
