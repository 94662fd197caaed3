/*
 * Holds an account's four texts and flag and writes them as a record of the current version.
 * GetStreamSize computes the length from the same fields that CreateStream writes, so a change to
 * the record layout has to be made in both. SetTexts is the one way to change the texts after
 * construction, and it marks the part modified only when something differs.
 */
#include "src/phonebook/CAccountPart.h"

#include "src/phonebook/PartColumnText.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/StreamEncoding.h"

namespace {

// The count is in bytes, not units: "Anna" is preceded by 8. An empty text is just a count of 0.
[[nodiscard]] DWORD WriteCountedText(COutputStream& output, const std::u16string& text) {
  if (const DWORD error = WriteDWORD(output, static_cast<DWORD>(2 * text.size())); error != 0) {
    return error;
  }
  return text.empty() ? 0 : WriteUtf16Units(output, text);
}

}  // namespace

CAccountPart::CAccountPart(CRawPhonebookItem* owner, std::u16string_view text1,
                           std::u16string_view text2, std::u16string_view text3,
                           std::u16string_view text4, bool flag)
    : CRawItemPart(owner, PBN_TYPE_EXTRA_ACCOUNT),
      m_text1(text1),
      m_text2(text2),
      m_text3(text3),
      m_text4(text4),
      m_flag(flag) {}

void CAccountPart::GetColumnText(int column, std::u16string& text,
                                 const IStringResources& strings) const {
  if (column != PART_COLUMN_VALUE) {
    CRawItemPart::GetColumnText(column, text, strings);
    return;
  }
  if (!m_text1.empty()) {
    text = m_text1;
    if (!m_text3.empty()) {
      text += u" (";
      text += m_text3;
      text += u")";
    }
  } else {
    text = m_text3.empty() ? m_text2 : m_text3;
  }
  FoldControlCharacters(text);
}

// The fixed 28 bytes are the part header (4), the version (4), four text counts (16) and the flag
// (4). With "Anna" as the only text the size is 28 + 8 = 36.
DWORD CAccountPart::GetStreamSize() const {
  return 28 + static_cast<DWORD>(2 * (m_text1.size() + m_text2.size() + m_text3.size() +
                                      m_text4.size()));
}

DWORD CAccountPart::CreateStream(COutputStream& output) const {
  if (const DWORD error = WriteHeader(output); error != 0) {
    return error;
  }
  if (const DWORD error = WriteDWORD(output, kAccountRecordVersion); error != 0) {
    return error;
  }
  // Text 4 is left out of this loop because the flag stands between it and text 3 in the record.
  for (const std::u16string* text : {&m_text1, &m_text2, &m_text3}) {
    if (const DWORD error = WriteCountedText(output, *text); error != 0) {
      return error;
    }
  }
  if (const DWORD error = WriteDWORD(output, m_flag ? 1 : 0); error != 0) {
    return error;
  }
  return WriteCountedText(output, m_text4);
}

bool CAccountPart::IsEmpty() const {
  return m_text1.empty() && m_text2.empty() && m_text3.empty();
}

void CAccountPart::SetTexts(std::u16string_view text1, std::u16string_view text2,
                            std::u16string_view text3, std::u16string_view text4) {
  if (text1 == m_text1 && text2 == m_text2 && text3 == m_text3 && text4 == m_text4) {
    return;
  }
  // Copied aside first, so running out of memory half-way cannot leave a mix of old and new.
  std::u16string new1(text1);
  std::u16string new2(text2);
  std::u16string new3(text3);
  std::u16string new4(text4);
  // Swapping cannot throw, so from here on all four texts change together.
  m_text1.swap(new1);
  m_text2.swap(new2);
  m_text3.swap(new3);
  m_text4.swap(new4);
  SetModified(true);
}
