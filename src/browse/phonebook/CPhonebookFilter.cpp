/*
 * Passes an item only when three tests hold, the search match last; an empty set of shown statuses
 * therefore hides every item.
 */
#include "src/browse/phonebook/CPhonebookFilter.h"

#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CSimplePhonebookFilter.h"

bool CPhonebookFilter::TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const {
  return !item.IsEmpty() && TestStatus(item.GetFlags() & kSyncStatusMask) && ItemMatchesSearch(item, search);
}

bool CPhonebookFilter::TestStatus(DWORD status) const { return m_shownStatuses.count(status) != 0; }
