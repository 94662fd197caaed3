// Text conversions of the support library between the locale's character set and UTF-16,
// and the time formatter.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/support/LocaleText.h"
#include "suite/support/Support.h"
#include "platform/win/TextConv.h"

namespace {

// A malloc'ed, terminated copy that the caller releases with free(); null when out of memory.
template <class CharT>
CharT* MallocCopy(const std::basic_string<CharT>& text) {
  auto* copy = static_cast<CharT*>(std::malloc((text.size() + 1) * sizeof(CharT)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(CharT));
  copy[text.size()] = 0;
  return copy;
}

std::size_t WideLength(const WCHAR* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

WCHAR* basString2Wide(const char* text) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide;
  if (const DWORD error = vor::support::LocaleToUtf16(text, std::strlen(text), wide)) {
    SetLastError(error);
    return nullptr;
  }
  WCHAR* copy = MallocCopy(wide);
  if (copy == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return copy;
}

char* basString2Ansi(LPCWSTR text) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string narrow;
  if (const DWORD error = vor::support::Utf16ToLocale(text, WideLength(text), narrow)) {
    SetLastError(error);
    return nullptr;
  }
  char* copy = MallocCopy(narrow);
  if (copy == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return copy;
}

std::u16string basA2U(const std::string& text) {
  std::u16string wide;
  if (vor::support::LocaleToUtf16(text.data(), text.size(), wide) == 0) return wide;
  // The callers show the text (a MIME type, a device's narrow text): one undecodable byte
  // must not hide the rest, so it becomes U+FFFD instead.
  return FromUtf8(text);
}

std::size_t basTime2StringW(std::int64_t time, LPCWSTR format, WCHAR* buffer, std::size_t bufferLength) {
  if (buffer == nullptr || bufferLength == 0 || format == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  try {
    std::string narrowFormat;
    if (!ToUtf8Strict(std::u16string_view(format, WideLength(format)), narrowFormat) || narrowFormat.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const auto seconds = static_cast<std::time_t>(time);
    if (static_cast<std::int64_t>(seconds) != time) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    char text[512];
    const std::size_t n = ::strftime_l(text, sizeof text, narrowFormat.c_str(), &local,
                                       vor::support::UserLocale());
    if (n == 0) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::u16string wide;
    if (const DWORD error = vor::support::LocaleToUtf16(text, n, wide)) {
      SetLastError(error);
      return 0;
    }
    // Windows' date functions fail rather than cut a date in half; so does this one.
    if (wide.size() + 1 > bufferLength) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = 0;
    return wide.size();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
