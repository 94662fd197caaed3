/*
 * Writes a number as a text record with one extra byte, the number type, between header and text,
 * and reduces typed text to what can be dialled. The size reported and the bytes written must
 * agree, so a change to one needs the same change to the other.
 */
#include "src/phonebook/CNumberPart.h"

#include "src/core/Log.h"

DWORD CNumberPart::GetStreamSize() const { return CTextPart::GetStreamSize() + 1; }

DWORD CNumberPart::CreateStream(COutputStream& output) const {
  if (const DWORD error = WriteHeader(output); error != 0) {
    TraceLog("*: CItemPart::CreateStream() failed with 0x%08X error...\n", error);
    return error;
  }
  if (const DWORD error = output.Write(&m_kindByte, 1); error != 0) {
    TraceLog("*: Unable to write number type, error 0x%08X...\n", error);
    return error;
  }
  return WriteText(output);
}

void CNumberPart::SetNumberType(BYTE numberType) {
  if (numberType == m_kindByte) {
    return;
  }
  m_kindByte = numberType;
  SetModified(true);
}

// Order is kept and nothing is put in for what is dropped: "+49 (30) 12P3" becomes "+493012p3",
// and a text without dialable characters becomes empty.
std::u16string CNumberPart::Normalize(std::u16string_view text) {
  std::u16string number;
  number.reserve(text.size());
  for (char16_t unit : text) {
    if ((unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'*' || unit == u'#' ||
        unit == u'p' || unit == u'w') {
      number.push_back(unit);
    } else if (unit == u'P') {
      number.push_back(u'p');
    } else if (unit == u'W') {
      number.push_back(u'w');
    }
  }
  return number;
}

// The number type lives in the base's spare byte, not in a member of its own.
static_assert(sizeof(CNumberPart) == sizeof(CTextPart));
