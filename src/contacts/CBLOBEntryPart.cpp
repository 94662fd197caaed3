/*
 * Moves bytes between this part and a classic byte part, refusing any other kind of part.
 */
#include "src/contacts/CBLOBEntryPart.h"

#include "platform/win/WinError.h"
#include "src/phonebook/CBLOBPart.h"

namespace newapi {

DWORD CBLOBEntryPart::ReadItemPart(const CRawItemPart& part) {
  const auto* blob = dynamic_cast<const CBLOBPart*>(&part);
  if (blob == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  SetData(MakeBytes(blob->GetData(), blob->GetSize()));
  return 0;
}

DWORD CBLOBEntryPart::WriteItemPart(CRawItemPart& part) const {
  auto* blob = dynamic_cast<CBLOBPart*>(&part);
  if (blob == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  // An empty part reports success without touching the target, which keeps the bytes it had.
  if (IsEmpty()) {
    return 0;
  }
  const CByteString& bytes = GetBytes();
  // Checked before the cast below, which would otherwise cut a larger size down to its low 32
  // bits.
  if (bytes.size() > 0xFFFFFFFFu) {
    return ERROR_INVALID_PARAMETER;
  }
  return blob->SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace newapi
