// Whether a text can stand as an e-mail address where one is stored.
#pragma once

#include <string_view>

// Exactly one "@", not at the start; after it no empty piece between dots (no leading dot,
// no two dots in a row) and no dot at the end; only letters, digits, "-", ".", "_" and "@".
// Letters are those of the Latin, Greek and Cyrillic alphabets; an empty domain is refused.
[[nodiscard]] bool IsValidEmailAddress(std::u16string_view text);
