/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. Each converter loops over a
 * decoder, which advances a shared position, and an appender, which writes the code point. The
 * lenient pair writes U+FFFD for what the decoder refuses; the strict pair stops with false at the
 * first refusal. A decoder consumes at least one unit per call, so the loops end on any input.
 * Nothing is remembered between calls, so a character split over two calls is malformed in both.
 */
#include "platform/win/TextConv.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Expects a code point up to U+10FFFF that is no surrogate; the decoders here deliver only such
// values and nothing is checked again. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  // The remaining 20 bits are split into two halves of 10. U+1F600 leaves 0xF600, which gives
  // 0xD83D and 0xDE00.
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Decodes the code point at `pos`; returns false for a lone surrogate (one unit consumed).
bool NextUtf16(std::u16string_view text, std::size_t& pos, char32_t& cp) {
  // The caller must make sure that `pos` is inside the text.
  const char32_t unit = text[pos++];
  if (IsHighSurrogate(unit)) {
    if (pos < text.size() && IsLowSurrogate(text[pos])) {
      cp = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[pos]) - 0xDC00);
      ++pos;
      return true;
    }
    // The unit after the high surrogate is not consumed, so it is decoded on its own: D83D 0041
    // gives one U+FFFD and then 'A'.
    return false;
  }
  if (IsLowSurrogate(unit)) return false;
  cp = unit;
  return true;
}

// Decodes one sequence at `pos` following the well-formed byte table of Unicode (no
// overlongs, no surrogates, nothing above U+10FFFF). On a bad sequence only its maximal valid
// prefix is consumed (at least one byte), so a following good character survives.
bool NextUtf8(std::string_view text, std::size_t& pos, char32_t& cp) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
  // every range test below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) {
    cp = lead;
    return true;
  }
  int trailing = 0;
  // Range allowed for the next trailing byte. Some leads narrow it for the first trailing byte
  // only: E0 and F0 raise the lower end to shut out overlong forms, ED lowers the upper end to
  // shut out surrogates, and F4 lowers it to stay within U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Reached for 80 to C1 (stray trailing bytes and overlong leads) and for F5 to FF.
    return false;
  }
  for (int i = 0; i < trailing; ++i) {
    if (pos >= text.size()) return false;
    const unsigned char next = byte(pos);
    // `pos` still points at the offending byte, so E2 82 41 yields one U+FFFD and then 'A'.
    if (next < low || next > high) return false;
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (next & 0x3F);
    ++pos;
  }
  return true;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    AppendUtf8(out, NextUtf16(text, pos, cp) ? cp : kReplacement);
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes, four bytes giving two
  // units at most.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    AppendUtf16(out, NextUtf8(text, pos, cp) ? cp : kReplacement);
  }
  return out;
}

// `out` is emptied before `text` is read, so `text` must not be a view into `out`. After a failure
// `out` holds what was converted before the bad unit.
bool ToUtf8Strict(std::u16string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    if (!NextUtf16(text, pos, cp)) return false;
    AppendUtf8(out, cp);
  }
  return true;
}

bool FromUtf8Strict(std::string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    if (!NextUtf8(text, pos, cp)) return false;
    AppendUtf16(out, cp);
  }
  return true;
}

std::size_t WStrLen(const WCHAR* text) {
  if (text == nullptr) return 0;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

std::u16string WStr(const WCHAR* text) {
  if (text == nullptr) return {};
  return std::u16string(text, WStrLen(text));
}
