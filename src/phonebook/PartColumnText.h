// Helpers shared by the column texts of the part kinds.
#pragma once

#include <string>

// Every run of control characters (code units below 0x20) becomes a single space.
void FoldControlCharacters(std::u16string& text);
