// The number an SMS goes to, taken from what the user or the host typed as a number entry.
#pragma once

#include <string>
#include <string_view>

// Entries often read "Name (number)": when the entry holds an opening parenthesis, only the
// text after the last one, up to the next closing parenthesis (or the end when none follows),
// is the number; otherwise the whole entry is. Of that, only the dialable characters stay:
// the digits 0-9 and + * # p w (P and W are turned into p and w). Everything else (spaces,
// hyphens, dots, letters) is dropped, so "Anna (+49 30-1234)" gives "+49301234".
// May throw std::bad_alloc.
[[nodiscard]] std::u16string SmsNumberFromEntry(std::u16string_view entry);
