/*
 * Matches a search against an item's label, first name or last name, any one being enough; an
 * empty search accepts every item.
 */
#include "src/phonebook/IPhonebookFilter.h"

#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

bool ItemMatchesSearch(const CPhonebookItem& item, const CWildcardPattern& search) {
  if (search.IsEmpty()) {
    return true;
  }
  return search.Matches(item.GetLabel()) || search.Matches(item.GetNameField(PBN_TYPE_FIRST_NAME)) ||
         search.Matches(item.GetNameField(PBN_TYPE_LAST_NAME));
}

bool IPhonebookFilter::TestStatus(DWORD) const { return true; }
