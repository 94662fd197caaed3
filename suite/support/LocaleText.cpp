#include "suite/support/LocaleText.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/win/WinError.h"
#include "platform/win/TextConv.h"

namespace vor::support {
namespace {

bool IsUtf8(const std::string& charset) {
  return charset == "UTF-8" || charset == "utf8" || charset == "UTF8" || charset == "utf-8";
}

// Owns one iconv descriptor.
class CIconv {
public:
  CIconv(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
  ~CIconv() {
    if (IsOpen()) ::iconv_close(m_cd);
  }
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;
  bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; 0, 1113 for a character without a counterpart, 8.
  DWORD Convert(const char* in, std::size_t count, std::string& out) {
    out.clear();
    char* src = const_cast<char*>(in);
    std::size_t left = count;
    char chunk[1024];
    while (left > 0) {
      char* dst = chunk;
      std::size_t room = sizeof chunk;
      const std::size_t r = ::iconv(m_cd, &src, &left, &dst, &room);
      out.append(chunk, static_cast<std::size_t>(dst - chunk));
      if (r != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      return errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_NO_UNICODE_TRANSLATION;
    }
    // Flush a stateful encoding's shift sequence.
    char* dst = chunk;
    std::size_t room = sizeof chunk;
    if (::iconv(m_cd, nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1))
      return ERROR_NO_UNICODE_TRANSLATION;
    out.append(chunk, static_cast<std::size_t>(dst - chunk));
    return 0;
  }

private:
  iconv_t m_cd;
};

}  // namespace

locale_t UserLocale() {
  static const locale_t locale = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK | LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr))
      l = ::newlocale(LC_CTYPE_MASK | LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    return l;
  }();
  return locale;
}

std::string LocaleCharset() {
  const char* name = ::nl_langinfo_l(CODESET, UserLocale());
  if (name == nullptr || *name == '\0' || std::strcmp(name, "ANSI_X3.4-1968") == 0) return "UTF-8";
  return name;
}

DWORD LocaleToUtf16(const char* bytes, std::size_t count, std::u16string& out) {
  try {
    out.clear();
    const std::string charset = LocaleCharset();
    if (IsUtf8(charset)) {
      return FromUtf8Strict(std::string_view(bytes, count), out) ? 0 : ERROR_NO_UNICODE_TRANSLATION;
    }
    CIconv iconv("UTF-8", charset.c_str());
    if (!iconv.IsOpen()) return ERROR_NO_UNICODE_TRANSLATION;
    std::string utf8;
    if (const DWORD error = iconv.Convert(bytes, count, utf8)) return error;
    return FromUtf8Strict(utf8, out) ? 0 : ERROR_NO_UNICODE_TRANSLATION;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD Utf16ToLocale(const char16_t* units, std::size_t count, std::string& out) {
  try {
    out.clear();
    std::string utf8;
    if (!ToUtf8Strict(std::u16string_view(units, count), utf8)) return ERROR_NO_UNICODE_TRANSLATION;
    const std::string charset = LocaleCharset();
    if (IsUtf8(charset)) {
      out = std::move(utf8);
      return 0;
    }
    CIconv iconv(charset.c_str(), "UTF-8");
    if (!iconv.IsOpen()) return ERROR_NO_UNICODE_TRANSLATION;
    return iconv.Convert(utf8.data(), utf8.size(), out);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace vor::support
