// The support library's text helpers from any bytes: read as UTF-8, as big-endian UCS-2 and
// as little-endian UTF-16 units.
//
// What must hold: every output is well-formed whatever the input; well-formed text passes
// through unchanged; a big-endian text gives the same as its units converted, an odd last
// byte one U+FFFD more; removing diacritics keeps every unit that is not a Latin letter with
// a mark, turns those into plain ASCII letters, drops combining marks, reports a change
// exactly when there is one, and changes nothing the second time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/win/TextConv.h"
#include "suite/support/Support.h"
#include "suite/support/UnicodeText.h"

namespace {

bool WellFormed(const std::string& utf8) {
  std::u16string ignored;
  return FromUtf8Strict(utf8, ignored);
}

bool WellFormed(const std::u16string& units) {
  std::string ignored;
  return ToUtf8Strict(units, ignored);
}

bool IsAsciiLetter(char16_t u) { return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'); }

void CheckUtf8(const std::string& bytes) {
  const std::u16string units = Utf8ToUCS2(bytes);
  FUZZ_CHECK(WellFormed(units));
  if (WellFormed(bytes)) {
    FUZZ_CHECK(UCS2ToUtf8(units) == bytes);
  }
  std::string valid = "kept";
  vor::text::AppendValidUtf8(valid, bytes.data(), bytes.size());
  FUZZ_CHECK(valid.compare(0, 4, "kept") == 0 && WellFormed(valid));
  FUZZ_CHECK(valid.substr(4) == UCS2ToUtf8(units));

  std::u16string appended = u"kept";
  vor::text::AppendUtf8AsUtf16(appended, bytes.data(), bytes.size());
  FUZZ_CHECK(appended.substr(0, 4) == u"kept" && appended.substr(4) == units);
}

void CheckUnits(const std::u16string& units) {
  const std::string utf8 = UCS2ToUtf8(units);
  FUZZ_CHECK(WellFormed(utf8));
  const std::u16string back = Utf8ToUCS2(utf8);
  FUZZ_CHECK(back.size() == units.size());  // a lone surrogate becomes one U+FFFD
  if (WellFormed(units)) {
    FUZZ_CHECK(back == units);
  }
  std::string appended = "x";
  vor::text::AppendUtf16AsUtf8(appended, units.data(), units.size());
  FUZZ_CHECK(appended == "x" + utf8);

  const std::size_t limit = units.size() / 2;
  std::size_t expected = 0;
  while (expected < limit && units[expected] != 0) {
    ++expected;
  }
  FUZZ_CHECK(vor::text::BoundedLength(units.data(), limit) == expected);
}

void CheckBigEndian(const std::string& bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                          static_cast<unsigned char>(bytes[i + 1])));
  }
  const std::string converted = BEUCS2ToUtf8(bytes);
  FUZZ_CHECK(WellFormed(converted));
  FUZZ_CHECK(converted == UCS2ToUtf8(units) + (bytes.size() % 2 != 0 ? "\xEF\xBF\xBD" : ""));
}

void CheckDiacritics(const std::u16string& text) {
  bool changed = !text.empty();
  const std::u16string plain = RemoveDiacritics(text, &changed);
  FUZZ_CHECK(changed == (plain != text));
  FUZZ_CHECK(RemoveDiacritics(text) == plain);
  std::size_t out = 0;
  for (const char16_t u : text) {
    if (u >= 0x0300 && u <= 0x036F) {
      continue;  // a combining mark goes
    }
    FUZZ_CHECK(out < plain.size());
    const char16_t p = plain[out++];
    if (u >= 0xC0 && u < 0x180) {
      FUZZ_CHECK(p == u || IsAsciiLetter(p));
    } else {
      FUZZ_CHECK(p == u);
    }
  }
  FUZZ_CHECK(out == plain.size());
  bool again = true;
  FUZZ_CHECK(RemoveDiacritics(plain, &again) == plain && !again);
}

void CheckCodePoint(char32_t codePoint) {
  std::string utf8 = "a";
  vor::text::AppendUtf8(utf8, codePoint);
  FUZZ_CHECK(utf8[0] == 'a' && WellFormed(utf8));
  const std::u16string units = Utf8ToUCS2(utf8.substr(1));
  const bool representable = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
  const char32_t expected = representable ? codePoint : vor::text::kReplacement;
  if (expected < 0x10000) {
    FUZZ_CHECK(units.size() == 1 && units[0] == expected);
  } else {
    FUZZ_CHECK(units.size() == 2);
    FUZZ_CHECK(0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00) == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  CheckUtf8(bytes);
  CheckUnits(units);
  CheckBigEndian(bytes);
  CheckDiacritics(units);
  if (size >= 4) {
    CheckCodePoint(static_cast<char32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                   (static_cast<char32_t>(data[3]) << 24));
  }
  return 0;
}
