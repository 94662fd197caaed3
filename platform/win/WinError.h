// Windows error codes the system meets or returns. Codes of the suite's device libraries
// (11004, 11006, ...) are in suite/vormina/VorErrors.h.
#pragma once

#include "platform/win/WinTypes.h"

// Values rise as far as ERROR_NO_UNICODE_TRANSLATION and are unsorted after it, so look through
// both parts before adding a code.
inline constexpr DWORD ERROR_SUCCESS = 0;
// Equal to ERROR_SUCCESS: either name works in a comparison, but the two cannot both be case
// labels of one switch.
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
// Set by the waits when a handle is unknown or its object is not waitable.
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
// Set by the waits when an allocation fails. ERROR_OUTOFMEMORY is a different number (14), so a
// test for one misses the other.
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
// ShellExecuteW also returns 31, as SE_ERR_NOASSOC, with a different meaning; its results are not
// to be looked up in this list.
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
// Set by the waits for a count of 0 or above MAXIMUM_WAIT_OBJECTS, a null array, or a wait-all
// that names one object twice.
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_TOO_MANY_TCBS = 155;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_MORE_DATA = 234;
// Same number as WAIT_TIMEOUT in Sync.h. The separate name lets one source include both headers
// without a redefinition. ERROR_TIMEOUT is another value, 1460.
inline constexpr DWORD WAIT_TIMEOUT_CODE = 258;
// 259 is also STILL_ACTIVE in Threads.h, so its meaning depends on the call it came from.
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_ARITHMETIC_OVERFLOW = 534;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_CANCELLED = 1223;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_UNKNOWN_PROPERTY = 1608;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_FILE_CORRUPT = 1392;
// Generic failure made by the module and the suite ("data that cannot be right").
inline constexpr DWORD ERROR_VOR_GENERIC = 635;
// An unexpected exception caught at an export, thread, task or callback boundary.
inline constexpr DWORD ERROR_VOR_UNEXPECTED = 0xFFFFFFFFu;
