/*
 * Turns a decoded item into text by walking its name fields and parts in the order the item gives
 * them. DumpItem builds the lines and leaves the value of a part to PartValue, which finds the
 * part's class by dynamic_cast and passes texts, numbers and times on to Quoted, Hex and DateText.
 * Nothing here changes the item or keeps state between calls. Types and dates that have no
 * readable form are printed as raw numbers, so the dump still shows them.
 */
#include "src/phonebook/tools/ItemDump.h"

#include <algorithm>
#include <cstdio>

#include "platform/win/FileTime.h"
#include "platform/win/TextConv.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CBLOBPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/tools/SampleBook.h"
#include "src/streams/StreamFlags.h"

namespace {

// Quoted the way the sample texts quote: "" inside stands for one quote.
std::string Quoted(std::u16string_view text) {
  std::string out = "\"";
  // Going byte by byte is enough in UTF-8: the quote's byte never occurs inside a multi-byte
  // character.
  for (const char c : ToUtf8(text)) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  return out + "\"";
}

// `digits` is the least width, not a limit: 0x2A with 4 digits gives "0x002A", and a wider value
// is printed whole. The longest result, "0x" and eight digits, fits the buffer.
std::string Hex(DWORD value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string DateText(ULONGLONG fileTime) {
  SYSTEMTIME time{};
  const FILETIME value = U64ToFileTime(fileTime);
  // A count beyond the range of FILETIME dates cannot be split into a date; the raw number is
  // printed instead.
  if (!FileTimeToSystemTime(&value, &time)) {
    return "FILETIME " + std::to_string(fileTime);
  }
  char text[48];
  // kSampleNoYear marks a date without a year, which is written with dashes in its place: 9 May
  // becomes "--05-09".
  if (time.wYear == kSampleNoYear) {
    std::snprintf(text, sizeof text, "--%02u-%02u", time.wMonth, time.wDay);
  } else {
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", time.wYear, time.wMonth, time.wDay);
  }
  std::string out = text;
  // The time is left out only when it is exactly kSampleBirthdayHourUtc:00:00. A value one minute
  // later prints as "2001-05-09" followed by its hour, minute and second in UTC.
  if (time.wHour != kSampleBirthdayHourUtc || time.wMinute != 0 || time.wSecond != 0) {
    std::snprintf(text, sizeof text, " %02u:%02u:%02u UTC", time.wHour, time.wMinute, time.wSecond);
    out += text;
  }
  return out;
}

std::string AddressFieldName(WORD type) {
  switch (type) {
    case PBN_TYPE_STREET:
      return "street";
    case PBN_TYPE_ADDREXT:
      return "extended";
    case PBN_TYPE_POBOX:
      return "pobox";
    case PBN_TYPE_CITY:
      return "city";
    case PBN_TYPE_STATE:
      return "state";
    case PBN_TYPE_ZIP:
      return "zip";
    case PBN_TYPE_COUNTRY:
      return "country";
    default:
      return TypeText(type);
  }
}

// The first cast that succeeds decides the form, so the order of the tests matters: a class
// derived from another one tested here has to come before its base, or it would be printed without
// its own details.
std::string PartValue(const CRawItemPart& part) {
  if (const auto* number = dynamic_cast<const CNumberPart*>(&part)) {
    return Quoted(number->GetText()) + "  number type " + Hex(number->GetNumberType(), 2);
  }
  if (const auto* text = dynamic_cast<const CTextPart*>(&part)) {
    return Quoted(text->GetText());
  }
  if (const auto* date = dynamic_cast<const CFileTimePart*>(&part)) {
    return DateText(date->GetFileTime());
  }
  if (const auto* stamp = dynamic_cast<const CTimestampPart*>(&part)) {
    // All bits set stands for a missing time. Other values are seconds since 1970 and are
    // converted to a FILETIME count, which is what DateText takes.
    const std::string when = stamp->GetTime() == 0xFFFFFFFFu
                                 ? "no time"
                                 : DateText(FileTimeToU64(TimeTToFileTime(static_cast<std::time_t>(stamp->GetTime()))));
    return when + "  of " + Quoted(stamp->GetValue());
  }
  if (const auto* address = dynamic_cast<const CAddressPart*>(&part)) {
    // In the order an address is written, whatever the order of the field types.
    static constexpr WORD kOrder[] = {PBN_TYPE_STREET, PBN_TYPE_ADDREXT, PBN_TYPE_POBOX,  PBN_TYPE_ZIP,
                                      PBN_TYPE_CITY,   PBN_TYPE_STATE,   PBN_TYPE_COUNTRY};
    std::string out;
    auto add = [&](WORD type, const CTextPart& sub) {
      out += (out.empty() ? "" : ", ") + AddressFieldName(type) + " " + Quoted(sub.GetText());
    };
    for (const WORD type : kOrder) {
      if (const CTextPart* sub = address->FindPart(type)) {
        add(type, *sub);
      }
    }
    // Second pass for field types that kOrder does not list, so that they are printed after the
    // known ones instead of being dropped.
    for (const auto& [type, sub] : address->GetSubParts()) {
      if (std::find(std::begin(kOrder), std::end(kOrder), type) == std::end(kOrder)) {
        add(type, *sub);
      }
    }
    return out.empty() ? "(no fields)" : out;
  }
  if (const auto* picture = dynamic_cast<const CPicturePart*>(&part)) {
    std::string out = picture->GetMimeType().empty() ? "(no MIME type)" : picture->GetMimeType();
    if (!picture->GetFileName().empty()) {
      out += (picture->IsLinked() ? "  linked to " : "  ") + Quoted(picture->GetFileName());
    }
    return out + "  " + std::to_string(picture->GetSize()) + " bytes";
  }
  if (const auto* account = dynamic_cast<const CAccountPart*>(&part)) {
    return Quoted(account->GetText1()) + " " + Quoted(account->GetText2()) + " " + Quoted(account->GetText3()) + " " +
           Quoted(account->GetText4()) + (account->GetFlag() ? "  flag" : "");
  }
  if (const auto* blob = dynamic_cast<const CBLOBPart*>(&part)) {
    const std::u16string text = blob->GetValue();
    std::string out = std::to_string(blob->GetSize()) + " bytes";
    // The size is always given; the text goes in front of it only when the part yields one.
    if (!text.empty()) {
      out = Quoted(text) + "  " + out;
    }
    return out;
  }
  return "(no value)";
}

}  // namespace

// Four digits because a type is a 16-bit value: an unnamed type 0x1F prints as "0x001F".
std::string TypeText(WORD type) {
  if (const char* name = GetTypeName(type)) {
    return name;
  }
  return Hex(type, 4);
}

std::string DumpItem(const CRawPhonebookItem& item, DWORD streamSize) {
  std::string out = "stream " + std::to_string(item.GetStreamId()) + "  index ";
  out += item.GetIndex() == kNoItemIndex ? std::string("none") : std::to_string(item.GetIndex());
  if (item.IsEmpty()) {
    out += "  empty";
  } else {
    out += "  label " + Quoted(item.GetLabel());
  }
  out += "  " + std::to_string(streamSize) + " bytes";
  if ((item.GetFlags() & STREAM_FLAG_DAMAGED) != 0) {
    out += "  damaged";
  }
  if ((item.GetFlags() & STREAM_FLAG_UNKNOWN) != 0) {
    out += "  unknown data";
  }
  out += "\n";
  for (const auto& [type, text] : item.GetNameFields()) {
    out += "  " + TypeText(type) + "  " + Quoted(text) + "\n";
  }
  for (const auto& part : item.GetParts()) {
    out += "  " + TypeText(part->GetType()) + "  " + PartValue(*part);
    if (item.IsDefaultPart(*part)) {
      out += "  default";
    }
    out += "\n";
  }
  if (item.GetExtraFlag()) {
    out += "  extra flag\n";
  }
  // Only the length is printed, not the bytes of the id.
  if (!item.GetSyncId().empty()) {
    out += "  " + TypeText(PBN_TYPE_SYNCUNIQUEID) + "  " + std::to_string(item.GetSyncId().size()) + " bytes\n";
  }
  return out;
}
