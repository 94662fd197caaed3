// The order of the rows of the phonebook list within one item: the default number first, then
// by the rank of the part type (names and the mobile number before other numbers, numbers
// before e-mail and addresses, ...), then by type value.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win/WinTypes.h"

class CRawItemPart;

// The rank of a type, 0 to 31: the smaller of the places of the type and of its format in
// the ranking list; 31 for a type found in neither way.
[[nodiscard]] BYTE GetTypeRank(WORD type);

// Whether row `a` comes before row `b` (default part first, then rank, then type value).
[[nodiscard]] bool RowComesBefore(const CRawItemPart& a, const CRawItemPart& b);

// Sorts rows[begin, end) into row order. The default-part state of each row is looked up
// once, not at every comparison.
void SortRows(std::vector<CRawItemPart*>& rows, std::size_t begin, std::size_t end);
