/*
 * Walks one item's parts once, in list order, and appends pointers to the chosen ones to a row
 * list shared by the whole pass. The item goes on owning its parts, so a row holds only as long as
 * its part does.
 */
#include "src/phonebook/ItemFilter.h"

#include <new>

#include "src/core/Log.h"
#include "src/phonebook/CPhonebookItem.h"
#include "platform/win/WinError.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/IPhonebookFilter.h"
#include "src/phonebook/PhonebookTypes.h"

DWORD FilterItem(const CPhonebookItem& item, std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter,
                 bool includeExtras) {
  try {
    if (item.GetPartCount() == 0) {
      rows.push_back(item.GetItemPart());
      return 0;
    }
    const bool typeFilter = filter.HasTypeFilter();
    const CRawItemPart* previous = nullptr;
    bool added = false;
    for (const auto& held : item.GetParts()) {
      CRawItemPart* part = held.get();
      if (typeFilter && !filter.TestType(part->GetType())) {
        continue;
      }
      const auto* timestamp = part->GetFormat() == PBN_FORMAT_DATETIME ? dynamic_cast<const CTimestampPart*>(part)
                                                                        : nullptr;
      // `added` keeps this from touching a row left by an earlier item. As `previous` moves on to
      // the timestamp, a number takes one time only: number N followed by T1 and T2, both bound to
      // N, gives the rows T1, T2.
      if (timestamp != nullptr && previous != nullptr && added && !rows.empty() && rows.back() == previous &&
          static_cast<const CRawItemPart*>(timestamp->GetNumberPart()) == previous) {
        rows.back() = part;
      } else if (part->GetFormat() != PBN_FORMAT_EXTRA || includeExtras) {
        rows.push_back(part);
        added = true;
      }
      previous = part;
    }
    if (!added && !typeFilter) {
      rows.push_back(item.GetItemPart());
    }
    return 0;
  } catch (const std::bad_alloc&) {
    ErrorLog("CPhonebookItem::Filter() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
