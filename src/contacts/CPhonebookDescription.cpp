/*
 * Sets up a class description: a count of 0 makes it growable, 250 does not.
 */
#include "src/contacts/CPhonebookDescription.h"

namespace newapi {

CPhonebookDescription::CPhonebookDescription(DWORD streamCount)
    : m_contactDescription(CContactDescription::GetDefault()),
      m_accountsDescription(std::make_shared<const CAccountsDescription>()),
      m_streamCount(streamCount),
      m_growable(streamCount == 0) {}

}  // namespace newapi
