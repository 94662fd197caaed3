#include "src/phonebook/CTextPart.h"

#include "src/core/Log.h"
#include "src/phonebook/PartColumnText.h"
#include "src/streams/StreamEncoding.h"

DWORD CTextPart::Free() {
  m_text.clear();
  m_text.shrink_to_fit();
  return 0;
}

void CTextPart::GetColumnText(int column, std::u16string& text,
                              const IStringResources& strings) const {
  switch (column) {
    case PART_COLUMN_VALUE:
      text = m_text;
      break;
    case PART_COLUMN_DETAIL:
      text = strings.LoadString(IDS_PART_TEXT_DETAIL);
      break;
    default:
      CRawItemPart::GetColumnText(column, text, strings);
      return;
  }
  FoldControlCharacters(text);
}

DWORD CTextPart::GetStreamSize() const {
  return kPartHeaderSize + static_cast<DWORD>(2 * m_text.size());
}

DWORD CTextPart::WriteText(COutputStream& output) const {
  if (m_text.empty()) {
    return 0;
  }
  if (const DWORD error = WriteUtf16Units(output, m_text); error != 0) {
    TraceLog("*: Unable to write text data, error 0x%08X...\n", error);
    return error;
  }
  return 0;
}

DWORD CTextPart::CreateStream(COutputStream& output) const {
  if (const DWORD error = WriteHeader(output); error != 0) {
    TraceLog("*: CItemPart::CreateStream() failed with 0x%08X error...\n", error);
    return error;
  }
  return WriteText(output);
}

void CTextPart::Dump() const {
  TraceLog(u"    0x%04X type contains: %s", GetType(), m_text.c_str());
}

void CTextPart::SetText(std::u16string_view text) {
  if (text == m_text) {
    return;
  }
  m_text.assign(text);
  SetModified(true);
}

bool CTextPart::Truncate(std::size_t length) {
  if (length >= m_text.size()) {
    return false;
  }
  m_text.resize(length);
  SetModified(true);
  return true;
}
