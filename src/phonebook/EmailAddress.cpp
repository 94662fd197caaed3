/*
 * Judges a text as an e-mail address in three stages: it finds the single "@", checks the text one
 * code point at a time, and then looks at the dots in the domain. The dot rules do not apply
 * before the "@", and a domain without dots passes.
 */
#include "src/phonebook/EmailAddress.h"

#include "src/phonebook/UnicodeLetters.h"

namespace {

// Lies above 0x10FFFF, the last code point, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point at `at`, moving `at` past it; kInvalid for half a surrogate pair.
char32_t NextCodePoint(std::u16string_view text, std::size_t& at) {
  const char16_t unit = text[at++];
  if (unit < 0xD800 || unit > 0xDFFF) {
    return unit;
  }
  // The end test must come before text[at] is read. A low half without a high one is caught by the
  // first condition.
  if (unit > 0xDBFF || at == text.size() || text[at] < 0xDC00 || text[at] > 0xDFFF) {
    return kInvalid;
  }
  const char16_t low = text[at++];
  // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
}

bool IsLetterOrDigit(char32_t code) {
  return (code >= U'0' && code <= U'9') || IsUnicodeLetter(code) || IsUnicodeDigit(code);
}

bool IsPunctuationAllowed(char32_t code) { return code == U'-' || code == U'.' || code == U'_' || code == U'@'; }

}  // namespace

bool IsValidEmailAddress(std::u16string_view text) {
  const std::size_t at = text.find(u'@');
  if (at == std::u16string_view::npos || at == 0 || text.find(u'@', at + 1) != std::u16string_view::npos) {
    return false;
  }
  // False at the start and after punctuation. A mark leaves it as it is, so several marks can
  // follow one letter.
  bool markMayFollow = false;
  for (std::size_t next = 0; next < text.size();) {
    const char32_t code = NextCodePoint(text, next);
    if (code == kInvalid) {
      return false;
    }
    if (IsLetterOrDigit(code)) {
      markMayFollow = true;
    } else if (IsUnicodeMark(code)) {
      if (!markMayFollow) {
        return false;
      }
    } else if (IsPunctuationAllowed(code)) {
      markMayFollow = false;
    } else {
      return false;
    }
  }
  const std::u16string_view domain = text.substr(at + 1);
  if (domain.empty() || domain.front() == u'.' || domain.back() == u'.') {
    return false;
  }
  return domain.find(u"..") == std::u16string_view::npos;
}
