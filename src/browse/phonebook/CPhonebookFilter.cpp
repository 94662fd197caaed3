#include "src/browse/phonebook/CPhonebookFilter.h"

#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CSimplePhonebookFilter.h"

bool CPhonebookFilter::TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const {
  if (item.IsEmpty()) {
    return false;
  }
  if (m_shownStatuses.count(item.GetFlags() & kSyncStatusMask) == 0) {
    return false;
  }
  return ItemMatchesSearch(item, search);
}
