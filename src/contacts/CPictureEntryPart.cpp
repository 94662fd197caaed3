/*
 * Adds a MIME type to the byte-holding part; clearing, assigning and comparing treat bytes and
 * type as a pair.
 */
#include "src/contacts/CPictureEntryPart.h"

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

WORD CPictureEntryPart::GetFormat() const { return PBN_FORMAT_PICTURE; }

void CPictureEntryPart::Clear() {
  CBLOBEntryPart::Clear();
  m_mimeType.clear();
}

void CPictureEntryPart::Assign(const CEntryPart& other) {
  // This test and the cast both come before any write, so another kind of part leaves the picture
  // whole.
  if (other.GetFormat() != GetFormat()) {
    return;
  }
  const auto* picture = dynamic_cast<const CPictureEntryPart*>(&other);
  if (picture == nullptr) {
    return;
  }
  SetData(picture->GetData());
  m_mimeType = picture->m_mimeType;
}

bool CPictureEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* picture = dynamic_cast<const CPictureEntryPart*>(&other);
  // The bytes are compared only when the MIME types agree. Pictures that differ just in link or
  // file name count as equal.
  return picture != nullptr && picture->m_mimeType == m_mimeType && SameBytes(*picture);
}

DWORD CPictureEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CPictureEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CPictureEntryPart::Clone() const { return std::make_unique<CPictureEntryPart>(*this); }

}  // namespace newapi
