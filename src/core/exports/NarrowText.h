// Texts of the narrow exports: the locale's character set in, UTF-16 for the wide exports.
#pragma once

#include <cstdlib>
#include <memory>

#include "platform/win/WinTypes.h"

// A wide copy made by the support library (basString2Wide), released with free().
struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
using CWideCopy = std::unique_ptr<WCHAR, FreeDeleter>;

// Null for a null text; null with *failed set when the copy cannot be made.
CWideCopy MakeWideCopy(const char* text, bool* failed);

// A fixed narrow buffer of a block into a fixed wide buffer: at most the text before the first
// 0 (or the whole buffer when it holds none), converted from the ANSI code page with
// precomposed and glyph characters, always terminated. 0, or 1113 when the bytes are not text
// of the character set (the wide buffer is then empty), 122 when it does not fit.
[[nodiscard]] DWORD AnsiBufferToWide(const char* ansi, std::size_t ansiCapacity, WCHAR* wide,
                                     std::size_t wideCapacity);

// Back the other way, with composite check and separate characters: the longest whole-character
// prefix of the wide text that fits, always terminated. 0, or 1113 when a character has no
// form in the character set (the narrow buffer is then left as it was).
[[nodiscard]] DWORD WideToAnsiBuffer(const WCHAR* wide, std::size_t wideCapacity, char* ansi,
                                     std::size_t ansiCapacity);
