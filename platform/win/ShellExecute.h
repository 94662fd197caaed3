// ShellExecuteW: open a file or a web address with the desktop's opener.
//
// The opener is the command in the environment variable VORSHELL_OPEN (split at blanks into
// a program and its leading arguments, no shell involved), else `xdg-open`. It is started
// with posix_spawn and an argument vector whose last element is the target, so no character
// of a file name (blanks, quotes, ';', '$(...)', a leading '-') can change what runs: a
// local path is always handed over absolute, hence never looks like an option.
//
// Results as Windows gives them: above 32 on success; SE_ERR_FNF (2) the file does not
// exist; SE_ERR_PNF (3) its folder does not exist; SE_ERR_ACCESSDENIED (5) the file cannot
// be read; SE_ERR_OOM (8) no resources to start the opener; SE_ERR_NOASSOC (31) the opener is
// missing, fails, or the operation is one it does not offer. The opener's exit status is
// awaited for a short while (the desktop openers hand over and return at once); an opener
// still running after that counts as success and is reaped in the background.
//
// Operations: null, "open", "edit" and "explore" open the target; any other verb ("print",
// "runas", ...) has no desktop equivalent and gives 31. `parameters` and `show` have no
// meaning for a document opener and are ignored; `directory` resolves a relative target
// and becomes the opener's working folder. `owner` is ignored.
#pragma once

#include "platform/win/WinTypes.h"

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;
// What a successful call returns (any value above 32 means success).
inline constexpr int SE_VOR_SUCCESS = 42;

int ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);

// How long ShellExecuteW waits for the opener's exit status (default 5000 ms).
void SetShellExecuteWaitMs(DWORD milliseconds);
