/*
 * Implements the byte-holding extra part, which compares through the shared byte test and hands
 * itself to either visitor as its own concrete type.
 */
#include "src/contacts/CExtraEntryPart.h"

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CExtraEntryPart::GetFormat() const { return PBN_FORMAT_EXTRA; }

void CExtraEntryPart::Assign(const CEntryPart& other) {
  if (const auto* same = dynamic_cast<const CExtraEntryPart*>(&other)) {
    SetData(same->GetData());
  }
}

bool CExtraEntryPart::IsEqual(const CEntryPart& other) const {
  // The cast gives null for another kind of part, so unlike kinds compare unequal.
  const auto* same = dynamic_cast<const CExtraEntryPart*>(&other);
  return same != nullptr && SameBytes(*same);
}

DWORD CExtraEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CExtraEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CExtraEntryPart::Clone() const { return std::make_unique<CExtraEntryPart>(*this); }

}  // namespace newapi
