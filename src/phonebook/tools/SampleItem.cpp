/*
 * Turns one sample entry into an item and the item into stream bytes. BuildSampleItem sets the
 * label, then passes the fields in order to AddField, which picks the matching add call by the
 * format of the type and stops at the first failure. EncodeWithDefaultMarks later takes the plain
 * encoding apart again at the part boundaries and slips a mark in front of marked parts, relying
 * on GetStreamSize matching what each part wrote.
 */
#include "src/phonebook/tools/SampleItem.h"

#include <new>
#include <string>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/tools/AvatarPicture.h"
#include "src/streams/COutputGrowableStream.h"

namespace {

// The code of a part factory that gave null (it sets the thread's last error).
DWORD FactoryFailure() {
  const DWORD code = GetLastError();
  // A null part must not be reported as success, so a last error of 0 becomes the out-of-memory
  // code.
  return code != 0 ? code : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD AddField(const SSampleField& field, CPhonebookItem& item) {
  switch (PbnFormat(field.type)) {
    case PBN_FORMAT_NUMBER: {
      // The emptiness test has to come first because the text is indexed at 0; "+49" gets 0x91,
      // "112" the default type.
      const BYTE numberType = !field.text.empty() && field.text[0] == u'+' ? kInternationalNumberType : kDefaultNumberType;
      CNumberPart* number = item.AddNumberPart(field.type, field.text, numberType);
      if (number == nullptr) {
        return FactoryFailure();
      }
      number->SetDefaultMark(field.isDefault);
      return 0;
    }
    case PBN_FORMAT_TEXT:
      return item.AddText(field.type, field.text);
    case PBN_FORMAT_DATETIMEEX:
      return item.AddFileTimePart(field.type, field.fileTime) != nullptr ? 0 : FactoryFailure();
    case PBN_FORMAT_ADDRESS: {
      CAddressPart* address = item.AddAddressPart(field.type);
      if (address == nullptr) {
        return FactoryFailure();
      }
      for (const auto& [type, text] : field.address) {
        // The first failing sub-text ends the loop, and its code passes up through
        // BuildSampleItem.
        if (const DWORD code = address->AddPart(type, std::u16string_view(text))) {
          return code;
        }
      }
      return 0;
    }
    case PBN_FORMAT_PICTURE: {
      CPicturePart* picture = item.AddPicturePart(field.type);
      if (picture == nullptr) {
        return FactoryFailure();
      }
      const std::vector<BYTE> png = MakeAvatarPng(field.avatar.size, field.avatar.foreground, field.avatar.background);
      picture->SetMimeType(kAvatarMimeType);
      picture->SetFileName(field.avatar.fileName, false);
      return picture->SetData(png.data(), static_cast<DWORD>(png.size()));
    }
    case PBN_FORMAT_UNKNOWN: {
      // A group hint names its group in UTF-16LE, the way the part shows its value.
      std::vector<BYTE> bytes;
      // Low byte first: the unit 0x0041 becomes 41 00.
      for (const char16_t unit : field.text) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
      }
      return item.AddBLOBPart(field.type, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    default:
      // The parser makes no other kind of field.
      return ERROR_INVALID_DATA;
  }
}

}  // namespace

DWORD BuildSampleItem(const SSampleEntry& entry, CPhonebookItem& item) {
  try {
    item.SetLabel(entry.label);
    for (const SSampleField& field : entry.fields) {
      if (const DWORD code = AddField(field, item)) {
        return code;
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD EncodeWithDefaultMarks(const CRawPhonebookItem& item, std::vector<BYTE>& bytes) {
  // Cleared up front, so an encoder failure leaves the result empty. The size check in the loop
  // can return with a partly built copy, so the bytes count only when the code is 0.
  bytes.clear();
  COutputGrowableStream output;
  if (const DWORD code = item.CreateStream(output)) {
    return code;
  }
  const std::string& plain = output.GetData();
  // Copied as it stands, before any offset that assumes a label head is computed.
  if (item.IsEmpty()) {
    bytes.assign(plain.begin(), plain.end());
    return 0;
  }
  // Type 0xFE04 in little-endian order, then a zero length: 04 FE 00 00.
  static constexpr BYTE kMark[] = {static_cast<BYTE>(PBN_TYPE_EXTRA_DEFAULTMARK & 0xFF),
                                   static_cast<BYTE>(PBN_TYPE_EXTRA_DEFAULTMARK >> 8), 0, 0};
  // The parts are written first after the label, back to back, each GetStreamSize bytes.
  std::size_t at = 8 + 2 * item.GetLabel().size();
  // The head is 8 bytes plus 2 for each label unit, so a label of 4 units puts the first part at
  // offset 16.
  bytes.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(at));
  for (const auto& part : item.GetParts()) {
    const std::size_t size = part->GetStreamSize();
    if (at + size > plain.size()) {
      // A part that writes other than it announces: the marks would land inside records.
      return ERROR_INVALID_DATA;
    }
    if (part->GetDefaultMark()) {
      bytes.insert(bytes.end(), std::begin(kMark), std::end(kMark));
    }
    bytes.insert(bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(at),
                 plain.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  // Whatever the item wrote after its last part follows unchanged; the result is longer than the
  // plain stream by 4 bytes for each marked part.
  bytes.insert(bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(at), plain.end());
  return 0;
}
