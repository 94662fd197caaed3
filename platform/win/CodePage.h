// MultiByteToWideChar and WideCharToMultiByte.
//
// CP_ACP (and CP_OEMCP, CP_THREAD_ACP) is the character set of the user's locale, read from
// the environment (LC_ALL, LC_CTYPE, LANG) without touching the process's locale; the C/POSIX
// locale counts as UTF-8, since plain ASCII would refuse every accented name. Other numeric
// code pages are tried as "CP<n>" with iconv (CP1250, CP1252, ...).
//
// Differences from Windows, on purpose: text that the target cannot represent, or input that
// is not well-formed (a lone surrogate, a bad UTF-8 sequence), fails with
// ERROR_NO_UNICODE_TRANSLATION instead of turning silently into '?' or U+FFFD, whatever the
// flags say. The only replacement made is the one a caller asks for by passing defaultChar.
// MB_PRECOMPOSED, MB_USEGLYPHCHARS, WC_COMPOSITECHECK and WC_SEPCHARS are accepted; with a
// UTF-8 locale they change nothing, and with a legacy one decomposed input is not composed.
//
// As on Windows: a length of -1 means "up to and including the terminating 0" (the result
// counts it); an output length of 0 asks for the needed size; a too small output fails with
// ERROR_INSUFFICIENT_BUFFER; 0 is returned on every failure with the last error set.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x1;
inline constexpr DWORD MB_COMPOSITE = 0x2;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x4;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

inline constexpr DWORD WC_DISCARDNS = 0x10;
inline constexpr DWORD WC_SEPCHARS = 0x20;
inline constexpr DWORD WC_DEFAULTCHAR = 0x40;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength);
// defaultChar: the replacement for characters the code page lacks, or null to fail on them
// (not allowed with CP_UTF8, as on Windows). usedDefault tells whether it was used.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteLength, LPCSTR defaultChar, BOOL* usedDefault);

// The iconv name of CP_ACP's character set ("UTF-8", "ISO-8859-2", ...).
std::string AnsiCharset();
// Replaces the locale's character set for this process (tests, or a host setting); an empty
// name returns to the locale's.
void SetAnsiCharset(const std::string& charset);
