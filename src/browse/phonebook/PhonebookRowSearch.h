// The type-ahead search of the phonebook list: the user types the start of a name and the
// list jumps to the first row whose item's label begins with it.
#pragma once

#include <string_view>
#include <vector>

class CRawItemPart;

// The first row from `start` to the last (no wrap-around) that is not an item's own row
// (PBN_TYPE_EMPTY) and whose item's label begins with `typed`, compared without regard to
// case over the length of `typed`; -1 when none does (or `start` lies outside the rows).
[[nodiscard]] int FindRowByLabelPrefix(const std::vector<CRawItemPart*>& rows, int start, std::u16string_view typed);
