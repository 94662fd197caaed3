#include "suite/support/DialNumber.h"

#include <cstddef>
#include <vector>

namespace vor::text {
namespace {

bool IsPauseLetter(char16_t unit) { return unit == u'p' || unit == u'P' || unit == u'w' || unit == u'W'; }

bool IsKeypadCharacter(char16_t unit) { return (unit >= u'0' && unit <= u'9') || unit == u'*' || unit == u'#'; }

bool IsSeparator(char16_t unit) {
  switch (unit) {
    case u' ':
    case u'\t':
    case u'-':
    case u'.':
    case u'/':
    case u'\u00A0':  // no-break space, as locales group digits
    case u'\u202F':  // narrow no-break space
      return true;
    default:
      return false;
  }
}

// Letters of any script: what is not ASCII and not a separator counts as one, which is all
// a pause letter's neighbours need.
bool IsLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= 0x80 && !IsSeparator(unit));
}

bool IsDialCharacterAt(std::u16string_view text, std::size_t at) {
  const char16_t unit = text[at];
  if (IsKeypadCharacter(unit) || unit == u'+') {
    return true;
  }
  if (!IsPauseLetter(unit)) {
    return false;
  }
  // "12p34" pauses; the "p" of "Help" or the "w" of "work" is a letter.
  const auto wordLetter = [&](std::size_t index) { return IsLetter(text[index]) && !IsPauseLetter(text[index]); };
  return !(at > 0 && wordLetter(at - 1)) && !(at + 1 < text.size() && wordLetter(at + 1));
}

// Writes the dial characters of text[first, last] without separators and brackets, dropping
// a "(0)" group that follows an international prefix.
std::u16string Compact(std::u16string_view text, std::size_t first, std::size_t last) {
  std::u16string number;
  for (std::size_t at = first; at <= last; ++at) {
    const char16_t unit = text[at];
    if (unit == u'(') {
      const bool international = (number.size() > 1 && number[0] == u'+') ||
                                 (number.size() > 2 && number[0] == u'0' && number[1] == u'0');
      std::size_t close = at + 1;
      std::u16string inside;
      while (close <= last && text[close] != u')') {
        if (!IsSeparator(text[close])) inside += text[close];
        ++close;
      }
      if (international && close <= last && inside == u"0") {
        at = close;  // the trunk prefix is not dialled from abroad
      }
      continue;
    }
    if (IsDialCharacterAt(text, at)) {
      number += unit;
    }
  }
  return number;
}

}  // namespace

std::u16string CleanDialNumber(std::u16string_view text) {
  std::size_t end = text.size();  // candidates lie before this
  while (end > 0) {
    // The candidate ends at the last dial character before `end`.
    std::size_t last = end;
    while (last > 0 && !IsDialCharacterAt(text, last - 1)) {
      --last;
    }
    if (last == 0) {
      return {};
    }
    --last;

    // Walk left over dial characters, separators and balanced bracket groups. A "+" opens the
    // number; an opening bracket without its closing one inside the run encloses the number.
    std::size_t first = last;
    std::vector<std::size_t> openGroups;  // closing brackets met, not yet matched
    std::size_t cutAfter = std::u16string_view::npos;
    for (std::size_t at = last; at > 0 && text[first] != u'+';) {
      --at;
      const char16_t unit = text[at];
      if (IsDialCharacterAt(text, at)) {
        first = at;
      } else if (unit == u')') {
        openGroups.push_back(at);
      } else if (unit == u'(' && !openGroups.empty()) {
        openGroups.pop_back();
      } else if (!IsSeparator(unit)) {
        break;
      }
    }
    if (!openGroups.empty()) {
      // A closing bracket that opens nothing inside the run ends whatever stood before it.
      cutAfter = openGroups.front();
      while (first <= cutAfter) {
        ++first;
      }
      while (first < last && !IsDialCharacterAt(text, first)) {
        ++first;
      }
    }
    // A number does not start with a pause.
    while (first < last && (IsPauseLetter(text[first]) || IsSeparator(text[first]))) {
      ++first;
    }
    std::u16string number = Compact(text, first, last);
    for (const char16_t unit : number) {
      if (IsKeypadCharacter(unit)) {
        return number;
      }
    }
    end = first;  // only pause letters or a lone "+": look further left
  }
  return {};
}

}  // namespace vor::text
