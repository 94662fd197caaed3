/*
 * Holds one text value and notes a change only when the text really becomes different, which is
 * why Assign copies through SetText instead of writing the member.
 */
#include "src/contacts/CTextEntryPart.h"

#include <utility>

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CTextEntryPart::GetFormat() const { return PBN_FORMAT_TEXT; }

void CTextEntryPart::Clear() {
  // Has to be asked before the text goes, since afterwards the part is empty in either case.
  NoteChange(!IsEmpty());
  m_text.clear();
}

void CTextEntryPart::Assign(const CEntryPart& other) {
  if (other.GetFormat() != GetFormat()) {
    return;
  }
  const auto* text = dynamic_cast<const CTextEntryPart*>(&other);
  if (text == nullptr) {
    return;
  }
  SetText(text->m_text);
}

// Compares the text alone; two parts with different length limits can be equal.
bool CTextEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* text = dynamic_cast<const CTextEntryPart*>(&other);
  return text != nullptr && text->m_text == m_text;
}

DWORD CTextEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CTextEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CTextEntryPart::Clone() const { return std::make_unique<CTextEntryPart>(*this); }

void CTextEntryPart::SetText(std::u16string text) {
  if (text == m_text) {
    return;
  }
  NoteChange(true);
  m_text = std::move(text);
}

}  // namespace newapi
