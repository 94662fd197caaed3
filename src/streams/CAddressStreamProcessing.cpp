/*
 * Sorts the texts of an address payload: address types go to the target part, the others fall back
 * to the base handler.
 */
#include "src/streams/CAddressStreamProcessing.h"

namespace {

constexpr WORD kTextFormat = 0x0200;

}  // namespace

bool CAddressStreamProcessing::IsAddressTextType(WORD type) {
  switch (type) {
    case 11:  // city
    case 12:  // state
    case 13:  // zip
    case 14:  // country
    case 15:  // street
    case 18:  // post-office box
    case 19:  // extended address
      return true;
    default:
      return false;
  }
}

DWORD CAddressStreamProcessing::OnText(WORD type, const WCHAR* text, DWORD& flags) {
  if (!IsAddressTextType(type)) {
    return CStreamProcessing::OnText(type, text, flags);
  }
  // The format bits are joined to the item type: 11 (0x0B) becomes 0x020B.
  return m_target->AddPart(static_cast<WORD>(kTextFormat | type), text);
}
