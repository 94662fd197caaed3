/*
 * Implements the number part. Assign and IsEqual look at the number alone, and Assign goes through
 * SetNumber so that the change is noted in one place.
 */
#include "src/contacts/CNumberEntryPart.h"

#include <utility>

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CNumberEntryPart::GetFormat() const { return PBN_FORMAT_NUMBER; }

void CNumberEntryPart::Assign(const CEntryPart& other) {
  if (other.GetFormat() != GetFormat()) {
    return;
  }
  const auto* number = dynamic_cast<const CNumberEntryPart*>(&other);
  if (number == nullptr) {
    return;
  }
  SetNumber(number->m_number);
}

// Parts with the same number are equal even when number type, default mark or maximum length
// differ.
bool CNumberEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* number = dynamic_cast<const CNumberEntryPart*>(&other);
  return number != nullptr && number->m_number == m_number;
}

DWORD CNumberEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CNumberEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CNumberEntryPart::Clone() const { return std::make_unique<CNumberEntryPart>(*this); }

void CNumberEntryPart::SetNumber(std::u16string number) {
  // Setting the number already held returns before NoteChange, so the modified state stays
  // untouched.
  if (number == m_number) {
    return;
  }
  NoteChange(true);
  m_number = std::move(number);
}

}  // namespace newapi
