// The device file-system library: a phone's files, reached through a data-source handle.
// The functions work like their Windows namesakes with the handle added in front; device paths
// use '\' and "\" is a phone's root. Failures set the last error (GetLastError).
#pragma once

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

extern "C" {

// Counted: each fsInitLibrary wants one fsFreeLibrary. An fsFreeLibrary without an open
// count gives ERROR_INVALID_FUNCTION and changes nothing.
DWORD fsInitLibrary();
DWORD fsFreeLibrary();

// File and search handles of this library; INVALID_HANDLE_VALUE on failure.
HANDLE fsCreateFileW(HSOURCE source, LPCWSTR devicePath, DWORD access, DWORD shareMode, void* security,
                     DWORD disposition, DWORD attributes);
BOOL fsReadFile(HSOURCE source, HANDLE file, void* buffer, DWORD size, DWORD* read);
BOOL fsWriteFile(HSOURCE source, HANDLE file, const void* data, DWORD size, DWORD* written);
DWORD fsGetFileSize(HSOURCE source, HANDLE file, DWORD* sizeHigh);
BOOL fsCloseHandle(HSOURCE source, HANDLE file);

DWORD fsGetFileAttributesW(HSOURCE source, LPCWSTR devicePath);
BOOL fsDeleteFileW(HSOURCE source, LPCWSTR devicePath);
BOOL fsMoveFileW(HSOURCE fromSource, LPCWSTR fromPath, HSOURCE toSource, LPCWSTR toPath);
BOOL fsCreateDirectoryW(HSOURCE source, LPCWSTR devicePath);

// The pattern is a folder path followed by "\*" (or a name). Ends with ERROR_NO_MORE_FILES;
// a missing folder gives ERROR_PATH_NOT_FOUND.
HANDLE fsFindFirstFileW(HSOURCE source, LPCWSTR pattern, WIN32_FIND_DATAW* findData);
BOOL fsFindNextFileW(HSOURCE source, HANDLE search, WIN32_FIND_DATAW* findData);
BOOL fsFindClose(HSOURCE source, HANDLE search);

// 0 when the PC path names a place on a device (a path under the local mirror folder): *source
// is a newly opened handle (the caller closes it with vorCloseSource) and buffer gets the
// device path. Any other PC path also gives 0, with *source 0 and the path copied unchanged.
// ERROR_INSUFFICIENT_BUFFER when the text and its terminator do not fit; no handle stays open
// after a failure.
DWORD fsPath2VOPathW(LPCWSTR path, HSOURCE* source, WCHAR* buffer, DWORD bufferLength, DWORD reserved);
// 0 and the PC path (in the local mirror folder) under which the device file is kept. The text
// is newly allocated; the caller releases it with free().
DWORD fsVOPath2Path(HSOURCE source, LPCWSTR devicePath, WCHAR** localPath);

// Installs an application file (a PC path) on the phone behind the handle. The four values are
// passed through from the caller's install block unchanged. A null path gives
// ERROR_INVALID_PARAMETER, a phone without a file system ERROR_NOT_SUPPORTED, a file that is
// not a phone application (or larger than 64 MiB) ERROR_BAD_FORMAT.
DWORD fsInstallJavaAppW(HSOURCE source, LPCWSTR appPath, DWORD value1, DWORD value2, DWORD value3,
                        DWORD value4);

}  // extern "C"
