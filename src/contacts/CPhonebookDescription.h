// What a contact phonebook holds and what its class allows: the contact description that
// entries are made from, the accounts, and the class's properties as its parameters state
// them. Immutable once made.
#pragma once

#include <memory>
#include <set>

#include "platform/win/WinTypes.h"
#include "src/contacts/CAccountsDescription.h"
#include "src/contacts/CContactDescription.h"

namespace newapi {

class CPhonebookDescription {
public:
  // The description of a class of `streamCount` streams (0: not known), on the default
  // contact description and a default accounts description of its own: growable when the
  // count is not known, with made-up indexes, writable, with a default number, not a number
  // list, no protocols.
  explicit CPhonebookDescription(DWORD streamCount);

  [[nodiscard]] const std::shared_ptr<const CContactDescription>& GetContactDescription() const {
    return m_contactDescription;
  }
  [[nodiscard]] const std::shared_ptr<const CAccountsDescription>& GetAccountsDescription() const {
    return m_accountsDescription;
  }
  [[nodiscard]] DWORD GetStreamCount() const { return m_streamCount; }
  [[nodiscard]] const std::set<DWORD>& GetSupportedProtocols() const { return m_supportedProtocols; }
  // As the class parameters' flags 0x4, 0x8, 0x1 or 0x2, 0x800 and 0x400.
  [[nodiscard]] bool IsGrowable() const { return m_growable; }
  [[nodiscard]] bool HasFakeIndexes() const { return m_fakeIndexes; }
  [[nodiscard]] bool IsReadOnly() const { return m_readOnly; }
  [[nodiscard]] bool HasDefaultNumber() const { return m_defaultNumber; }
  [[nodiscard]] bool IsNumberList() const { return m_numberList; }

private:
  std::shared_ptr<const CContactDescription> m_contactDescription;
  std::shared_ptr<const CAccountsDescription> m_accountsDescription;
  DWORD m_streamCount = 0;
  std::set<DWORD> m_supportedProtocols;
  bool m_growable = false;
  bool m_fakeIndexes = true;
  bool m_readOnly = false;
  bool m_defaultNumber = true;
  bool m_numberList = false;
};

}  // namespace newapi
