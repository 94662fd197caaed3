/*
 * Hands out text slots by name type and delays the heap block for the three rarer names until one
 * of them is asked for.
 */
#include "src/phonebook/CNameFields.h"

CItemText* CNameFields::Make(WORD type) {
  if (CItemText* slot = Find(type); slot != nullptr) {
    return slot;
  }
  if (type != PBN_TYPE_MIDDLE_NAME && type != PBN_TYPE_NAME_PREFIX && type != PBN_TYPE_NAME_SUFFIX) {
    return nullptr;
  }
  // Find returned null for a rarer type, so no block exists yet and no text is lost here.
  m_rarer = std::make_unique<std::array<CItemText, 3>>();
  return Find(type);
}

bool CNameFields::AllEmpty() const noexcept {
  for (const WORD type : kTypes) {
    if (const CItemText* slot = Find(type); slot != nullptr && !slot->IsEmpty()) {
      return false;
    }
  }
  return true;
}

void CNameFields::Clear() noexcept {
  m_first.Clear();
  m_last.Clear();
  m_rarer.reset();
}
