// The string utilities that the module re-exports (UTF-8 / UTF-16 and diacritics).
#include <string>

#include "suite/support/Support.h"
#include "platform/win/TextConv.h"

namespace {

// Base letters of U+00C0..U+017F (Latin-1 Supplement letters and Latin Extended-A); '.' keeps
// the character: it is a letter of its own (Æ, ß, Þ, Ð, Œ, Ŋ, ĸ, ſ) or not a letter (×, ÷).
constexpr char kBaseLetters[] =
    "AAAAAA.CEEEEIIII"  // U+00C0
    ".NOOOOO.OUUUUY.."  // U+00D0
    "aaaaaa.ceeeeiiii"  // U+00E0
    ".nooooo.ouuuuy.y"  // U+00F0
    "AaAaAaCcCcCcCcDd"  // U+0100
    "DdEeEeEeEeEeGgGg"  // U+0110
    "GgGgHhHhIiIiIiIi"  // U+0120
    "Ii..JjKk.LlLlLlL"  // U+0130
    "lLlNnNnNnn..OoOo"  // U+0140
    "Oo..RrRrRrSsSsSs"  // U+0150
    "SsTtTtTtUuUuUuUu"  // U+0160
    "UuUuWwYyYZzZzZz.";  // U+0170
static_assert(sizeof kBaseLetters == 0x180 - 0xC0 + 1);

bool IsCombiningMark(char16_t u) { return u >= 0x0300 && u <= 0x036F; }

}  // namespace

std::u16string Utf8ToUCS2(const std::string& text) { return FromUtf8(text); }

std::string UCS2ToUtf8(const std::u16string& text) { return ToUtf8(text); }

std::string BEUCS2ToUtf8(const std::string& bigEndianUcs2) {
  std::u16string units;
  units.reserve(bigEndianUcs2.size() / 2);
  for (std::size_t i = 0; i + 1 < bigEndianUcs2.size(); i += 2) {
    const auto high = static_cast<unsigned char>(bigEndianUcs2[i]);
    const auto low = static_cast<unsigned char>(bigEndianUcs2[i + 1]);
    units.push_back(static_cast<char16_t>((high << 8) | low));
  }
  std::string out = ToUtf8(units);
  // Half a unit at the end is damage, not text: marked rather than dropped silently.
  if (bigEndianUcs2.size() % 2 != 0) out += "\xEF\xBF\xBD";
  return out;
}

std::u16string RemoveDiacritics(const std::u16string& text, bool* changed) {
  std::u16string out;
  out.reserve(text.size());
  bool any = false;
  for (const char16_t u : text) {
    if (IsCombiningMark(u)) {
      // Decomposed text: the accent is a character of its own after its letter.
      any = true;
      continue;
    }
    if (u >= 0xC0 && u < 0x180 && kBaseLetters[u - 0xC0] != '.') {
      out.push_back(static_cast<char16_t>(kBaseLetters[u - 0xC0]));
      any = true;
      continue;
    }
    out.push_back(u);
  }
  if (changed != nullptr) *changed = any;
  return out;
}
