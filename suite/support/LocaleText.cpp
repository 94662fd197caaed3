/*
 * Converts text between the locale's character set and UTF-16, and builds the user's locale object
 * on first use. Both converters pass a lambda to one helper, which sizes, fills and reports by
 * error code.
 */
#include "suite/support/LocaleText.h"

#include <climits>
#include <new>

#include "platform/win/CodePage.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace vor::support {
namespace {

DWORD FailureCode() {
  const DWORD error = GetLastError();
  // A failed call that left the last error at 0 would otherwise be returned as success.
  return error != 0 ? error : ERROR_NO_UNICODE_TRANSLATION;
}

// The code-page functions' two passes: the size query (a null target of capacity 0), then the
// copy into `out` sized to the answer. `out` is left empty on failure.
template <typename Text, typename Convert>
DWORD TwoPassConvert(std::size_t count, Text& out, Convert convert) {
  out.clear();
  // Empty input must leave here, because a size answer of 0 counts as failure below.
  if (count == 0) return 0;
  // The lambdas cast the count to int; 3,000,000,000 would turn negative.
  if (count > INT_MAX) return ERROR_NOT_ENOUGH_MEMORY;
  try {
    const int needed = convert(nullptr, 0);
    if (needed <= 0) return FailureCode();
    out.resize(static_cast<std::size_t>(needed));
    if (convert(out.data(), needed) != needed) {
      out.clear();
      return FailureCode();
    }
    return 0;
  } catch (const std::bad_alloc&) {
    out.clear();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

locale_t UserLocale() {
  // Built once, even with threads racing, and never freed, so callers must not pass it to
  // freelocale.
  static const locale_t locale = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK | LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr))
      l = ::newlocale(LC_CTYPE_MASK | LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    return l;
  }();
  return locale;
}

DWORD LocaleToUtf16(const char* bytes, std::size_t count, std::u16string& out) {
  return TwoPassConvert(count, out, [&](char16_t* target, int capacity) {
    return MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count), target, capacity);
  });
}

DWORD Utf16ToLocale(const char16_t* units, std::size_t count, std::string& out) {
  return TwoPassConvert(count, out, [&](char* target, int capacity) {
    return WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(count), target, capacity, nullptr, nullptr);
  });
}

}  // namespace vor::support
