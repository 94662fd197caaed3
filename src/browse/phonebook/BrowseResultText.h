// The result texts of the phonebook browse dialog: the caller's buffer holds texts each ended
// by a zero character, the list ended by an empty text; the dialog's result field shows them
// as one line separated by ";".
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

class CRawItemPart;

// The texts of the buffer joined by "; ". Reads no further than `length` characters: a list
// whose end marker is missing ends at the buffer's end.
[[nodiscard]] std::u16string JoinBufferTexts(const WCHAR* buffer, DWORD length);

// Writes the field's text into the buffer split at every ";": each piece without its leading
// spaces and ended by a zero, then the empty text that ends the list, all within `length`
// characters (so a single value takes at most length - 2). Pieces that are empty (";;" or a
// trailing ";") are left out, because an empty text would end the list and hide the values
// after it. A value that does not fit ends the list and is left out whole, with every value
// after it, never cut: half a number dials or texts someone else. False when a value was left
// out, so the caller can say that the buffer was too small.
[[nodiscard]] bool SplitResultIntoBuffer(std::u16string_view text, WCHAR* buffer, DWORD length);

// Appends the parts to the field's text: ";" between values, each value "label (value)" when
// its item has a label, else the value alone.
[[nodiscard]] std::u16string AppendPartsToResult(std::u16string text, const std::vector<CRawItemPart*>& parts);
