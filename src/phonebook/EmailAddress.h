// Whether a text can stand as an e-mail address where one is stored.
#pragma once

#include <string_view>

// Exactly one "@", not at the start; after it no empty piece between dots (no leading dot,
// no two dots in a row) and no dot at the end; only letters, digits, "-", ".", "_" and "@".
// Letters and digits are those of any script, a letter with the marks written on it (accents,
// vowel signs) included; a mark must follow a letter, digit or mark. The text must be whole
// UTF-16: half a surrogate pair is refused.
[[nodiscard]] bool IsValidEmailAddress(std::u16string_view text);
