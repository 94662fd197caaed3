/*
 * Holds a contact's account and carries it to and from a classic account part. Assign and
 * ReadItemPart both store through SetAccount, so the change test is made in one place for them;
 * Clear makes its own. Each method that takes another part checks its real type by a cast first,
 * and a mismatch leaves the target untouched.
 */
#include "src/contacts/CAccountEntryPart.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CAccountEntryPart::GetFormat() const { return PBN_FORMAT_ACCOUNT; }

void CAccountEntryPart::Clear() {
  // Compared before the reset, while the old account is still there. Clearing an unlabelled
  // account reports no change, even if it had a name.
  NoteChange(m_account != CAccount{});
  m_account = CAccount{};
}

// Data set and icon are left out, so an account holding only those counts as empty.
bool CAccountEntryPart::IsEmpty() const {
  return m_account.name.empty() && m_account.label.empty() && m_account.type.empty();
}

void CAccountEntryPart::Assign(const CEntryPart& other) {
  const auto* account = dynamic_cast<const CAccountEntryPart*>(&other);
  if (account == nullptr) {
    return;
  }
  SetAccount(account->m_account);
}

bool CAccountEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* account = dynamic_cast<const CAccountEntryPart*>(&other);
  return account != nullptr && account->m_account == m_account;
}

DWORD CAccountEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CAccountEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

// Label "Work" with name "ann" gives "Work (ann)"; the type shows only when both are empty.
std::u16string CAccountEntryPart::GetText() const {
  const CAccount& a = m_account;
  if (a.name.empty()) {
    return a.label.empty() ? a.type : a.label;
  }
  if (a.label.empty()) {
    return a.name;
  }
  return a.label + u" (" + a.name + u")";
}

std::unique_ptr<CEntryPart> CAccountEntryPart::Clone() const { return std::make_unique<CAccountEntryPart>(*this); }

DWORD CAccountEntryPart::ReadItemPart(const CRawItemPart& part) {
  const auto* account = dynamic_cast<const CAccountPart*>(&part);
  if (account == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  CAccount value;
  value.name = account->GetText1();
  value.type = account->GetText2();
  value.label = account->GetText3();
  value.dataSet = account->GetText4();
  SetAccount(value);
  return 0;
}

DWORD CAccountEntryPart::WriteItemPart(CRawItemPart& part) const {
  auto* account = dynamic_cast<CAccountPart*>(&part);
  if (account == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  try {
    account->SetTexts(m_account.name, m_account.type, m_account.label, m_account.dataSet);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

void CAccountEntryPart::SetAccount(const CAccount& account) {
  NoteChange(account != m_account);
  // Stored even when the identity is the same, so a new icon is taken over without counting as a
  // change.
  m_account = account;
}

}  // namespace newapi
