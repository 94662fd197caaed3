// An account the entry belongs to (record type 0xFE06). Record data:
//   4  version, 3 when written
//   text 1, text 2, text 3: each a 4-byte byte count B and B bytes of UTF-16LE
//   4  flag, 1 or 0
//   text 4, in the same form
// Older versions stop earlier: text 3 needs version 1, the flag 2 (true when absent), text 4
// version 3. The contact model reads text 1 as the account's name, text 2 as its type, text 3
// as its label and text 4 as its data set.
#pragma once

#include <string>
#include <string_view>

#include "src/phonebook/CRawItemPart.h"

inline constexpr DWORD kAccountRecordVersion = 3;

class CAccountPart : public CRawItemPart {
public:
  // May throw std::bad_alloc.
  CAccountPart(CRawPhonebookItem* owner, std::u16string_view text1, std::u16string_view text2,
               std::u16string_view text3, std::u16string_view text4, bool flag);

  // Column 2: text 1 followed by " (", text 3 and ")" when both are set; text 1 alone when
  // text 3 is empty; without text 1, text 3, or text 2 when text 3 is empty too.
  void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const override;
  // 28 + 2 x the sum of the four lengths.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  // True when texts 1 to 3 are all empty.
  [[nodiscard]] bool IsEmpty() const override;

  [[nodiscard]] const std::u16string& GetText1() const { return m_text1; }
  [[nodiscard]] const std::u16string& GetText2() const { return m_text2; }
  [[nodiscard]] const std::u16string& GetText3() const { return m_text3; }
  [[nodiscard]] const std::u16string& GetText4() const { return m_text4; }
  [[nodiscard]] bool GetFlag() const { return m_flag; }
  // Replaces the four texts and leaves the flag alone. Texts equal to the held ones change
  // nothing; otherwise all four are stored and the part is marked modified. May throw
  // std::bad_alloc; the old texts then stay, all four of them.
  void SetTexts(std::u16string_view text1, std::u16string_view text2, std::u16string_view text3,
                std::u16string_view text4);

private:
  std::u16string m_text1;
  std::u16string m_text2;
  std::u16string m_text3;
  std::u16string m_text4;
  bool m_flag;
};
