// A text value (format PBN_FORMAT_TEXT): names, e-mail addresses, notes, the label.
#pragma once

#include <string>

#include "src/contacts/CEntryPart.h"

namespace newapi {

class CTextEntryPart : public CEntryPart {
public:
  // maxLength: the longest text the entry may hold, in UTF-16 units; 0 for no limit. Only the
  // conversion from the classic model applies it (it cuts longer texts).
  explicit CTextEntryPart(DWORD maxLength = 0) : m_maxLength(maxLength) {}
  CTextEntryPart(const CTextEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  // Marks the part modified when it held text.
  void Clear() override;
  [[nodiscard]] bool IsEmpty() const override { return m_text.empty(); }
  void Assign(const CEntryPart& other) override;
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  [[nodiscard]] std::u16string GetText() const override { return m_text; }
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;

  [[nodiscard]] DWORD GetMaxLength() const { return m_maxLength; }
  [[nodiscard]] const std::u16string& GetValue() const { return m_text; }
  // Stores the text; the part becomes modified when the text differs from the one it held.
  void SetText(std::u16string text);

private:
  DWORD m_maxLength = 0;
  std::u16string m_text;
};

}  // namespace newapi
