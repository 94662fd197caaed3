// The PC-file subset of the Win32 file functions.
//
// Paths are UTF-16 with '/' separators; ill-formed UTF-16 gives ERROR_INVALID_NAME. Errors
// are Windows codes (see ErrnoToWinError.h): a missing file ERROR_FILE_NOT_FOUND, a missing
// folder on the way ERROR_PATH_NOT_FOUND, no permission ERROR_ACCESS_DENIED, an existing
// file for CREATE_NEW ERROR_FILE_EXISTS, a full disk ERROR_DISK_FULL.
//
// Share modes are kept as Windows keeps them between the handles of this process: an open
// whose access the other open handles do not share, or whose share mode does not allow their
// access, fails with ERROR_SHARING_VIOLATION, and deleting or moving a file that is open
// without FILE_SHARE_DELETE does too. Files are told apart by device and inode, so two paths
// of one file (links) are one file. Other processes are covered only roughly: every open
// with read or write access also takes an advisory flock, exclusive when the share mode is 0
// and shared otherwise, so two processes of this system cannot both hold a file exclusively;
// programs that do not flock are not stopped, as nothing on Linux can stop them.
#pragma once

#include "platform/win/WinTypes.h"

inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD GENERIC_ALL = 0x10000000u;

inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

// INVALID_HANDLE_VALUE on failure. Folders open only with FILE_FLAG_BACKUP_SEMANTICS (for
// their times). CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was
// there, 0 otherwise. A file is truncated only after the sharing check passed, so a refused
// open never loses data. FILE_ATTRIBUTE_READONLY on a new file makes it read-only; other
// attributes are accepted and not kept.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to `count` bytes; TRUE with *read 0 at the end of the file. `overlapped` must be null.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
// Writes all `count` bytes or fails (*written tells how many made it, e.g. on a full disk).
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped);
// INVALID_FILE_SIZE with the last error set on failure; 0 as the last error on success, since
// a size whose low half is 0xFFFFFFFF is valid.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LONGLONG* size);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// The creation time is the birth time where the file system keeps one, else the last change.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Null or zero times are left as they are; the creation time cannot be set on Linux and is
// ignored. Needs a handle opened for writing (or with FILE_WRITE_ATTRIBUTES).
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

BOOL DeleteFileW(LPCWSTR path);
// Fails with ERROR_ALREADY_EXISTS when the target exists; moves files across file systems by
// copying.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// ERROR_ALREADY_EXISTS when the folder (or a file of that name) exists.
BOOL CreateDirectoryW(LPCWSTR path, void* security);
BOOL RemoveDirectoryW(LPCWSTR path);
// DIRECTORY, READONLY (no write permission for the owner), HIDDEN (a dot name, as the desktop
// hides them); NORMAL when none applies. INVALID_FILE_ATTRIBUTES on failure.
DWORD GetFileAttributesW(LPCWSTR path);
