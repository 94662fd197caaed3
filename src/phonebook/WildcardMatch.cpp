#include "src/phonebook/WildcardMatch.h"

#include <array>

namespace {

// U+00C0 to U+024F: the base letter, or 0 to keep the character.
constexpr char kLatin[] =
    "AAAAAA\0CEEEEIIIIDNOOOOO\0OUUUUY\0\0"  // U+00C0
    "aaaaaa\0ceeeeiiiidnooooo\0ouuuuy\0y"  // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"    // U+0100
    "GgGgHhHhIiIiIiIiIi\0\0JjKk\0LlLlLl\0"  // U+0120
    "\0LlNnNnNn\0\0\0OoOoOo\0\0RrRrRrSsSsSs"  // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"    // U+0160
    "bB\0\0\0\0\0Cc\0D\0\0\0\0\0\0FfG\0\0\0IKkl\0\0Nn\0"  // U+0180
    "Oo\0\0Pp\0\0\0\0\0tTtTUu\0VYyZz\0\0\0\0\0\0\0\0\0"  // U+01A0
    "\0\0\0\0\0\0\0\0\0\0\0\0\0AaIiOoUuUuUuUuUu\0Aa"  // U+01C0
    "Aa\0\0\0\0GgKkOoOo\0\0j\0\0\0Gg\0\0NnAa\0\0\0\0"  // U+01E0
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt\0\0Hh"  // U+0200
    "\0d\0\0\0\0AaEeOoOoOoOoYylntj\0\0ACcLTs"  // U+0220
    "z\0\0BU\0EeJjQqRrYy";                  // U+0240
static_assert(sizeof(kLatin) == 0x190 + 1);

// U+1E00 to U+1EFF (Vietnamese and other letters with several marks).
constexpr char kLatinAdditional[] =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFf"              // U+1E00
    "GgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"              // U+1E20
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"              // U+1E40
    "SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"              // U+1E60
    "WwWwWwWwWwXxXxYyZzZzZzhtwy\0\0\0\0\0\0"        // U+1E80
    "AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"              // U+1EA0
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOo"              // U+1EC0
    "OoOoUuUuUuUuUuUuUuYyYyYyYy\0\0\0\0\0\0";       // U+1EE0
static_assert(sizeof(kLatinAdditional) == 0x100 + 1);

constexpr char16_t kDropped = 0;

// The folded form of one code unit; kDropped for a combining mark.
constexpr char16_t FoldUnit(char16_t unit) {
  if (unit < 0x80) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
  }
  char base = 0;
  if (unit >= 0x00C0 && unit <= 0x024F) {
    base = kLatin[unit - 0x00C0];
  } else if (unit >= 0x1E00 && unit <= 0x1EFF) {
    base = kLatinAdditional[unit - 0x1E00];
  } else if (unit >= 0x0300 && unit <= 0x036F) {
    return kDropped;
  } else {
    switch (unit) {
      case 0x00A0:  // no-break space
        return u' ';
      case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
        return u'-';
      case 0x2018: case 0x2019: case 0x201A: case 0x201B:
        return u'\'';
      case 0x201C: case 0x201D: case 0x201E: case 0x201F:
        return u'"';
      default:
        return unit;
    }
  }
  if (base == 0) {
    return unit;
  }
  return base >= 'A' && base <= 'Z' ? static_cast<char16_t>(base + ('a' - 'A')) : static_cast<char16_t>(base);
}

// The units below U+0250 (ASCII and the Latin letters with marks, none of them dropped) by
// table: one load per unit for nearly every name.
constexpr std::size_t kTabled = 0x250;
constexpr std::array<char16_t, kTabled> kFoldTable = [] {
  std::array<char16_t, kTabled> table{};
  for (std::size_t unit = 0; unit < kTabled; ++unit) {
    table[unit] = FoldUnit(static_cast<char16_t>(unit));
  }
  return table;
}();
static_assert(
    [] {
      for (std::size_t unit = 1; unit < kTabled; ++unit) {
        if (kFoldTable[unit] == kDropped) {
          return false;
        }
      }
      return true;
    }(),
    "no unit below the table's end is dropped");

// The index after the character at `at`: a surrogate pair is one character.
std::size_t NextCharacter(std::u16string_view text, std::size_t at) {
  if (at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 &&
      text[at + 1] <= 0xDFFF) {
    return at + 2;
  }
  return at + 1;
}

}  // namespace

std::size_t FoldForMatch(std::u16string_view text, char16_t* out) {
  std::size_t kept = 0;
  for (const char16_t unit : text) {
    if (unit < kTabled) {
      out[kept++] = kFoldTable[unit];
      continue;
    }
    if (const char16_t folded = FoldUnit(unit); folded != kDropped) {
      out[kept++] = folded;
    }
  }
  return kept;
}

void FoldForMatch(std::u16string_view text, std::u16string& out) {
  // Written into a buffer of the full length (folding never lengthens a text), then cut to
  // what was kept: the list folds three names per item on every search.
  out.resize(text.size());
  out.resize(FoldForMatch(text, out.data()));
}

std::u16string FoldForMatch(std::u16string_view text) {
  std::u16string out;
  FoldForMatch(text, out);
  return out;
}

bool WildcardMatchFolded(std::u16string_view pattern, std::u16string_view text) {
  // Greedy with one backtrack point: the last star seen takes one more character whenever the
  // rest fails. Linear for the usual "*word*" and never worse than pattern x text.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t starAt = std::u16string_view::npos;
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starAt = p++;
      starText = t;
      continue;
    }
    if (p < pattern.size() && pattern[p] == u'?') {
      ++p;
      t = NextCharacter(text, t);
      continue;
    }
    if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
      continue;
    }
    if (starAt == std::u16string_view::npos) {
      return false;
    }
    p = starAt + 1;
    starText = NextCharacter(text, starText);
    t = starText;
  }
  while (p < pattern.size() && pattern[p] == u'*') {
    ++p;
  }
  return p == pattern.size();
}

bool WildcardMatch(std::u16string_view pattern, std::u16string_view text) {
  return WildcardMatchFolded(FoldForMatch(pattern), FoldForMatch(text));
}

bool CWildcardPattern::Matches(std::u16string_view text) const {
  FoldForMatch(text, m_text);
  return WildcardMatchFolded(m_pattern, m_text);
}
