/*
 * Builds progress texts by scanning the format once from left to right, taking one value for each
 * numeric conversion.
 */
#include "src/contacts/CountFormat.h"

#include <cstdint>

namespace newapi {
namespace {

// Digits come out lowest first and are appended in reverse; the do loop makes 0 print as "0". A
// 64-bit magnitude has at most 20 digits, so 24 places are enough.
void AppendNumber(std::u16string& out, unsigned long long magnitude, bool negative) {
  char16_t digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) {
    out += u'-';
  }
  while (count != 0) {
    out += digits[--count];
  }
}

}  // namespace

std::u16string FormatCounts(std::u16string_view format, std::initializer_list<long long> values) {
  std::u16string out;
  out.reserve(format.size() + 16);
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c != u'%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const char16_t conversion = format[i + 1];
    if (conversion == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    if (conversion != u'd' && conversion != u'i' && conversion != u'u') {
      // Only the '%' is written here; the next character gets its own turn, so "%5d" stays "%5d"
      // and takes no value.
      out += c;
      continue;
    }
    const long long value = next != values.end() ? *next++ : 0;
    if (conversion == u'u') {
      // Keeps the low 32 bits: -1 shows as 4294967295.
      AppendNumber(out, static_cast<std::uint32_t>(value), false);
    } else {
      const bool negative = value < 0;
      // Negating as unsigned also works for the lowest long long, whose positive value does not
      // fit the signed type.
      const unsigned long long magnitude =
          negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
      AppendNumber(out, magnitude, negative);
    }
    ++i;
  }
  return out;
}

std::u16string EscapePercent(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    out += c;
    if (c == u'%') {
      out += u'%';
    }
  }
  return out;
}

}  // namespace newapi
