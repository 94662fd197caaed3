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
      if (!m_contacts.empty() && m_contacts.rbegin()->first >= streamNumber) {
        // Only a class whose streams were renumbered by hand gets here: a stream number met
        // twice keeps the later item, as the class's own map would.
        if (const auto old = m_contacts.find(streamNumber); old != m_contacts.end()) {
          m_streamNumbers.erase(old->second.Get());
          m_contacts.erase(old);
        }
      }
      const CContact* key = contact.Get();
      // Both maps or neither: the reverse entry is made first and taken back when the
      // forward one cannot be. Stream numbers come in ascending order, so each contact goes
      // to the end of the map (the hint makes that constant time).
      const auto reverse = m_streamNumbers.emplace(key, streamNumber).first;
      try {
        m_contacts.emplace_hint(m_contacts.end(), streamNumber, std::move(contact));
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
