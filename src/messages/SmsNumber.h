// The number an SMS goes to, taken from what the user or the host typed as a number entry.
#pragma once

#include <string>
#include <string_view>

// Entries often read "Name (number)" or carry the number with separators: the number is the
// last one in the entry, written without its separators (as the dial dialog dials it), with P
// and W turned into p and w. "Anna (+49 30-1234)" gives "+49301234"; an entry without a digit,
// "*" or "#" gives an empty number.
// May throw std::bad_alloc.
[[nodiscard]] std::u16string SmsNumberFromEntry(std::u16string_view entry);
