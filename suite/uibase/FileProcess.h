// Lets the suite open a file with a tool of its own before the module falls back to the
// desktop's opener.
//
// The tool is the program the "FileHandler" setting names (a path, or a name looked up in
// PATH). It is started with the argument vector [program, verb, path], never through a shell,
// so no character of the verb or the path can change what runs, and it is waited for: exit
// status 0 means it took the file. A tool still running after the wait limit has the file
// too and counts as having taken it; it is reaped in the background.
#pragma once

#include <cstddef>

#include "platform/win/WinTypes.h"

// The two forms of a request; cbSize must equal sizeof the structure (16 with 4-byte
// pointers). The narrow texts are in the locale's character set.
struct FILEPROCESSA {
  DWORD cbSize;
  DWORD dwSourceId;  // the cache library's number of the data source, 0 for a PC file
  LPCSTR pszPath;    // the local path of the file
  LPCSTR pszVerb;    // the operation ("open", "edit", ...); null means "open"
};

struct FILEPROCESSW {
  DWORD cbSize;
  DWORD dwSourceId;
  LPCWSTR pszPath;
  LPCWSTR pszVerb;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FILEPROCESSA) == 16 && offsetof(FILEPROCESSA, pszPath) == 8 && offsetof(FILEPROCESSA, pszVerb) == 12);
static_assert(sizeof(FILEPROCESSW) == 16 && offsetof(FILEPROCESSW, pszPath) == 8 && offsetof(FILEPROCESSW, pszVerb) == 12);
#endif

// 0: the suite's tool took the file. ERROR_NOT_SUPPORTED: no tool is set or it declined (a
// non-zero exit). ERROR_INVALID_PARAMETER: neither request, or one with a wrong size or no
// path. ERROR_NO_UNICODE_TRANSLATION: a wide text that is not well-formed UTF-16. Other codes:
// the tool could not be started (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, 8 ...), or
// 0xFFFFFFFF after an internal error (logged). The wide request is used when both are given.
[[nodiscard]] DWORD FileProcess(const FILEPROCESSA* narrow, const FILEPROCESSW* wide);

// How long FileProcess waits for the tool (default 30000 ms).
void SetFileProcessWaitMs(DWORD milliseconds);
