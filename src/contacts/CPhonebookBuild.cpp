// The phonebook level of the conversion from the classic phonebook model.
#include "src/contacts/CPhonebook.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookItem.h"

namespace newapi {

DWORD CPhonebook::Build(const ::CPhonebook& classic, bool keepModified) {
  Clear();
  try {
    // The class's own numbering: the keys of its stream map.
    CClass::StreamMap streams;
    classic.GetStreams(streams);
    const auto& contactDescription = m_description->GetContactDescription();
    for (const auto& [streamNumber, stream] : streams) {
      const auto* item = dynamic_cast<const CPhonebookItem*>(stream);
      if (item == nullptr || item->IsEmpty()) {
        continue;
      }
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
