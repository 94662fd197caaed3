// UTF-8 / UTF-16 conversions of platform/win and the code-page functions over them, from
// any bytes: read once as UTF-8 text and once as little-endian UTF-16 units. The first byte
// picks the flags and the length form of the code-page calls.
//
// What must hold: well-formed text converts both ways exactly, and the strict forms agree
// with a plain reference check of well-formedness; the lenient forms always give well-formed
// text, replacing only what is bad; a code-page size query gives exactly the length the
// conversion then writes, a buffer one short fails with ERROR_INSUFFICIENT_BUFFER, and bad
// input fails the same way in the query and in the conversion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/win/CodePage.h"
#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"

namespace {

// Well-formed UTF-8 by the definition: the shortest form of a code point that is not a
// surrogate and not above U+10FFFF.
bool ReferenceUtf8(const std::string& bytes, std::u16string* units) {
  units->clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) {
      return false;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    const char32_t shortest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    if (cp >= 0x10000) {
      units->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units->push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return true;
}

// The units with every unpaired surrogate replaced by U+FFFD.
std::u16string ReferenceRepaired(const std::u16string& units, bool* hadLone) {
  std::u16string out;
  *hadLone = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out.push_back(u);
      out.push_back(units[++i]);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(0xFFFD);
      *hadLone = true;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

bool IsWellFormedUtf8(const std::string& bytes) {
  std::u16string ignored;
  return ReferenceUtf8(bytes, &ignored);
}

bool IsWellFormedUtf16(const std::u16string& units) {
  bool lone = false;
  (void)ReferenceRepaired(units, &lone);
  return !lone;
}

void CheckUtf8Side(const std::string& bytes) {
  std::u16string expected;
  const bool valid = ReferenceUtf8(bytes, &expected);
  std::u16string strict;
  FUZZ_CHECK(FromUtf8Strict(bytes, strict) == valid);
  const std::u16string lenient = FromUtf8(bytes);
  FUZZ_CHECK(IsWellFormedUtf16(lenient));
  if (valid) {
    FUZZ_CHECK(strict == expected && lenient == expected);
    FUZZ_CHECK(ToUtf8(lenient) == bytes);
    std::string back;
    FUZZ_CHECK(ToUtf8Strict(strict, back) && back == bytes);
  } else {
    FUZZ_CHECK(lenient.find(u'\xFFFD') != std::u16string::npos);
  }
  // At most one replacement per byte, and a second pass changes nothing.
  FUZZ_CHECK(lenient.size() <= bytes.size());
  FUZZ_CHECK(FromUtf8(ToUtf8(lenient)) == lenient);
}

void CheckUtf16Side(const std::u16string& units) {
  bool lone = false;
  const std::u16string repaired = ReferenceRepaired(units, &lone);
  std::string strict;
  FUZZ_CHECK(ToUtf8Strict(units, strict) == !lone);
  const std::string lenient = ToUtf8(units);
  FUZZ_CHECK(IsWellFormedUtf8(lenient));
  FUZZ_CHECK(FromUtf8(lenient) == repaired);
  if (!lone) {
    FUZZ_CHECK(strict == lenient);
    std::u16string back;
    FUZZ_CHECK(FromUtf8Strict(strict, back) && back == units);
  }
  std::u16string terminated = units;
  terminated.push_back(0);
  const std::size_t zero = terminated.find(u'\0');
  FUZZ_CHECK(WStrLen(terminated.c_str()) == zero);
  FUZZ_CHECK(WStr(terminated.c_str()) == terminated.substr(0, zero));
  FUZZ_CHECK(WStrLen(nullptr) == 0 && WStr(nullptr).empty());
}

struct SFlags {
  DWORD toWide;
  DWORD toBytes;
  bool valid;
};

constexpr SFlags kFlagChoices[] = {
    {0, 0, true},
    {MB_PRECOMPOSED, WC_COMPOSITECHECK, true},
    {MB_ERR_INVALID_CHARS, WC_ERR_INVALID_CHARS, true},
    {MB_USEGLYPHCHARS, WC_SEPCHARS | WC_NO_BEST_FIT_CHARS, true},
    {MB_PRECOMPOSED | MB_COMPOSITE, 0x1000, false},
    {0x100, 0x1, false},
};

// A size query and the conversion into a buffer of that size and into one a unit short.
template <class Unit, class Convert>
void CheckSizes(Convert convert, bool flagsValid, bool inputValid, const std::basic_string<Unit>& expected) {
  SetLastError(0);
  const int needed = convert(nullptr, 0);
  if (!flagsValid) {
    FUZZ_CHECK(needed == 0 && GetLastError() == ERROR_INVALID_FLAGS);
    return;
  }
  if (!inputValid) {
    FUZZ_CHECK(needed == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
    std::vector<Unit> buffer(expected.size() + 8);
    SetLastError(0);
    FUZZ_CHECK(convert(buffer.data(), static_cast<int>(buffer.size())) == 0);
    FUZZ_CHECK(GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
    return;
  }
  FUZZ_CHECK(needed == static_cast<int>(expected.size()));
  std::vector<Unit> buffer(needed + 1, static_cast<Unit>(0x5A));
  FUZZ_CHECK(convert(buffer.data(), needed) == needed);
  FUZZ_CHECK(std::basic_string<Unit>(buffer.data(), needed) == expected);
  FUZZ_CHECK(buffer[needed] == static_cast<Unit>(0x5A));
  if (needed > 1) {  // a buffer of 0 would be a size query
    SetLastError(0);
    FUZZ_CHECK(convert(buffer.data(), needed - 1) == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  }
}

void CheckCodePageUtf8(const std::string& bytes, const std::u16string& units, BYTE choice) {
  const SFlags& flags = kFlagChoices[choice % (sizeof kFlagChoices / sizeof kFlagChoices[0])];
  // -1: up to and including the first 0, which the result counts.
  const bool terminated = (choice & 0x80) != 0;

  std::string text = terminated ? bytes.substr(0, bytes.find('\0')) : bytes;
  if (!text.empty() || terminated) {
    std::u16string expected;
    const bool valid = ReferenceUtf8(text, &expected);
    if (terminated) {
      expected.push_back(0);
    }
    const std::string storage = text + '\0';
    const int length = terminated ? -1 : static_cast<int>(text.size());
    CheckSizes<char16_t>(
        [&](char16_t* out, int outLength) {
          return MultiByteToWideChar(CP_UTF8, flags.toWide, storage.data(), length, reinterpret_cast<LPWSTR>(out),
                                     outLength);
        },
        flags.valid, valid, expected);
  } else {
    SetLastError(0);
    FUZZ_CHECK(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), 0, nullptr, 0) == 0);
    FUZZ_CHECK(GetLastError() == ERROR_INVALID_PARAMETER);
  }

  std::u16string wide = terminated ? units.substr(0, units.find(u'\0')) : units;
  if (!wide.empty() || terminated) {
    bool lone = false;
    (void)ReferenceRepaired(wide, &lone);
    std::string expected = lone ? std::string() : ToUtf8(wide);
    if (terminated) {
      expected.push_back('\0');
    }
    const std::u16string storage = wide + u'\0';
    const int length = terminated ? -1 : static_cast<int>(wide.size());
    CheckSizes<char>(
        [&](char* out, int outLength) {
          return WideCharToMultiByte(CP_UTF8, flags.toBytes, reinterpret_cast<LPCWSTR>(storage.data()), length, out,
                                     outLength, nullptr, nullptr);
        },
        flags.valid, !lone, expected);
    if (flags.valid) {
      // UTF-8 lacks no character: a replacement cannot be asked for.
      BOOL used = TRUE;
      SetLastError(0);
      FUZZ_CHECK(WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(storage.data()), length, nullptr, 0, "?",
                                     &used) == 0);
      FUZZ_CHECK(GetLastError() == ERROR_INVALID_PARAMETER);
    }
  }
}

// A single-byte code page through iconv: bytes it defines come back as they went, a
// character it lacks becomes the replacement only when one is given.
void CheckCodePage1252(const std::string& bytes, const std::u16string& units) {
  if (!bytes.empty()) {
    const int needed = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (needed == 0) {
      FUZZ_CHECK(GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
    } else {
      FUZZ_CHECK(needed == static_cast<int>(bytes.size()));
      std::u16string wide(static_cast<std::size_t>(needed), u'\0');
      FUZZ_CHECK(MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()),
                                     reinterpret_cast<LPWSTR>(wide.data()), needed) == needed);
      std::string back(bytes.size(), '\0');
      BOOL used = TRUE;
      FUZZ_CHECK(WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(wide.data()), needed, back.data(),
                                     static_cast<int>(back.size()), nullptr, &used) == needed);
      FUZZ_CHECK(back == bytes && used == FALSE);
    }
  }
  if (!units.empty()) {
    const auto* wide = reinterpret_cast<LPCWSTR>(units.data());
    const int count = static_cast<int>(units.size());
    BOOL used = FALSE;
    const int needed = WideCharToMultiByte(1252, 0, wide, count, nullptr, 0, "?", &used);
    if (!IsWellFormedUtf16(units)) {
      FUZZ_CHECK(needed == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
      return;
    }
    FUZZ_CHECK(needed > 0);
    std::string converted(static_cast<std::size_t>(needed), '\0');
    BOOL usedAgain = FALSE;
    FUZZ_CHECK(WideCharToMultiByte(1252, 0, wide, count, converted.data(), needed, "?", &usedAgain) == needed);
    FUZZ_CHECK(used == usedAgain);
    // Without a replacement, exactly the texts that needed none convert.
    const int strict = WideCharToMultiByte(1252, 0, wide, count, nullptr, 0, nullptr, nullptr);
    FUZZ_CHECK((strict != 0) == (used == FALSE));
    if (used == FALSE) {
      FUZZ_CHECK(strict == needed);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const BYTE choice = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  CheckUtf8Side(bytes);
  CheckUtf16Side(units);
  CheckCodePageUtf8(bytes, units, choice);
  CheckCodePage1252(bytes, units);
  return 0;
}
