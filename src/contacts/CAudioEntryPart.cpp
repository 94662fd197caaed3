/*
 * Adds to the byte storage of its base what depends on the kind: the format, the visitor calls,
 * the copy, and an assignment and comparison limited to audio parts.
 */
#include "src/contacts/CAudioEntryPart.h"

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CAudioEntryPart::GetFormat() const { return PBN_FORMAT_AUDIO; }

void CAudioEntryPart::Assign(const CEntryPart& other) {
  if (const auto* same = dynamic_cast<const CAudioEntryPart*>(&other)) {
    SetData(same->GetData());
  }
}

bool CAudioEntryPart::IsEqual(const CEntryPart& other) const {
  // Another kind of byte part is unequal even with identical bytes, because the cast fails.
  const auto* same = dynamic_cast<const CAudioEntryPart*>(&other);
  return same != nullptr && SameBytes(*same);
}

DWORD CAudioEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CAudioEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CAudioEntryPart::Clone() const { return std::make_unique<CAudioEntryPart>(*this); }

}  // namespace newapi
