/*
 * Converts texts between the ANSI code page and UTF-16 for the narrow exports. MakeWideCopy
 * allocates its result, while the other two work between buffers of given capacities, counted in
 * units. Those two measure the source within its capacity and pass explicit lengths, so the system
 * calls add no terminator and the code here writes it.
 */
#include "src/core/exports/NarrowText.h"

#include <cstring>
#include <string>

#include "platform/win/CodePage.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/support/Support.h"

namespace {

std::size_t BoundedLength(const char* text, std::size_t capacity) { return strnlen(text, capacity); }

std::size_t BoundedLength(const WCHAR* text, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && text[length] != 0) {
    ++length;
  }
  return length;
}

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The code-page functions count in int.
int ClampToInt(std::size_t value) { return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value); }

}  // namespace

// The flag tells the two null results apart: a null text clears it, a failed copy sets it. A
// caller that passes no flag cannot distinguish them.
CWideCopy MakeWideCopy(const char* text, bool* failed) {
  if (failed != nullptr) {
    *failed = false;
  }
  if (text == nullptr) {
    return nullptr;
  }
  CWideCopy copy(basString2Wide(text));
  if (!copy && failed != nullptr) {
    *failed = true;
  }
  return copy;
}

DWORD AnsiBufferToWide(const char* ansi, std::size_t ansiCapacity, WCHAR* wide, std::size_t wideCapacity) {
  if (wideCapacity == 0) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  wide[0] = 0;
  const std::size_t length = BoundedLength(ansi, ansiCapacity);
  if (length == 0) {
    return 0;
  }
  const int written = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_USEGLYPHCHARS, ansi, ClampToInt(length), wide,
                                          ClampToInt(wideCapacity - 1));
  if (written <= 0) {
    const DWORD code = GetLastError();
    // A failed conversion may already have written some units, so the buffer is emptied again.
    wide[0] = 0;
    // The fallback keeps a failure from being returned as 0, which callers take for success.
    return code != 0 ? code : ERROR_NO_UNICODE_TRANSLATION;
  }
  wide[written] = 0;
  return 0;
}

DWORD WideToAnsiBuffer(const WCHAR* wide, std::size_t wideCapacity, char* ansi, std::size_t ansiCapacity) {
  if (ansiCapacity == 0) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::size_t length = BoundedLength(wide, wideCapacity);
  if (length == 0) {
    ansi[0] = 0;
    return 0;
  }
  constexpr DWORD kFlags = WC_COMPOSITECHECK | WC_SEPCHARS;
  // This first call only measures. A text that cannot be converted fails here, before the caller's
  // buffer is touched, and the size found also serves the shorter prefixes tried below.
  const int needed = WideCharToMultiByte(CP_ACP, kFlags, wide, ClampToInt(length), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    const DWORD code = GetLastError();
    return code != 0 ? code : ERROR_NO_UNICODE_TRANSLATION;
  }
  std::string converted(static_cast<std::size_t>(needed), '\0');
  // Shorten by whole characters until the text and its terminator fit.
  while (true) {
    const int written = WideCharToMultiByte(CP_ACP, kFlags, wide, ClampToInt(length), converted.data(),
                                            ClampToInt(converted.size()), nullptr, nullptr);
    if (written <= 0) {
      const DWORD code = GetLastError();
      return code != 0 ? code : ERROR_NO_UNICODE_TRANSLATION;
    }
    // Strictly less, to leave a byte for the terminator. With a capacity of 4 and three two-byte
    // characters, 6 and then 4 bytes are refused, and one character with 2 bytes is stored.
    if (static_cast<std::size_t>(written) < ansiCapacity) {
      std::memcpy(ansi, converted.data(), static_cast<std::size_t>(written));
      ansi[written] = 0;
      return 0;
    }
    --length;
    // Cutting the second half of a surrogate pair leaves its first half at the end, so that goes
    // too: a text of 5 units ending in a pair drops to 3.
    if (length > 0 && IsHighSurrogate(wide[length - 1])) {
      --length;
    }
    if (length == 0) {
      ansi[0] = 0;
      return 0;
    }
  }
}
