// A phone number (record format 0x0100): one byte of number type (0x81 unless a record says
// otherwise; 0x91 is the international form), then the number's UTF-16LE code units.
#pragma once

#include "src/phonebook/CTextPart.h"

inline constexpr BYTE kDefaultNumberType = 0x81;

class CNumberPart : public CTextPart {
public:
  CNumberPart(CRawPhonebookItem* owner, WORD type) : CTextPart(owner, type) {
    m_kindByte = kDefaultNumberType;
  }
  // Without a text yet (the decoder gives it one).
  CNumberPart(CRawPhonebookItem* owner, WORD type, BYTE numberType) : CTextPart(owner, type) {
    m_kindByte = numberType;
  }
  // A decoded number in its item's block (see CTextPart).
  CNumberPart(CRawPhonebookItem* owner, WORD type, BYTE numberType, InBlock placed, const char16_t* units,
              std::size_t size) noexcept
      : CTextPart(owner, type, placed, units, size) {
    m_kindByte = numberType;
  }
  // May throw std::bad_alloc.
  CNumberPart(CRawPhonebookItem* owner, WORD type, std::u16string_view text, BYTE numberType)
      : CTextPart(owner, type, text) {
    m_kindByte = numberType;
  }

  // 5 + 2 x length.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;

  [[nodiscard]] BYTE GetNumberType() const { return m_kindByte; }
  // A different number type marks the part modified.
  void SetNumberType(BYTE numberType);

  // Keeps the characters a phone dials: decimal digits, +, *, #, p and w (P and W become p
  // and w); everything else is dropped. May throw std::bad_alloc.
  [[nodiscard]] static std::u16string Normalize(std::u16string_view text);

  // The number type is kept in the part's spare byte (CRawItemPart::m_kindByte), which keeps
  // a number part in the same heap block size as a text part; a phonebook holds more numbers
  // than anything else.
};
