// The user's locale for the support library (internal): its character set, conversions
// between it and UTF-16, and its time formats.
//
// The locale is the one the environment names (LC_ALL, LC_CTYPE/LC_TIME, LANG), whether or
// not the host called setlocale. A plain "C"/POSIX locale is taken as UTF-8, as Qt does on
// Linux, so that non-ASCII texts of a host started without a locale still convert.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string>

#include "platform/win/WinTypes.h"

namespace vor::support {

// The environment's locale for character types and times; never null.
locale_t UserLocale();
// The character set of UserLocale() as iconv names it ("UTF-8" in practice).
std::string LocaleCharset();

// 0, ERROR_NO_UNICODE_TRANSLATION (1113) when a character cannot be converted, or
// ERROR_NOT_ENOUGH_MEMORY (8). `out` is replaced.
DWORD LocaleToUtf16(const char* bytes, std::size_t count, std::u16string& out);
DWORD Utf16ToLocale(const char16_t* units, std::size_t count, std::string& out);

}  // namespace vor::support
