// How the phonebook list arranges the rows that the filter pass gave: the rows of one item
// (or, in label-grouping mode, of consecutive items with the same label) form a group; groups
// alternate in shade, and every row after a group's first is a continuation row that shows
// no name.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

class CRawItemPart;
class IStringResources;

// Sets PART_FLAG_CONTINUATION on every row that does not start a group and PART_FLAG_ODD_GROUP
// on the rows of the 1st, 3rd, 5th ... group (clearing both elsewhere). A row starts a group
// when its item differs from the current group's item; in label-grouping mode instead when
// there is no group yet, the row is an item's own row (PBN_TYPE_EMPTY) or its item's label
// differs from the group item's label.
void GroupRows(const std::vector<CRawItemPart*>& rows, bool byLabel);

// Orders the rows by a sort key while the rows of one item stay together and in the pass's
// order: by display name (PBSORT_NAME, folded so case and accents do not count), by position
// (PBSORT_POSITION), by the text of the item's first row in the value or detail column
// (PBSORT_VALUE, PBSORT_DETAIL); PBSORT_NONE and unknown keys keep the pass's order. Items
// that compare equal keep the pass's order too. `ascending` false reverses the comparison.
void OrderRowsByKey(std::vector<CRawItemPart*>& rows, DWORD sortKey, bool ascending, const IStringResources& strings);
