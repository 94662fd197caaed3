// Conversions between the system's UTF-16 texts and UTF-8, the encoding of Linux paths,
// logs and the locale.
//
// The lenient forms never fail: a lone surrogate, a truncated sequence, an overlong form or
// a byte that cannot start a sequence becomes U+FFFD, one per maximal bad subsequence, so
// garbage from a device or a file cannot crash or stop a caller. The strict forms report such
// input instead; paths use them, because a replaced character would name another file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// False, with `out` unspecified, when the input is not well-formed.
[[nodiscard]] bool ToUtf8Strict(std::u16string_view text, std::string& out);
[[nodiscard]] bool FromUtf8Strict(std::string_view text, std::u16string& out);

// Units before the terminating 0; 0 for a null pointer.
std::size_t WStrLen(const WCHAR* text);
// A copy of a 0-terminated text; empty for a null pointer.
std::u16string WStr(const WCHAR* text);
