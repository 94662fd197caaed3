// A date or date and time (formats PBN_FORMAT_DATETIME and PBN_FORMAT_DATETIMEEX), held as a
// FILETIME: 100 ns ticks since 1601-01-01 UTC, 0 for no date.
#pragma once

#include <string>

#include "src/contacts/CEntryPart.h"

namespace newapi {

class CDatetimeEntryPart : public CEntryPart {
public:
  // Values below this lie within the first 365 days after 1601-01-01: phones store a
  // birthday without a year that way, so the text shows the current year instead.
  static constexpr ULONGLONG kFirstYearEnd = 315360000000000ull;

  // format: PBN_FORMAT_DATETIME (date and time) or PBN_FORMAT_DATETIMEEX (date only), fixed
  // for the part's life.
  explicit CDatetimeEntryPart(WORD format);
  CDatetimeEntryPart(const CDatetimeEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override { return m_format; }
  void Clear() override;
  [[nodiscard]] bool IsEmpty() const override { return m_value == 0; }
  // Copies only between parts of the same format: a date-only value is not a time.
  void Assign(const CEntryPart& other) override;
  // Compares the values whatever the formats.
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  // Local time in the C library's current locale: "%x" for the date-only format, "%x %X"
  // otherwise; empty for no date or a value the calendar cannot show.
  [[nodiscard]] std::u16string GetText() const override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;

  [[nodiscard]] ULONGLONG GetValue() const { return m_value; }
  // Modified when the value differs from the one held.
  void SetValue(ULONGLONG value);

private:
  ULONGLONG m_value = 0;
  WORD m_format;
};

}  // namespace newapi
