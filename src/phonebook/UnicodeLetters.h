// What kind of character a Unicode code point is, as far as texts checked by the phonebook
// care: letters of any script, the marks written on letters (accents, vowel signs, points)
// and decimal digits of any script. The tables are generated (scripts/unicode-letters.py).
#pragma once

// General categories Lu, Ll, Lt, Lm and Lo.
[[nodiscard]] bool IsUnicodeLetter(char32_t code);
// General categories Mn, Mc and Me.
[[nodiscard]] bool IsUnicodeMark(char32_t code);
// General category Nd.
[[nodiscard]] bool IsUnicodeDigit(char32_t code);
