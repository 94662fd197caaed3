// A contact phonebook: the contacts built from a classic phonebook, keyed by the stream number
// of the classic item each was built from.
//
// The phonebook holds one reference per contact; whoever keeps a contact beyond the phonebook
// takes a reference of its own. One thread uses a phonebook at a time (the thread that builds
// it hands it over whole).
#pragma once

#include <map>
#include <memory>

#include "platform/win/WinTypes.h"
#include "src/contacts/CContact.h"
#include "src/contacts/CPhonebookDescription.h"
#include "src/contacts/CReferencedObject.h"

class CPhonebook;

namespace newapi {

class CPhonebook {
public:
  using CContactMap = std::map<DWORD, CReferencedObjectPtr<CContact>>;
  using CStreamNumberMap = std::map<const CContact*, DWORD>;

  // streamCount: the streams of the class, 0 when not known (the number resolver's case).
  explicit CPhonebook(DWORD streamCount);
  virtual ~CPhonebook();
  CPhonebook(const CPhonebook&) = delete;
  CPhonebook& operator=(const CPhonebook&) = delete;

  // Drops the phonebook's references to its contacts.
  void Clear();

  // Stream number -> contact, ascending.
  [[nodiscard]] const CContactMap& GetContacts() const { return m_contacts; }
  // Contact -> stream number, the reverse of GetContacts.
  [[nodiscard]] const CStreamNumberMap& GetStreamNumbers() const { return m_streamNumbers; }
  [[nodiscard]] const std::shared_ptr<const CPhonebookDescription>& GetDescription() const { return m_description; }

  // Replaces the content by a contact for every item of the classic phonebook that is not
  // empty, in stream-number order. keepModified as for CContact::Fill. The classic phonebook
  // is only read. Returns 0 (8 when memory runs out; the contacts built so far stay).
  [[nodiscard]] DWORD Build(const ::CPhonebook& classic, bool keepModified);

private:
  CContactMap m_contacts;
  CStreamNumberMap m_streamNumbers;
  std::shared_ptr<const CPhonebookDescription> m_description;
};

}  // namespace newapi
