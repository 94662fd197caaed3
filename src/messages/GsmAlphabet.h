// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038), as far as the
// send path needs them: what a UTF-16 unit costs in septets, and an unpacked septet codec.
//
// The default table follows the Unicode consortium's mapping (code 0x09 is U+00E7). Code
// 0x1B is the escape to the extension table; the extension table holds form feed, the eight
// characters ^ { } \ [ ~ ] | and the euro sign, each sent as the escape plus its code (two
// septets).
//
// U+00A0 (no-break space) is what a receiver shows for a lone escape, so DecodeGsmSeptets
// gives it for a 0x1B at the end; the encoder does not map U+00A0 back to 0x1B, because an
// escape followed by, say, 'e' would reach the receiver as a euro sign. A text with a
// no-break space is therefore not GSM text and goes as UCS-2.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr BYTE kGsmEscape = 0x1B;

namespace gsm_detail {
// Septet costs of U+0000-U+03FF (Latin-1 and the Greek capitals); the euro sign is the only
// GSM character above. Inline lookup: the split plan asks once per character.
inline constexpr char16_t kCostTableEnd = 0x0400;
extern const std::array<BYTE, kCostTableEnd> kSeptetCost;
}  // namespace gsm_detail

// Septets `unit` costs: 1 in the default table, 2 in the extension table, 0 when neither
// holds it (surrogates included: no character outside the basic plane is GSM).
[[nodiscard]] inline unsigned GsmSeptetCost(char16_t unit) {
  if (unit < gsm_detail::kCostTableEnd) {
    return gsm_detail::kSeptetCost[unit];
  }
  return unit == u'\u20AC' ? 2 : 0;
}

// Appends the unpacked septets (one per byte, 0x00-0x7F) of `text` to `septets`. Returns
// false when a unit has no GSM form; `septets` then holds the septets of the units before it.
// May throw std::bad_alloc.
[[nodiscard]] bool EncodeGsmSeptets(std::u16string_view text, std::vector<BYTE>& septets);

// Decodes unpacked septets; never fails. Bit 7 of each byte is ignored. An escape followed by
// an extension code gives that character; by another escape, a space (both consumed, as the
// code reserved for a further table is shown); by any other code, that code's default
// character; a lone escape at the end, U+00A0. May throw std::bad_alloc.
[[nodiscard]] std::u16string DecodeGsmSeptets(std::span<const BYTE> septets);
