/*
 * Keeps the text of a part and turns it into list columns and record bytes. CreateStream writes
 * the header and leaves the data to WriteText, and GetStreamSize has to count the same bytes.
 * SetText and Truncate mark the part modified only when the text really changes, while Free clears
 * it without marking.
 */
#include "src/phonebook/CTextPart.h"

#include "src/core/Log.h"
#include "src/phonebook/PartColumnText.h"
#include "src/streams/StreamEncoding.h"

DWORD CTextPart::Free() {
  m_text.Clear();
  return 0;
}



void CTextPart::GetColumnText(int column, std::u16string& text,
                              const IStringResources& strings) const {
  switch (column) {
    case PART_COLUMN_VALUE:
      text = m_text.View();
      break;
    case PART_COLUMN_DETAIL:
      text = strings.LoadString(IDS_PART_TEXT_DETAIL);
      break;
    default:
      CRawItemPart::GetColumnText(column, text, strings);
      return;
  }
  // Folds the caller's copy, so the stored text keeps its control characters. Columns filled by
  // the base class have returned before this.
  FoldControlCharacters(text);
}

DWORD CTextPart::GetStreamSize() const {
  return kPartHeaderSize + static_cast<DWORD>(2 * m_text.GetSize());
}

DWORD CTextPart::WriteText(COutputStream& output) const {
  // An empty text leaves a record of the header alone.
  if (m_text.IsEmpty()) {
    return 0;
  }
  if (const DWORD error = WriteUtf16Units(output, m_text.View()); error != 0) {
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
  TraceLog(u"    0x%04X type contains: %s", GetType(), std::u16string(m_text.View()).c_str());
}

void CTextPart::SetText(std::u16string_view text) {
  if (text == m_text.View()) {
    return;
  }
  m_text.Assign(text);
  SetModified(true);
}

bool CTextPart::Truncate(std::size_t length) {
  // A text of exactly `length` units is left alone: with 10, a text of 10 stays and one of 11 is
  // cut.
  if (length >= m_text.GetSize()) {
    return false;
  }
  m_text.Truncate(length);
  SetModified(true);
  return true;
}
