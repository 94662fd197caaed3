#include "src/phonebook/CAddressPart.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/PartColumnText.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/CAddressStreamProcessing.h"
#include "src/streams/StreamEncoding.h"
#include "src/streams/TaggedItem.h"

namespace {

// The text format of the sub-parts: their item types are the low byte of their part types.
constexpr WORD kTextFormat = 0x0200;

// The order in which an address reads on one line.
constexpr WORD kDisplayOrder[] = {PBN_TYPE_STREET, PBN_TYPE_ADDREXT, PBN_TYPE_POBOX, PBN_TYPE_CITY,
                                  PBN_TYPE_STATE,  PBN_TYPE_COUNTRY, PBN_TYPE_ZIP};

}  // namespace

DWORD CAddressPart::Free() {
  DWORD result = 0;
  for (auto& [type, part] : m_subParts) {
    if (const DWORD error = part->Free(); error != 0) {
      TraceLog("Unable to free text part content, error 0x%08X", error);
      result = error;
    }
  }
  m_subParts.clear();
  return result;
}

void CAddressPart::GetColumnText(int column, std::u16string& text,
                                 const IStringResources& strings) const {
  if (column != PART_COLUMN_VALUE) {
    CRawItemPart::GetColumnText(column, text, strings);
    return;
  }
  text.clear();
  for (WORD type : kDisplayOrder) {
    const CTextPart* part = FindPart(type);
    if (part == nullptr || part->GetText().empty()) {
      continue;
    }
    if (!text.empty()) {
      text += u", ";
    }
    text += part->GetText();
  }
  FoldControlCharacters(text);
}

DWORD CAddressPart::GetStreamSize() const {
  DWORD size = 0;
  for (const auto& [type, part] : m_subParts) {
    if (!part->GetText().empty()) {
      size += kItemHeaderSize + static_cast<DWORD>(2 * part->GetText().size());
    }
  }
  return size == 0 ? 0 : kPartHeaderSize + size;
}

DWORD CAddressPart::CreateStream(COutputStream& output) const {
  if (GetStreamSize() == 0) {
    return 0;
  }
  if (const DWORD error = WriteHeader(output); error != 0) {
    return error;
  }
  DWORD result = 0;
  for (const auto& [type, part] : m_subParts) {
    const std::u16string_view text = part->GetText();
    if (text.empty()) {
      continue;
    }
    // The header and the units go out separately, as WriteItem does, so that a failing item
    // leaves the others in place.
    const StreamItemHeader header{ITEM_FORMAT_WTEXT, static_cast<WORD>(type & 0xFF),
                                  static_cast<DWORD>(2 * text.size())};
    BYTE bytes[kItemHeaderSize];
    EncodeItemHeader(header, bytes);
    DWORD error = output.Write(bytes, sizeof(bytes));
    if (error == 0) {
      error = WriteUtf16Units(output, text);
    }
    if (error != 0) {
      TraceLog("*: Unable to create item, error 0x%08X...\n", error);
      result = error;
    }
  }
  return result;
}

bool CAddressPart::IsEmpty() const {
  for (const auto& [type, part] : m_subParts) {
    if (!part->IsEmpty()) {
      return false;
    }
  }
  return true;
}

void CAddressPart::SetModified(bool modified) {
  CRawItemPart::SetModified(modified);
  for (auto& [type, part] : m_subParts) {
    part->SetModified(modified);
  }
}

void CAddressPart::SetOwner(CRawPhonebookItem* owner) {
  CRawItemPart::SetOwner(owner);
  for (auto& [type, part] : m_subParts) {
    part->SetOwner(owner);
  }
}

DWORD CAddressPart::AddPart(WORD type, std::u16string_view text) {
  try {
    if (text.empty()) {
      if (m_subParts.erase(type) != 0) {
        SetModified(true);
      }
      return 0;
    }
    // One search for both: where the sub-part is, or where it goes.
    auto found = m_subParts.lower_bound(type);
    if (found == m_subParts.end() || found->first != type) {
      found = m_subParts.emplace_hint(found, type, std::make_unique<CTextPart>(GetOwner(), type));
    }
    CTextPart& part = *found->second;
    part.SetText(text);
    if (part.IsModified()) {
      CRawItemPart::SetModified(true);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    TraceLog("*: CAddressPart::AddPart() ran out of memory!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CAddressPart::AddPart(WORD type, const WCHAR* text) {
  return AddPart(type, text == nullptr ? std::u16string_view() : std::u16string_view(text));
}

bool CAddressPart::AddPlainItems(const BYTE* pos, const BYTE* end, DWORD& result) {
  result = 0;
  for (const BYTE* at = pos; at != end;) {
    if (static_cast<std::size_t>(end - at) < kItemHeaderSize) {
      return false;
    }
    const std::size_t length = LoadU32LE(at + 4);
    if (LoadU16LE(at) != ITEM_FORMAT_WTEXT || !CAddressStreamProcessing::IsAddressTextType(LoadU16LE(at + 2)) ||
        length > 2 * kMaxPlainTextUnits || length > static_cast<std::size_t>(end - at) - kItemHeaderSize) {
      return false;
    }
    at += kItemHeaderSize + length;
  }
  char16_t units[kMaxPlainTextUnits];
  for (const BYTE* at = pos; at != end;) {
    const WORD type = LoadU16LE(at + 2);
    const DWORD length = LoadU32LE(at + 4);
    const BYTE* text = at + kItemHeaderSize;
    at += kItemHeaderSize + length;
    // The text up to its first zero unit, looked for four units at a time.
    const std::size_t count = length / 2;
    std::size_t size = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; size + 4 <= count; size += 4) {
        std::uint64_t lanes;
        std::memcpy(&lanes, text + 2 * size, sizeof(lanes));
        if (((lanes - 0x0001000100010001ull) & ~lanes & 0x8000800080008000ull) != 0) {
          break;
        }
      }
    }
    while (size < count && LoadU16LE(text + 2 * size) != 0) {
      ++size;
    }
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(units, text, size * sizeof(char16_t));
    } else {
      for (std::size_t i = 0; i < size; ++i) {
        units[i] = static_cast<char16_t>(LoadU16LE(text + 2 * i));
      }
    }
    if (const DWORD error = AddPart(static_cast<WORD>(kTextFormat | type), std::u16string_view(units, size));
        error != 0) {
      TraceLog("ProcessSubStream() failed with 0x%08X error", error);
      result = error;
    }
  }
  return true;
}

CTextPart* CAddressPart::FindPart(WORD type) const {
  const auto found = m_subParts.find(type);
  return found == m_subParts.end() ? nullptr : found->second.get();
}
