/*
 * Creates a contact phonebook with its own description and empties it.
 */
#include "src/contacts/CPhonebook.h"

namespace newapi {

CPhonebook::CPhonebook(DWORD streamCount)
    : m_description(std::make_shared<const CPhonebookDescription>(streamCount)) {}

CPhonebook::~CPhonebook() = default;

void CPhonebook::Clear() {
  // Its keys are bare pointers to contacts that the next line may release.
  m_streamNumbers.clear();
  m_contacts.clear();
}

}  // namespace newapi
