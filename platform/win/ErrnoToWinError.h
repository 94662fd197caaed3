// The Windows error code for an errno value, as the file functions report it.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// ENOENT gives ERROR_FILE_NOT_FOUND; use ErrnoToWinErrorForPath when a missing parent folder
// should read ERROR_PATH_NOT_FOUND, as Windows tells the two apart.
DWORD ErrnoToWinError(int error);
DWORD ErrnoToWinErrorForPath(int error, const std::string& path);

// Turns a UTF-16 path into the UTF-8 one the system calls take. False (ERROR_INVALID_NAME set)
// for ill-formed UTF-16; ERROR_PATH_NOT_FOUND for an empty path; ERROR_INVALID_PARAMETER for null.
[[nodiscard]] bool PathToNative(LPCWSTR path, std::string& native);
