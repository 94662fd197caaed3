/*
 * Holds a date as one tick count and renders it as local text. Changes to the value record whether
 * it really changed, and Assign goes through SetValue to get the same treatment. GetText converts
 * the ticks to calendar fields, lets strftime format them for the locale, then turns the bytes
 * into UTF-16.
 */
#include "src/contacts/CDatetimeEntryPart.h"

#include <ctime>

#include "platform/win/CodePage.h"
#include "platform/win/FileTime.h"
#include "platform/win/TextConv.h"
#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

// The text is limited to what the display buffer of 100 characters holds, terminator included.
constexpr std::size_t kTextCapacity = 100;

std::u16string LocaleText(const char* text, std::size_t length) {
  if (length == 0) {
    return {};
  }
  // The first call only measures and the second converts. The length is passed explicitly, so no
  // terminator is counted; if either call fails, the bytes are read as UTF-8.
  const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (units <= 0) {
    return FromUtf8(std::string_view(text, length));
  }
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.data(), units) != units) {
    return FromUtf8(std::string_view(text, length));
  }
  return wide;
}

}  // namespace

CDatetimeEntryPart::CDatetimeEntryPart(WORD format) : m_format(PbnFormat(format)) {}

void CDatetimeEntryPart::Clear() {
  // Must come before the reset, because IsEmpty looks at m_value.
  NoteChange(!IsEmpty());
  m_value = 0;
}

void CDatetimeEntryPart::Assign(const CEntryPart& other) {
  if (other.GetFormat() != GetFormat()) {
    return;
  }
  const auto* date = dynamic_cast<const CDatetimeEntryPart*>(&other);
  if (date == nullptr) {
    return;
  }
  SetValue(date->m_value);
}

bool CDatetimeEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* date = dynamic_cast<const CDatetimeEntryPart*>(&other);
  return date != nullptr && date->m_value == m_value;
}

DWORD CDatetimeEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CDatetimeEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::unique_ptr<CEntryPart> CDatetimeEntryPart::Clone() const {
  return std::make_unique<CDatetimeEntryPart>(*this);
}

void CDatetimeEntryPart::SetValue(ULONGLONG value) {
  if (value == m_value) {
    return;
  }
  NoteChange(true);
  m_value = value;
}

std::u16string CDatetimeEntryPart::GetText() const {
  if (IsEmpty()) {
    return {};
  }
  const char* format = m_format == PBN_FORMAT_DATETIMEEX ? "%x" : "%x %X";
  std::tm local{};
  if (!FileTimeToLocalTm(U64ToFileTime(m_value), local)) {
    return {};
  }
  local.tm_wday = 0;
  local.tm_isdst = -1;
  // A value for 5 March 1601 is shown as 5 March of the current UTC year. The stored value stays
  // unchanged, and so does the shown year if gmtime_r fails.
  if (m_value < kFirstYearEnd) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (::gmtime_r(&now, &utc) != nullptr) {
      local.tm_year = utc.tm_year;
    }
  }
  // A multi-byte locale may need several bytes per character; the limit is applied to the
  // UTF-16 text below.
  char text[kTextCapacity * 4];
  // strftime returns 0 when the text does not fit and leaves the buffer undefined; LocaleText then
  // returns an empty string without reading it.
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  std::u16string wide = LocaleText(text, length);
  // Overlong text is dropped, not cut: 99 units pass, 100 give an empty string.
  if (wide.size() >= kTextCapacity) {
    return {};
  }
  return wide;
}

}  // namespace newapi
