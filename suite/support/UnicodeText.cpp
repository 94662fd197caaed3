/*
 * Appends text in one Unicode encoding to a string in another, leaving the conversion and the
 * replacement of malformed input to TextConv.
 */
#include "suite/support/UnicodeText.h"

#include <string_view>

#include "platform/win/TextConv.h"

namespace vor::text {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  std::u16string units;
  if (cp < 0x10000) {
    units.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 less 0x10000 is 0xF600: the upper bits give 0xD83D, the lower ten 0xDE00.
    units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
  out += ToUtf8(units);
}

void AppendUtf16AsUtf8(std::string& out, const char16_t* units, std::size_t count) {
  out += ToUtf8(std::u16string_view(units, count));
}

// The round trip through UTF-16 is what replaces malformed sequences.
void AppendValidUtf8(std::string& out, const char* bytes, std::size_t count) {
  out += ToUtf8(FromUtf8(std::string_view(bytes, count)));
}

void AppendUtf8AsUtf16(std::u16string& out, const char* bytes, std::size_t count) {
  out += FromUtf8(std::string_view(bytes, count));
}

// The limit is tested before the unit is read, so unterminated text is fine.
std::size_t BoundedLength(const char16_t* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

std::size_t BoundedLength(const char* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

}  // namespace vor::text
