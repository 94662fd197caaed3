// Texts between the command line (UTF-8) and the parameter blocks (UTF-16 or narrow).
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/WinTypes.h"

// Copies as much of the text as fits, whole characters only, always terminated.
void CopyToBuffer(const std::string& utf8, WCHAR* buffer, std::size_t capacity);
void CopyToBuffer(const std::string& utf8, char* buffer, std::size_t capacity);
// The text before the first 0 of a buffer (or the whole buffer when it holds none).
std::string FromBuffer(const WCHAR* buffer, std::size_t capacity);
std::string FromBuffer(const char* buffer, std::size_t capacity);
