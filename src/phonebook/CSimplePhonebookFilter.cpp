#include "src/phonebook/CSimplePhonebookFilter.h"

#include "src/phonebook/CPhonebookItem.h"

bool CSimplePhonebookFilter::TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const {
  if (item.IsEmpty() || m_shownStatuses.count(item.GetFlags() & kSyncStatusMask) == 0) {
    return false;
  }
  return ItemMatchesSearch(item, search);
}
