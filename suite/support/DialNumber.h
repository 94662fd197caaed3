// The phone number in a text as people write it: "+420 777 123 456", "Jana (+421 900 556 877)",
// "+49 (0) 171 555-12", "(02) 9876 5432". Every part of the suite that dials, texts or looks a
// caller up takes the number from the text the same way, so the number called is the number
// the user sees.
#pragma once

#include <string>
#include <string_view>

namespace vor::text {

// The last number in the text, as dial characters only ("0-9 + * # p P w W", pause letters
// kept as written). A number is a run of dial characters that may hold the visual separators
// space, "-", ".", "/" and bracketed groups ("(02) 9876"); brackets around the whole number
// and everything before a "+" are not part of it, a "(0)" right after an international prefix
// ("+49 (0) 171") is dropped with its digit, and a pause letter inside a word ("work") is a
// letter. Empty when the text holds no digit, "*" or "#".
std::u16string CleanDialNumber(std::u16string_view text);

}  // namespace vor::text
