// A phone number (format PBN_FORMAT_NUMBER) with the number type and default mark of the
// classic number part it came from.
#pragma once

#include <string>

#include "src/contacts/CEntryPart.h"

namespace newapi {

class CNumberEntryPart : public CEntryPart {
public:
  // The number type of a number nothing else is known about (international/ISDN plan).
  static constexpr BYTE kDefaultNumberType = 0x81;

  // maxLength as for CTextEntryPart: 0 for no limit.
  explicit CNumberEntryPart(DWORD maxLength = 0) : m_maxLength(maxLength) {}
  CNumberEntryPart(const CNumberEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  // Empties the number but leaves the modified state as it is: a cleared number is not by
  // itself a change worth storing (unlike a cleared text).
  void Clear() override { m_number.clear(); }
  [[nodiscard]] bool IsEmpty() const override { return m_number.empty(); }
  // Copies the number only; number type and default mark stay.
  void Assign(const CEntryPart& other) override;
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  [[nodiscard]] std::u16string GetText() const override { return m_number; }
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;

  [[nodiscard]] DWORD GetMaxLength() const { return m_maxLength; }
  [[nodiscard]] const std::u16string& GetNumber() const { return m_number; }
  // Modified when the number differs from the one held.
  void SetNumber(std::u16string number);
  [[nodiscard]] BYTE GetNumberType() const { return m_numberType; }
  void SetNumberType(BYTE numberType) { m_numberType = numberType; }
  [[nodiscard]] bool IsDefault() const { return m_default; }
  void SetDefault(bool isDefault) { m_default = isDefault; }

private:
  DWORD m_maxLength = 0;
  std::u16string m_number;
  BYTE m_numberType = kDefaultNumberType;
  bool m_default = false;
};

}  // namespace newapi
