// A date (record format 0x0400, birthdays and anniversaries): 8 bytes, a FILETIME, low 32 bits
// first. A date in the year 1601 stands for a day without a year.
#pragma once

#include "src/phonebook/CRawItemPart.h"

class CFileTimePart : public CRawItemPart {
public:
  CFileTimePart(CRawPhonebookItem* owner, WORD type, ULONGLONG fileTime = 0)
      : CRawItemPart(owner, type), m_fileTime(fileTime) {}
  // A decoded part in its item's block.
  CFileTimePart(CRawPhonebookItem* owner, WORD type, InBlock placed, ULONGLONG fileTime) noexcept
      : CRawItemPart(owner, type, placed), m_fileTime(fileTime) {}

  // Column 2: the local date ("%x"), with the current year for a date before 1602. Columns
  // above 2 leave the text as it was.
  void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const override;
  // 12.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  [[nodiscard]] bool IsEmpty() const override { return false; }

  [[nodiscard]] ULONGLONG GetFileTime() const { return m_fileTime; }
  // A different value marks the part modified.
  void SetFileTime(ULONGLONG fileTime);

  // FILETIME values below this lie in the year 1601.
  static constexpr ULONGLONG kFirstYearEnd = 315360000000000ull;

private:
  ULONGLONG m_fileTime;
};
