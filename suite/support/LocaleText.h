// The user's locale for the support library (internal): conversions between its character
// set (platform/win's CP_ACP) and UTF-16, and the locale its time formats come from.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string>

#include "platform/win/WinTypes.h"

namespace vor::support {

// The environment's locale (LC_ALL, LC_TIME, LANG) for time formats, whether or not the host
// called setlocale; the "C" locale when the named one is not installed. Never null.
locale_t UserLocale();

// 0, ERROR_NO_UNICODE_TRANSLATION (1113) when a character cannot be converted, or
// ERROR_NOT_ENOUGH_MEMORY (8). `out` is replaced, and left empty on failure.
[[nodiscard]] DWORD LocaleToUtf16(const char* bytes, std::size_t count, std::u16string& out);
[[nodiscard]] DWORD Utf16ToLocale(const char16_t* units, std::size_t count, std::string& out);

}  // namespace vor::support
