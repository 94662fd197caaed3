// Cutting a message text into the UTF-16 ranges that go out as one SMS each.
#pragma once

#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

// One part of a text: `length` UTF-16 units from `offset`.
struct SmsTextPart {
  DWORD offset = 0;
  DWORD length = 0;

  friend bool operator==(const SmsTextPart&, const SmsTextPart&) = default;
};

[[nodiscard]] constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
[[nodiscard]] constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// True when a cut before text[at] would separate a surrogate pair.
[[nodiscard]] constexpr bool SplitsSurrogatePair(std::u16string_view text, std::size_t at) {
  return at > 0 && at < text.size() && IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]);
}

// Cuts `text` into parts of at most `messageLength` units, in order, for sending without a
// concatenation header (the length the device reports). A cut that would separate a
// surrogate pair moves back one unit, so every character arrives whole. An empty text gives
// no parts.
// Returns 0, or 87 with `parts` empty when `messageLength` is 0 or when a part of one unit
// would have to hold a surrogate pair (neither can make progress); 8 when memory runs out.
[[nodiscard]] DWORD SplitSmsTextByLength(std::u16string_view text, DWORD messageLength,
                                         std::vector<SmsTextPart>& parts);
