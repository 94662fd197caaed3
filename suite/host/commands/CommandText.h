// Texts between the command line (UTF-8) and the parameter blocks (UTF-16 or narrow).
//
// Narrow texts are in the character set the module's narrow exports read and write: the
// locale's (CP_ACP of platform/win/CodePage.h). The host converts with that same code page, in
// the same process, so both sides always agree on what a byte means.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"

// Copies as much of the text as fits, whole characters only, always terminated.
void CopyToBuffer(const std::string& utf8, WCHAR* buffer, std::size_t capacity);
// The text before the first 0 of a buffer (or the whole buffer when it holds none).
std::string FromBuffer(const WCHAR* buffer, std::size_t capacity);

// The narrow form of a command-line text. False with *error set when the text is not UTF-8 or
// a character of it has no form in the locale's character set; `what` names the text in the
// message (`--name`, `FILE`). A '?' in the character's place would dial, send or open
// something the user never asked for, so there is no replacement.
[[nodiscard]] bool ToNarrow(std::string_view what, const std::string& utf8, std::string& narrow, std::string* error);
// A narrow text as UTF-8, for printing. Bytes that are not text of the character set (the
// module never writes such) are shown as \xNN instead of being passed on as garbage.
std::string FromNarrow(std::string_view narrow);

// Copies as much of a narrow text (from ToNarrow) as fits, whole characters of the character
// set only, always terminated.
void CopyNarrowToBuffer(const std::string& narrow, char* buffer, std::size_t capacity);
// The narrow text before the first 0 of a buffer (or the whole buffer), as UTF-8.
std::string NarrowFromBuffer(const char* buffer, std::size_t capacity);
