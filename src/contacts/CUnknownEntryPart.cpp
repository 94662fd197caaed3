/*
 * Gives a byte-string part a kind of its own: Assign and IsEqual work only between two parts of
 * this class, so with any other part Assign does nothing and IsEqual is false even when the bytes
 * match.
 */
#include "src/contacts/CUnknownEntryPart.h"

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CUnknownEntryPart::GetFormat() const { return PBN_FORMAT_UNKNOWN; }

void CUnknownEntryPart::Assign(const CEntryPart& other) {
  if (const auto* same = dynamic_cast<const CUnknownEntryPart*>(&other)) {
    SetData(same->GetData());
  }
}

bool CUnknownEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* same = dynamic_cast<const CUnknownEntryPart*>(&other);
  return same != nullptr && SameBytes(*same);
}

DWORD CUnknownEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CUnknownEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CUnknownEntryPart::Clone() const { return std::make_unique<CUnknownEntryPart>(*this); }

}  // namespace newapi
