// The rows one item gives the phonebook list (CPhonebookItem::Filter).
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

class CPhonebookItem;
class CRawItemPart;
class IPhonebookFilter;

// Appends the item's rows to `rows`, the rows of the whole pass: each part the type test
// accepts, in list order, extras (format 0xFE00) only when asked; a timestamp bound to the
// number just before it takes that number's row, so the number and its time show as one.
// An item without parts gives its item part. An item whose parts all stayed out gives its
// item part too when no type filter is set (its parts were extras: the item still shows by
// name), and no row when a type filter rejected them. 0, or 8 when memory runs out
// ("CPhonebookItem::Filter() ran out of memory"; the rows added so far stay).
[[nodiscard]] DWORD FilterItem(const CPhonebookItem& item, std::vector<CRawItemPart*>& rows,
                               const IPhonebookFilter& filter, bool includeExtras);
