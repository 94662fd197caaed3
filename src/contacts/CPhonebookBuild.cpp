// The phonebook level of the conversion from the classic phonebook model.
#include "src/contacts/CPhonebook.h"

#include <new>
#include <vector>

#include "platform/win/WinError.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookItem.h"

namespace newapi {

DWORD CPhonebook::Build(const ::CPhonebook& classic, bool keepModified) {
  Clear();
  try {
    // A class keeps each stream under its stream id, so the id is the stream number.
    std::vector<CClassStream*> streams;
    if (const DWORD error = classic.GetSortedStreams(streams)) {
      return error;
    }
    const auto& contactDescription = m_description->GetContactDescription();
    for (CClassStream* stream : streams) {
      const auto* item = dynamic_cast<const CPhonebookItem*>(stream);
      if (item == nullptr || item->IsEmpty()) {
        continue;
      }
      const DWORD streamNumber = item->GetStreamId();
      CReferencedObjectPtr<CContact> contact = CContact::Create(contactDescription);
      (void)contact->Fill(*item, keepModified);
      const CContact* key = contact.Get();
      // Both maps or neither: the reverse entry is made first and taken back when the
      // forward one cannot be.
      const auto reverse = m_streamNumbers.emplace(key, streamNumber).first;
      try {
        m_contacts.insert_or_assign(streamNumber, std::move(contact));
      } catch (...) {
        m_streamNumbers.erase(reverse);
        throw;
      }
    }
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

}  // namespace newapi
