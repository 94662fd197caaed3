/*
 * Shows and stores the time of a call together with the number it is bound to. The columns draw on
 * the formatted time, the bound number or a resource string, while CreateStream adds just the time
 * after the header, so the binding is not part of the data it writes.
 */
#include "src/phonebook/CTimestampPart.h"

#include "src/core/Log.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/PartColumnText.h"
#include "src/streams/ByteOrder.h"
#include "suite/support/Support.h"

namespace {

// Seconds of one day: smaller values are a time of day without a date.
constexpr DWORD kLastSecondOfFirstDay = 86399;
constexpr std::size_t kTimeTextLength = 260;

}  // namespace

void CTimestampPart::GetColumnText(int column, std::u16string& text,
                                   const IStringResources& strings) const {
  switch (column) {
    case PART_COLUMN_VALUE:
      break;
    case PART_COLUMN_DETAIL:
      if (m_time != kNoTimestamp) {
        WCHAR buffer[kTimeTextLength];
        // 86399 is still shown as a time alone; from 86400 on the date comes first.
        const WCHAR* format = m_time > kLastSecondOfFirstDay ? u"%x %X" : u"%X";
        const std::size_t length = basTime2StringW(m_time, format, buffer, kTimeTextLength);
        text.assign(buffer, length);
        FoldControlCharacters(text);
        return;
      }
      break;
    default:
      CRawItemPart::GetColumnText(column, text, strings);
      return;
  }
  if (m_number == nullptr || m_number->GetText().empty()) {
    text = strings.LoadString(IDS_PART_TIMESTAMP);
  } else {
    // Asks the number part for its own value column, so both parts show the number alike, whereas
    // GetValue returns the plain text.
    m_number->GetColumnText(PART_COLUMN_VALUE, text, strings);
  }
  FoldControlCharacters(text);
}

std::u16string CTimestampPart::GetValue() const {
  return m_number == nullptr ? std::u16string() : std::u16string(m_number->GetText());
}

DWORD CTimestampPart::GetStreamSize() const { return kPartHeaderSize + 4; }

DWORD CTimestampPart::CreateStream(COutputStream& output) const {
  if (const DWORD error = WriteHeader(output); error != 0) {
    return error;
  }
  BYTE time[4];
  // kNoTimestamp is written like any other value, so the record has the same size with and without
  // a time.
  StoreU32LE(time, m_time);
  return output.Write(time, sizeof(time));
}

void CTimestampPart::SetTime(DWORD time) {
  if (time == m_time) {
    return;
  }
  m_time = time;
  SetModified(true);
}
