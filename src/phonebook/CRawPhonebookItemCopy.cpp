// CRawPhonebookItem::CopyFrom: an item made a copy of another, part by part.
#include <new>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"

// Empties the item, takes over the source's index, label, names and flags, then rebuilds the
// source's parts one at a time through CopyPart. Parts are visited in source order because
// lastNumber travels from call to call: a timestamp binds to the number copied most recently. A
// part that fails does not end the loop, and the last error wins: if the second and fourth parts
// fail, the fourth's code is returned. Running out of memory before the parts returns at once.
DWORD CRawPhonebookItem::CopyFrom(const CRawPhonebookItem& source, bool copySyncId) {
  // Freeing first would destroy the very content to be copied.
  if (&source == this) {
    return 0;
  }
  // A failure here does not stop the copy; its code is returned unless a part's error replaces it.
  DWORD result = FreeContent();
  try {
    m_index = source.m_index;
    m_label.Assign(source.m_label.View());
    for (const WORD type : CNameFields::kTypes) {
      if (const CItemText* slot = source.m_names.Find(type); slot != nullptr && !slot->IsEmpty()) {
        m_names.Make(type)->Assign(slot->View());
      }
    }
    if (copySyncId) {
      // The bytes are duplicated, so the two items never share one identifier buffer.
      m_syncId = source.m_syncId != nullptr ? std::make_unique<std::vector<BYTE>>(*source.m_syncId)
                                            : nullptr;
    }
  } catch (const std::bad_alloc&) {
    TraceLog("*: CRawPhonebookItem::CopyFrom() ran out of memory!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  SetFlags(source.GetFlags());

  const CNumberPart* lastNumber = nullptr;
  for (const auto& part : source.m_parts) {
    if (const DWORD error = CopyPart(*part, lastNumber); error != 0) {
      result = error;
    }
  }
  // Set after the adds, so the source's state has the last word. The base class version is named
  // because the item's own SetModified also reaches the parts and would overwrite what CopyPart
  // gave them.
  CClassStream::SetModified(source.IsModified());
  return result;
}

DWORD CRawPhonebookItem::CopyPart(const CRawItemPart& source, const CNumberPart*& lastNumber) {
  // An add can succeed without making a part, so success alone does not tell whether the last part
  // is new.
  const std::size_t partsBefore = m_parts.size();
  DWORD error = 0;
  try {
    switch (source.GetFormat()) {
      case PBN_FORMAT_NUMBER: {
        // A text part that is not a CNumberPart still has a number to copy and gets the default
        // number type; without text the part is refused.
        const auto* text = dynamic_cast<const CTextPart*>(&source);
        const auto* number = dynamic_cast<const CNumberPart*>(&source);
        if (text == nullptr) {
          TraceLog("*: Unhandled part format: %d\n", source.GetFormat());
          return ERROR_VOR_GENERIC;
        }
        // A copy keeps the text as it is; only new input is normalised.
        auto copy = std::make_unique<CNumberPart>(
            this, source.GetType(), text->GetText(),
            number != nullptr ? number->GetNumberType() : kDefaultNumberType);
        auto* added = static_cast<CNumberPart*>(Append(std::move(copy)));
        if (added == nullptr) {
          // Read before TraceLog, which could change the thread's last error.
          error = GetLastError();
          TraceLog("*: Unableto add number part into item, error 0x%08X...\n", error);
          break;
        }
        lastNumber = added;
        break;
      }
      case PBN_FORMAT_TEXT: {
        const auto* text = dynamic_cast<const CTextPart*>(&source);
        error = AddText(source.GetType(), text != nullptr ? std::u16string_view(text->GetText())
                                                          : std::u16string_view());
        break;
      }
      case PBN_FORMAT_DATETIMEEX: {
        const auto* date = dynamic_cast<const CFileTimePart*>(&source);
        if (AddFileTimePart(source.GetType(), date != nullptr ? date->GetFileTime() : 0) == nullptr) {
          error = GetLastError();
        }
        break;
      }
      case PBN_FORMAT_DATETIME: {
        const auto* timestamp = dynamic_cast<const CTimestampPart*>(&source);
        // A timestamp with no number copied before it is left out and counts as success; no empty
        // number is made for it, unlike in DecodeTimestamp.
        if (lastNumber == nullptr || timestamp == nullptr) {
          return 0;
        }
        CTimestampPart* added = AddTimestampPart(source.GetType(), lastNumber, timestamp->GetTime());
        if (added == nullptr) {
          return GetLastError();
        }
        // This case returns before the common tail, so it sets the origin itself.
        added->SetOrigin(&source);
        return 0;
      }
      case PBN_FORMAT_ADDRESS: {
        const auto* address = dynamic_cast<const CAddressPart*>(&source);
        CAddressPart* added = AddAddressPart(source.GetType());
        if (added == nullptr) {
          error = GetLastError();
          TraceLog("*: Unable to add address part into phonebook item, error 0x%08X...\n", error);
          break;
        }
        if (address == nullptr) {
          break;
        }
        // A field that fails does not stop the others; the address stays in the item with the
        // fields that were added.
        for (const auto& [type, sub] : address->GetSubParts()) {
          if (const DWORD subError = added->AddPart(type, std::u16string_view(sub->GetText()));
              subError != 0) {
            TraceLog("*: Unable to add text into address part, error 0x%08X...\n", subError);
            error = subError;
          }
        }
        break;
      }
      case PBN_FORMAT_PICTURE: {
        const auto* picture = dynamic_cast<const CPicturePart*>(&source);
        CPicturePart* added = AddPicturePart(source.GetType());
        if (added == nullptr) {
          error = GetLastError();
          TraceLog("*: AddPicturePart() failed with 0x%08X error...\n", error);
          break;
        }
        if (picture == nullptr) {
          break;
        }
        added->SetMimeType(std::string_view(picture->GetMimeType()));
        added->SetFileName(std::u16string_view(picture->GetFileName()), false);
        error = added->SetData(picture->GetData(), picture->GetSize());
        break;
      }
      case PBN_FORMAT_EXTRA:
      case PBN_FORMAT_UNKNOWN: {
        // The class decides, not the type: the decoder hands an account record under 12 bytes to
        // AddBLOBPart, so the account type alone does not prove a CAccountPart.
        if (const auto* account = dynamic_cast<const CAccountPart*>(&source); account != nullptr) {
          if (AddAccountPart(account->GetText1(), account->GetText2(), account->GetText3(),
                             account->GetText4(), account->GetFlag()) == nullptr) {
            error = GetLastError();
          }
          break;
        }
        const auto* blob = dynamic_cast<const CBLOBPart*>(&source);
        error = AddBLOBPart(source.GetType(), blob != nullptr ? blob->GetData() : nullptr,
                            blob != nullptr ? blob->GetSize() : 0);
        break;
      }
      default:
        if (source.GetType() == PBN_TYPE_EMPTY) {
          return 0;
        }
        TraceLog("*: Unhandled part format: %d\n", source.GetFormat());
        return ERROR_VOR_GENERIC;
    }
  } catch (const std::bad_alloc&) {
    // Falls through to the tail, since a part may already have been added when the memory ran out.
    error = ERROR_NOT_ENOUGH_MEMORY;
  }

  if (m_parts.size() == partsBefore) {
    return error;  // nothing added, or the value went into a name field or the identifier
  }
  // Relies on the adds placing a new part at the end of the list.
  CRawItemPart& copy = *m_parts.back();
  copy.SetOrigin(&source);
  // An incomplete copy keeps its origin but not the source's modified state or identifier, as with
  // a picture whose SetData failed.
  if (error == 0) {
    copy.SetModified(source.IsModified());
    copy.SetUniqueId(source.GetUniqueId());
  }
  return error;
}
