#include "suite/support/UnicodeText.h"

namespace vor::text {
namespace {

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence starting at bytes[i]; advances i past it. Overlong forms,
// surrogates and values above U+10FFFF are malformed: they give U+FFFD and consume one byte,
// so the following bytes are looked at again (as the Unicode "maximal subpart" practice does).
char32_t DecodeUtf8(const char* bytes, std::size_t count, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (count - i < length) {
    ++i;
    return kReplacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if (!IsContinuation(b)) {
      ++i;
      return kReplacement;
    }
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return value;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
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
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf16AsUtf8(std::string& out, const char16_t* units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
      const char32_t low = units[++i];
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      continue;
    }
    AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
  }
}

void AppendValidUtf8(std::string& out, const char* bytes, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    const std::size_t start = i;
    const char32_t cp = DecodeUtf8(bytes, count, i);
    if (cp == kReplacement && i - start == 1) {
      AppendUtf8(out, kReplacement);
      continue;
    }
    out.append(bytes + start, i - start);
  }
}

void AppendUtf8AsUtf16(std::u16string& out, const char* bytes, std::size_t count) {
  std::size_t i = 0;
  while (i < count) AppendUtf16(out, DecodeUtf8(bytes, count, i));
}

bool Utf8ToUtf16Strict(const char* bytes, std::size_t count, std::u16string& out) {
  std::size_t i = 0;
  while (i < count) {
    const std::size_t start = i;
    const char32_t cp = DecodeUtf8(bytes, count, i);
    // A real U+FFFD in the input is three bytes long; a one-byte replacement is an error.
    if (cp == kReplacement && i - start == 1) return false;
    AppendUtf16(out, cp);
  }
  return true;
}

bool Utf16ToUtf8Strict(const char16_t* units, std::size_t count, std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t u = units[i];
    if (IsHighSurrogate(u)) {
      if (i + 1 >= count || !IsLowSurrogate(units[i + 1])) return false;
      const char32_t low = units[++i];
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      continue;
    }
    if (IsLowSurrogate(u)) return false;
    AppendUtf8(out, u);
  }
  return true;
}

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

std::size_t CountCodePoints(const std::string& utf8, std::size_t from) {
  std::size_t n = 0;
  for (std::size_t i = from; i < utf8.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(utf8[i]))) ++n;
  }
  return n;
}

}  // namespace vor::text
