/*
 * Forwards the item's conversions and row listing to free functions, passing the item itself first
 * and handing their result code back unchanged.
 */
#include "src/phonebook/CPhonebookItem.h"

#include "src/phonebook/ItemFilter.h"

// The members hide the free functions of the same names, hence the qualified calls.

DWORD CPhonebookItem::ApplyParameters(CPhonebookParameters& parameters, CTypeMapping& table,
                                      SetAsideParts& setAside, DWORD& flags) {
  return ::ApplyParameters(*this, parameters, table, setAside, flags);
}

DWORD CPhonebookItem::CheckLimits(CPhonebookParameters& parameters, CTypeMapping& table,
                                  DWORD& flags) const {
  // The item goes in as const here, whereas ApplyParameters passes it as modifiable.
  return ::CheckLimits(*this, parameters, table, flags);
}

DWORD CPhonebookItem::Filter(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter,
                             bool includeExtras) const {
  return ::FilterItem(*this, rows, filter, includeExtras);
}
