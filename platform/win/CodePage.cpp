/*
 * Converts text between UTF-16 and a code page, with the project's own strict converters for UTF-8
 * and iconv for the rest. Both public conversions check their arguments, turn the code page into a
 * character set name with CharsetOf, convert the whole input into a string, and let Deliver apply
 * the Windows rules for sizes and buffers. The character set behind CP_ACP is shared by the
 * process: an override if one is set, otherwise the locale's, both reached under one mutex.
 */
#include "platform/win/CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"

namespace {

// Allocated once and not deleted, so the mutex can still be locked while static objects are being
// destroyed at exit.
std::mutex& CharsetMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

// Read and written with CharsetMutex held. An empty string means that no override is set.
std::string& CharsetOverride() {
  static auto* name = new std::string();
  return *name;
}

// Drops '-' and '_' and raises a to z before comparing, so "utf-8", "UTF_8" and "utf8" all match.
// It does not depend on the process's locale, as toupper would.
bool IsUtf8Name(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c != '-' && c != '_') folded.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  return folded == "UTF8";
}

// An empty name counts too: LocaleCharset is left with one when no variable names a character set.
bool IsAsciiName(std::string_view name) {
  return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name.empty();
}

// The character set of the environment's locale, found without setlocale so the process's
// own locale (which Qt or a test may have set) is left alone.
std::string LocaleCharset() {
  std::string charset;
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
  } else {
    // The named locale is not installed: its name still says the character set.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      // An empty variable counts as unset. The first one with a value decides, even when it has no
      // character set part.
      if (value == nullptr || *value == 0) continue;
      const std::string_view name(value);
      const auto dot = name.find('.');
      // In "de_DE.ISO-8859-15@euro" the dot is at 5 and the '@' at 17, which leaves 17 - 5 - 1 =
      // 11 characters, "ISO-8859-15". Without an '@' the length comes out huge and substr cuts it
      // at the end of the name.
      if (dot != std::string_view::npos) charset = std::string(name.substr(dot + 1, name.find('@', dot) - dot - 1));
      break;
    }
  }
  return IsAsciiName(charset) ? "UTF-8" : charset;
}

std::optional<std::string> CharsetOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
      return AnsiCharset();
    case CP_UTF8:
      return std::string("UTF-8");
    default:
      if (codePage == 2 || codePage > 65535) return std::nullopt;  // CP_MACCP and nonsense
      // Just a name, such as "CP1250"; whether iconv knows it shows when Iconv opens the
      // converter, which then gives ERROR_INVALID_PARAMETER.
      return "CP" + std::to_string(codePage);
  }
}

// Owns one iconv descriptor. Copying is deleted because two owners would close the same descriptor
// twice.
class CIconv {
public:
  CIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~CIconv() {
    if (Valid()) iconv_close(m_cd);
  }
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;
  // iconv_open reports failure with the value -1, not with null.
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

private:
  iconv_t m_cd;
};

// Converts all of `input`. On an input sequence the target lacks, `onUnmappable` gets the
// remaining input and returns how many bytes to skip after appending its replacement to the
// output, or 0 to fail. Returns 0 or a Windows error.
template <class OnUnmappable>
DWORD Iconv(const std::string& to, const std::string& from, std::string_view input, std::string& output,
            OnUnmappable onUnmappable) {
  CIconv cd(to.c_str(), from.c_str());
  if (!cd.Valid()) return ERROR_INVALID_PARAMETER;
  output.clear();
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char chunk[256];
  // Each round fills at most one chunk. 200 ASCII characters to UTF-16LE need 400 bytes: the first
  // round writes 256 and stops with E2BIG, the second writes the other 144.
  while (inLeft > 0) {
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t done = iconv(cd.Get(), &in, &inLeft, &out, &outLeft);
    // Append before looking at the error: iconv may have converted a good part of the input before
    // it stopped.
    output.append(chunk, sizeof chunk - outLeft);
    if (done != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ) return ERROR_NO_UNICODE_TRANSLATION;  // EINVAL: truncated sequence
    const std::size_t skip = onUnmappable(std::string_view(in, inLeft), output);
    // A skip beyond the remaining input would make the unsigned inLeft wrap around.
    if (skip == 0 || skip > inLeft) return ERROR_NO_UNICODE_TRANSLATION;
    in += skip;
    inLeft -= skip;
  }
  char* out = chunk;
  std::size_t outLeft = sizeof chunk;
  iconv(cd.Get(), nullptr, nullptr, &out, &outLeft);  // the final shift sequence, if any
  output.append(chunk, sizeof chunk - outLeft);
  return 0;
}

// Length 0 returns the needed count before the destination is touched, so it may be null then. A
// buffer that is too small gets nothing written, not a cut-off text.
template <class Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* destination, int destinationLength) {
  if (converted.size() > static_cast<std::size_t>(0x7FFFFFFF)) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  const int needed = static_cast<int>(converted.size());
  if (destinationLength == 0) return needed;
  if (needed > destinationLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(converted.begin(), converted.end(), destination);
  return needed;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

// The locale is looked up once, on the first call without an override; later changes to the
// environment are not seen. The caller gets a copy, so a later SetAnsiCharset does not affect it.
std::string AnsiCharset() {
  std::lock_guard lock(CharsetMutex());
  if (!CharsetOverride().empty()) return CharsetOverride();
  static const std::string* locale = new std::string(LocaleCharset());
  return *locale;
}

// The name is not checked here; one that iconv does not know makes later CP_ACP conversions fail.
void SetAnsiCharset(const std::string& charset) {
  std::lock_guard lock(CharsetMutex());
  CharsetOverride() = charset;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength) {
  constexpr DWORD kKnown = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if ((flags & ~kKnown) != 0 || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) return Fail(ERROR_INVALID_FLAGS);
  if (multiByte == nullptr || multiByteLength == 0 || multiByteLength < -1 || wideLength < 0 ||
      (wide == nullptr && wideLength != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  try {
    // The + 1 sends the terminating 0 through the conversion like any other character, so the
    // result is terminated and counted with it. An explicit length adds no terminator.
    const std::size_t length =
        multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteLength);
    const std::string_view input(multiByte, length);
    const std::optional<std::string> charset = CharsetOf(codePage);
    if (!charset) return Fail(ERROR_INVALID_PARAMETER);

    std::u16string converted;
    if (IsUtf8Name(*charset)) {
      if (!FromUtf8Strict(input, converted)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
      return Deliver(converted, wide, wideLength);
    }
    std::string bytes;
    // The callback returns 0, so a byte sequence without a mapping ends the conversion. Naming the
    // byte order in "UTF-16LE" keeps iconv from writing a byte order mark.
    const DWORD error = Iconv("UTF-16LE", *charset, input, bytes, [](std::string_view, std::string&) { return 0; });
    if (error != 0) return Fail(error);
    converted.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // Low byte first: 0x41, 0x01 gives 0x0141. Without the unsigned casts a byte from 0x80 up
      // could be sign-extended and spoil the other half.
      converted.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return Deliver(converted, wide, wideLength);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteLength, LPCSTR defaultChar, BOOL* usedDefault) {
  constexpr DWORD kKnown = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS | WC_COMPOSITECHECK |
                           WC_NO_BEST_FIT_CHARS;
  if ((flags & ~kKnown) != 0) return Fail(ERROR_INVALID_FLAGS);
  if (wide == nullptr || wideLength == 0 || wideLength < -1 || multiByteLength < 0 ||
      (multiByte == nullptr && multiByteLength != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  try {
    const std::size_t length = wideLength == -1 ? WStrLen(wide) + 1 : static_cast<std::size_t>(wideLength);
    const std::u16string_view input(wide, length);
    const std::optional<std::string> charset = CharsetOf(codePage);
    if (!charset) return Fail(ERROR_INVALID_PARAMETER);
    // This tests the code page, not the character set: CP_ACP in a UTF-8 locale accepts both
    // arguments, but the default character is then not used.
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr)) return Fail(ERROR_INVALID_PARAMETER);
    if (usedDefault != nullptr) *usedDefault = FALSE;

    // Ill-formed UTF-16 is bad input, not a character the code page lacks: never replaced.
    std::string utf8;
    // Also done for a legacy target, as the check for lone surrogates; replace below relies on a
    // high surrogate being followed by its low one.
    if (!ToUtf8Strict(input, utf8)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (IsUtf8Name(*charset)) return Deliver(utf8, multiByte, multiByteLength);

    std::string bytes;
    bytes.reserve(input.size() * 2);
    for (const char16_t unit : input) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    const auto replace = [&](std::string_view rest, std::string& output) -> std::size_t {
      if (defaultChar == nullptr || rest.size() < 2) return 0;
      output.append(defaultChar);
      if (usedDefault != nullptr) *usedDefault = TRUE;
      const unsigned unit = static_cast<unsigned char>(rest[0]) | (static_cast<unsigned char>(rest[1]) << 8);
      // A surrogate pair is one character: U+1F600 is D83D DE00, so 4 bytes are skipped for a
      // single replacement. Skipping 2 would leave a lone low surrogate as the next input.
      return unit >= 0xD800 && unit <= 0xDBFF ? 4 : 2;
    };
    std::string converted;
    const DWORD error = Iconv(*charset, "UTF-16LE", bytes, converted, replace);
    if (error != 0) return Fail(error);
    return Deliver(converted, multiByte, multiByteLength);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
