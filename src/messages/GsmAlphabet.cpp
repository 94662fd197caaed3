#include "src/messages/GsmAlphabet.h"

#include <array>

namespace {

// Default alphabet by code. The entry for the escape (0x1B) is what a lone escape shows.
constexpr std::array<char16_t, 128> kDefaultTable = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',  // 0x00
    u'\u00F2', u'\u00E7', u'\n',  u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5',  // 0x08
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',  // 0x10
    u'\u03A3', u'\u0398', u'\u039E', u'\u00A0', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',  // 0x18
    u' ',    u'!',    u'"',    u'#',    u'\u00A4', u'%',    u'&',    u'\'',   // 0x20
    u'(',    u')',    u'*',    u'+',    u',',    u'-',    u'.',    u'/',    // 0x28
    u'0',    u'1',    u'2',    u'3',    u'4',    u'5',    u'6',    u'7',    // 0x30
    u'8',    u'9',    u':',    u';',    u'<',    u'=',    u'>',    u'?',    // 0x38
    u'\u00A1', u'A',  u'B',    u'C',    u'D',    u'E',    u'F',    u'G',    // 0x40
    u'H',    u'I',    u'J',    u'K',    u'L',    u'M',    u'N',    u'O',    // 0x48
    u'P',    u'Q',    u'R',    u'S',    u'T',    u'U',    u'V',    u'W',    // 0x50
    u'X',    u'Y',    u'Z',    u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',  // 0x58
    u'\u00BF', u'a',  u'b',    u'c',    u'd',    u'e',    u'f',    u'g',    // 0x60
    u'h',    u'i',    u'j',    u'k',    u'l',    u'm',    u'n',    u'o',    // 0x68
    u'p',    u'q',    u'r',    u's',    u't',    u'u',    u'v',    u'w',    // 0x70
    u'x',    u'y',    u'z',    u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',  // 0x78
};

struct ExtensionEntry {
  BYTE code;
  char16_t unit;
};

constexpr std::array<ExtensionEntry, 10> kExtensionTable = {{
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'}, {0x3C, u'['},
    {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
}};

// Encoded form of a unit: the code in bits 0-6, kExtended when the escape precedes it, or
// kNone. Units up to U+03FF are looked up in one table, which covers Latin-1 and the Greek
// capitals of the default table; the euro sign is the only GSM character above it.
constexpr BYTE kNone = 0xFF;
constexpr BYTE kExtended = 0x80;
constexpr char16_t kTableEnd = gsm_detail::kCostTableEnd;
constexpr char16_t kEuro = u'\u20AC';
constexpr BYTE kEuroCode = 0x65;

constexpr std::array<BYTE, kTableEnd> BuildLookup() {
  std::array<BYTE, kTableEnd> lookup{};
  for (BYTE& entry : lookup) {
    entry = kNone;
  }
  for (std::size_t code = 0; code < kDefaultTable.size(); ++code) {
    if (code == kGsmEscape) {
      continue;  // U+00A0 is only a display form of the escape; see the header
    }
    lookup[kDefaultTable[code]] = static_cast<BYTE>(code);
  }
  for (const ExtensionEntry& entry : kExtensionTable) {
    if (entry.unit < kTableEnd) {
      lookup[entry.unit] = static_cast<BYTE>(entry.code | kExtended);
    }
  }
  return lookup;
}

constexpr std::array<BYTE, kTableEnd> kLookup = BuildLookup();

constexpr std::array<BYTE, kTableEnd> BuildCosts() {
  std::array<BYTE, kTableEnd> costs{};
  for (std::size_t unit = 0; unit < kTableEnd; ++unit) {
    const BYTE encoded = kLookup[unit];
    costs[unit] = encoded == kNone ? 0 : ((encoded & kExtended) != 0 ? 2 : 1);
  }
  return costs;
}

BYTE Lookup(char16_t unit) {
  if (unit < kTableEnd) {
    return kLookup[unit];
  }
  return unit == kEuro ? static_cast<BYTE>(kEuroCode | kExtended) : kNone;
}

// The extension character of `code`, or 0 when the extension table has none.
char16_t ExtensionCharacter(BYTE code) {
  for (const ExtensionEntry& entry : kExtensionTable) {
    if (entry.code == code) {
      return entry.unit;
    }
  }
  return 0;
}

}  // namespace

const std::array<BYTE, gsm_detail::kCostTableEnd> gsm_detail::kSeptetCost = BuildCosts();

bool EncodeGsmSeptets(std::u16string_view text, std::vector<BYTE>& septets) {
  for (char16_t unit : text) {
    const BYTE encoded = Lookup(unit);
    if (encoded == kNone) {
      return false;
    }
    if ((encoded & kExtended) != 0) {
      septets.push_back(kGsmEscape);
    }
    septets.push_back(static_cast<BYTE>(encoded & 0x7F));
  }
  return true;
}

std::u16string DecodeGsmSeptets(std::span<const BYTE> septets) {
  std::u16string text;
  text.reserve(septets.size());
  for (std::size_t i = 0; i < septets.size(); ++i) {
    const BYTE code = septets[i] & 0x7F;
    if (code != kGsmEscape) {
      text.push_back(kDefaultTable[code]);
      continue;
    }
    if (i + 1 == septets.size()) {
      text.push_back(kDefaultTable[kGsmEscape]);
      break;
    }
    const BYTE next = septets[++i] & 0x7F;
    if (next == kGsmEscape) {
      text.push_back(u' ');
      continue;
    }
    const char16_t extension = ExtensionCharacter(next);
    text.push_back(extension != 0 ? extension : kDefaultTable[next]);
  }
  return text;
}
