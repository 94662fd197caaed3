/*
 * Tests an item for content, then its masked status, then the search, stopping at the first
 * failure; an empty status set shows nothing.
 */
#include "src/phonebook/CSimplePhonebookFilter.h"

#include "src/phonebook/CPhonebookItem.h"

bool CSimplePhonebookFilter::TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const {
  return !item.IsEmpty() && TestStatus(item.GetFlags() & kSyncStatusMask) && ItemMatchesSearch(item, search);
}

bool CSimplePhonebookFilter::TestStatus(DWORD status) const { return m_shownStatuses.count(status) != 0; }
