/*
 * Copies values from classic phonebook parts into contact entry parts. ReadClassicPart picks a
 * reader by the classic part's format, and ReadIf lets it run only if both objects have the
 * classes it expects. Text, number, date and address readers store the value first and clear the
 * modified state afterwards, so that loading a contact does not look like an edit. The byte-string
 * and account readers leave the copying to the entry part itself.
 */
#include "src/contacts/EntryPartReaders.h"

#include <string>

#include "platform/win/FileTime.h"
#include "src/contacts/CAccountEntryPart.h"
#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CAudioEntryPart.h"
#include "src/contacts/CDatetimeEntryPart.h"
#include "src/contacts/CExtraEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPictureEntryPart.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/CUnknownEntryPart.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CBLOBPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/CTextPart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

// The reader applies only when both sides are of the classes it expects.
template <typename Classic, typename Part, typename Reader>
void ReadIf(const CRawItemPart& classic, CEntryPart& part, Reader reader) {
  const auto* from = dynamic_cast<const Classic*>(&classic);
  auto* to = dynamic_cast<Part*>(&part);
  if (from != nullptr && to != nullptr) {
    reader(*from, *to);
  }
}

// Counts in UTF-16 units, and a limit of 0 keeps the whole text: "Anna" with a limit of 3 becomes
// "Ann".
std::u16string CutToLimit(std::u16string text, DWORD maxLength) {
  if (maxLength != 0 && text.size() > maxLength) {
    text.resize(maxLength);
  }
  return text;
}

void ReadText(const CTextPart& classic, CTextEntryPart& part) {
  part.SetText(CutToLimit(classic.GetValue(), part.GetMaxLength()));
  // Must follow SetText, which marks the part modified when the text differs.
  part.SetModified(false);
}

void ReadNumber(const CNumberPart& classic, CNumberEntryPart& part) {
  part.SetNumber(CutToLimit(classic.GetValue(), part.GetMaxLength()));
  part.SetModified(false);
  // The item decides which number is its default (the first one, or the marked ones).
  const CRawPhonebookItem* item = classic.GetOwner();
  // Without an owning item there is nothing to decide between numbers, so the part's own mark is
  // used.
  part.SetDefault(item != nullptr ? item->IsDefaultPart(classic) : classic.GetDefaultMark());
  part.SetNumberType(classic.GetNumberType());
}

void ReadTimestamp(const CTimestampPart& classic, CDatetimeEntryPart& part) {
  part.SetValue(TimestampToFileTime(classic.GetTime()));
  part.SetModified(false);
}

void ReadFileTime(const CFileTimePart& classic, CDatetimeEntryPart& part) {
  part.SetValue(classic.GetFileTime());
  part.SetModified(false);
}

void ReadAddress(const CAddressPart& classic, CAddressEntryPart& part) {
  // Fields that the classic address lacks would otherwise keep their earlier text.
  part.Clear();
  for (const auto& [type, text] : classic.GetSubParts()) {
    // A subpart type without a field in the entry is skipped. Each field is read as a text of its
    // own, so its own length limit applies.
    if (CTextEntryPart* field = part.GetField(type)) {
      ReadText(*text, *field);
    }
  }
  // The address's own state, which Clear may have set; its fields are already clean.
  part.CEntryPart::SetModified(false);
}

void ReadPicture(const CPicturePart& classic, CPictureEntryPart& part) {
  part.SetMimeType(classic.GetMimeType());
  part.SetLinked(classic.IsLinked() ? 1 : 0);
  part.SetFileName(classic.GetFileName());
  (void)part.ReadItemPart(classic);
}

// Serves audio, extra and hint parts alike. ReadIf checks for the concrete entry class before the
// call, so bytes of one kind do not end up in a part of another.
void ReadBytes(const CBLOBPart& classic, CBLOBEntryPart& part) { (void)part.ReadItemPart(classic); }

void ReadAccount(const CAccountPart& classic, CAccountEntryPart& part) { (void)part.ReadItemPart(classic); }

}  // namespace

ULONGLONG TimestampToFileTime(DWORD time) {
  if (time == kNoTimestamp) {
    return 0;
  }
  // The cast to a signed 32-bit value must come before the widening, or times before 1970 would
  // turn into late ones: 0xFFFFFFF0 is -16, sixteen seconds before 1970. Even the lowest such time
  // lies after 1601, where FILETIME starts, so the sum stays positive.
  const auto seconds = static_cast<LONGLONG>(static_cast<std::int32_t>(time));
  return static_cast<ULONGLONG>(seconds * static_cast<LONGLONG>(kFileTimeTicksPerSecond) +
                                static_cast<LONGLONG>(kFileTimeUnixEpoch));
}

// The result is 0 even when the classes do not match and nothing was copied, so a caller cannot
// tell the two cases apart by it.
DWORD ReadClassicPart(const CRawItemPart& classic, CEntryPart& part) {
  switch (classic.GetFormat()) {
    case PBN_FORMAT_NUMBER:
      ReadIf<CNumberPart, CNumberEntryPart>(classic, part, ReadNumber);
      break;
    case PBN_FORMAT_TEXT:
      ReadIf<CTextPart, CTextEntryPart>(classic, part, ReadText);
      break;
    case PBN_FORMAT_DATETIME:
      ReadIf<CTimestampPart, CDatetimeEntryPart>(classic, part, ReadTimestamp);
      break;
    case PBN_FORMAT_DATETIMEEX:
      ReadIf<CFileTimePart, CDatetimeEntryPart>(classic, part, ReadFileTime);
      break;
    case PBN_FORMAT_ADDRESS:
      ReadIf<CAddressPart, CAddressEntryPart>(classic, part, ReadAddress);
      break;
    case PBN_FORMAT_PICTURE:
      ReadIf<CPicturePart, CPictureEntryPart>(classic, part, ReadPicture);
      break;
    case PBN_FORMAT_AUDIO:
      ReadIf<CBLOBPart, CAudioEntryPart>(classic, part, ReadBytes);
      break;
    case PBN_FORMAT_EXTRA:
      // A long enough account record is an account part; a short one stays bytes, which an
      // account entry cannot take.
      ReadIf<CBLOBPart, CExtraEntryPart>(classic, part, ReadBytes);
      // The format does not tell accounts from other extra records, so both readers are tried and
      // the classes of the two parts decide.
      ReadIf<CAccountPart, CAccountEntryPart>(classic, part, ReadAccount);
      break;
    case PBN_FORMAT_UNKNOWN:
      ReadIf<CBLOBPart, CUnknownEntryPart>(classic, part, ReadBytes);
      break;
    default:
      // Special types and the account format carry no value a classic part holds.
      break;
  }
  return 0;
}

}  // namespace newapi
