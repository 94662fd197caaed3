#include "src/phonebook/CFileTimePart.h"

#include <ctime>

#include "platform/win/FileTime.h"
#include "src/core/Log.h"
#include "src/phonebook/PartColumnText.h"
#include "src/streams/ByteOrder.h"
#include "suite/support/Support.h"

namespace {

constexpr std::size_t kDateTextLength = 100;

// The local date of a FILETIME as "%x"; a date of the year 1601 (a day without a year) shows
// the current year instead.
std::u16string FormatDate(ULONGLONG fileTime) {
  std::tm local{};
  if (!FileTimeToLocalTm(U64ToFileTime(fileTime), local)) {
    return std::u16string();
  }
  if (fileTime < CFileTimePart::kFirstYearEnd) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    if (::localtime_r(&now, &today) != nullptr) {
      local.tm_year = today.tm_year;
    }
  }
  // 1601 has no 29th of February, so moving one of its days into another year keeps it.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  WCHAR buffer[kDateTextLength];
  const std::size_t length = basTime2StringW(seconds, u"%x", buffer, kDateTextLength);
  return std::u16string(buffer, length);
}

}  // namespace

void CFileTimePart::GetColumnText(int column, std::u16string& text,
                                  const IStringResources& strings) const {
  if (column > PART_COLUMN_VALUE) {
    return;
  }
  if (column != PART_COLUMN_VALUE) {
    CRawItemPart::GetColumnText(column, text, strings);
    return;
  }
  text = FormatDate(m_fileTime);
  FoldControlCharacters(text);
}

DWORD CFileTimePart::GetStreamSize() const { return kPartHeaderSize + 8; }

DWORD CFileTimePart::CreateStream(COutputStream& output) const {
  if (const DWORD error = WriteHeader(output); error != 0) {
    TraceLog("*: CRawItemPart::CreateStream() failed with error 0x%08X...\n", error);
    return error;
  }
  BYTE value[8];
  StoreU64LE(value, m_fileTime);
  if (const DWORD error = output.Write(value, sizeof(value)); error != 0) {
    TraceLog("*: Unable to store file time, error 0x%08X...\n", error);
    return error;
  }
  return 0;
}

void CFileTimePart::SetFileTime(ULONGLONG fileTime) {
  if (fileTime == m_fileTime) {
    return;
  }
  m_fileTime = fileTime;
  SetModified(true);
}
