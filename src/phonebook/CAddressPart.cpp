/*
 * Keeps a postal address as a map from text type to text sub-part, and turns it into a display
 * line or a run of tagged items. Edits go through AddPart, which makes, updates or removes one
 * sub-part. Decoded payloads arrive by AddPlainItems, which fills an existing part, or by
 * MakeDecodedInBlock, which builds a new one inside the entry's arena. Both measure the payload
 * first and then walk it again relying on those bounds checks. A text that cannot be placed in the
 * arena by AddPlainItems ends up in AddPart.
 */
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
  // Cleared even after a failure, so a sub-part whose content could not be freed is deleted as
  // well.
  m_subParts.clear();
  return result;
}

void CAddressPart::GetColumnText(int column, std::u16string& text,
                                 const IStringResources& strings) const {
  if (column != PART_COLUMN_VALUE) {
    CRawItemPart::GetColumnText(column, text, strings);
    return;
  }
  // Must start empty, since the emptiness of the text decides whether a separator is due. City
  // "Bonn" and zip "53111" give "Bonn, 53111", with nothing for the missing fields.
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

// Skips empty texts just as CreateStream does; the two must agree. "Bonn" and "53111" give 4 + (8
// + 8) + (8 + 10) = 38.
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
  // A failing header ends the write at once, unlike a failing item below, which is only
  // remembered.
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

// Sub-parts are made with the address's own owner, so they have to follow when it changes.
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
      // The lower bound doubles as the insertion hint, which keeps the map in the ascending type
      // order that the record is written in.
      found = m_subParts.emplace_hint(found, type, std::make_unique<CTextPart>(GetOwner(), type));
    }
    CTextPart& part = *found->second;
    part.SetText(text);
    if (part.IsModified()) {
      // The base version is called on purpose: the override would mark every sibling sub-part as
      // modified too.
      CRawItemPart::SetModified(true);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    TraceLog("*: CAddressPart::AddPart() ran out of memory!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CAddressPart::AddPart(WORD type, const WCHAR* text) {
  // A null pointer counts as an empty text and so removes the sub-part of that type.
  return AddPart(type, text == nullptr ? std::u16string_view() : std::u16string_view(text));
}

// On false the two counts cover only the items before the rejected one and mean nothing to the
// caller.
bool CAddressPart::MeasurePlainItems(const BYTE* pos, const BYTE* end, std::size_t& fields,
                                     std::size_t& blockBytes) {
  fields = 0;
  blockBytes = 0;
  for (const BYTE* at = pos; at != end;) {
    if (static_cast<std::size_t>(end - at) < kItemHeaderSize) {
      return false;
    }
    const std::size_t length = LoadU32LE(at + 4);
    // The header check above keeps the subtraction from wrapping. An item claiming 10 bytes with 6
    // left after its header is refused, so the walk can never step past the end and is sure to
    // meet it exactly.
    if (LoadU16LE(at) != ITEM_FORMAT_WTEXT || !CAddressStreamProcessing::IsAddressTextType(LoadU16LE(at + 2)) ||
        length > 2 * kMaxPlainTextUnits || length > static_cast<std::size_t>(end - at) - kItemHeaderSize) {
      return false;
    }
    at += kItemHeaderSize + length;
    ++fields;
    // Counts the full item length, although the text may stop earlier at a zero unit, so the
    // text's share is an upper bound.
    blockBytes += CItemArena::ObjectBytes(sizeof(CTextPart)) + CItemArena::UnitBytes(length / 2) +
                  CItemArena::ObjectBytes(kSubPartNodeBytes);
  }
  return true;
}

namespace {

// The units of a wide text of `count` units up to its first zero unit, looked for four units
// at a time.
std::size_t UnitsBeforeZero(const BYTE* text, std::size_t count) {
  std::size_t size = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; size + 4 <= count; size += 4) {
      std::uint64_t lanes;
      // Copied rather than read through a cast pointer, because the payload need not be aligned
      // for 64-bit access.
      std::memcpy(&lanes, text + 2 * size, sizeof(lanes));
      // Nonzero exactly when one of the four units is zero: 0x0000 - 1 borrows and leaves the top
      // bit set, while 0x0041 gives 0x0040 and 0x8001 is masked out by its own top bit. A borrow
      // can also flag a higher unit, so this only stops the loop, and the one below finds the
      // exact place.
      if (((lanes - 0x0001000100010001ull) & ~lanes & 0x8000800080008000ull) != 0) {
        break;
      }
    }
  }
  while (size < count && LoadU16LE(text + 2 * size) != 0) {
    ++size;
  }
  return size;
}

void CopyUnits(char16_t* to, const BYTE* text, std::size_t units) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, text, units * sizeof(char16_t));
  } else {
    for (std::size_t i = 0; i < units; ++i) {
      to[i] = static_cast<char16_t>(LoadU16LE(text + 2 * i));
    }
  }
}

}  // namespace

bool CAddressPart::AddPlainItems(const BYTE* pos, const BYTE* end, DWORD& result) {
  result = 0;
  // Measured before anything changes, so a refused payload leaves the part as it was for the
  // general reader.
  if (std::size_t fields = 0, blockBytes = 0; !MeasurePlainItems(pos, end, fields, blockBytes)) {
    return false;
  }
  // A part the decoder just made in its entry's block takes its sub-parts into the block too,
  // while the block is the decode's alone.
  CItemArena* block = GetHeldArena();
  if (block != nullptr && (!block->IsPrivate() || !m_subParts.empty())) {
    block = nullptr;
  }
  if (block != nullptr) {
    // The map is known to be empty here, so replacing it by one that uses the block's allocator
    // loses no sub-part.
    m_subParts = SubParts(SubParts::allocator_type(block));
  }
  for (const BYTE* at = pos; at != end;) {
    const WORD type = LoadU16LE(at + 2);
    const DWORD length = LoadU32LE(at + 4);
    const BYTE* text = at + kItemHeaderSize;
    at += kItemHeaderSize + length;
    const std::size_t units = UnitsBeforeZero(text, length / 2);
    // The item type is only the low byte: 0x0B becomes the part type 0x020B. A failure does not
    // stop the loop; later texts are still tried and the last error is kept.
    if (const DWORD error = AddDecodedPart(static_cast<WORD>(kTextFormat | type), text, units, block); error != 0) {
      TraceLog("ProcessSubStream() failed with 0x%08X error", error);
      result = error;
    }
  }
  return true;
}

CAddressPart* CAddressPart::MakeDecodedInBlock(CRawPhonebookItem* owner, WORD type, const BYTE* pos,
                                               const BYTE* end, CItemArena& block, CIdReservation& ids) {
  constexpr std::size_t kPartBytes = CItemArena::ObjectBytes(sizeof(CTextPart));
  constexpr std::size_t kAddressBytes = CItemArena::ObjectBytes(sizeof(CAddressPart));
  std::size_t fields = 0;
  std::size_t blockBytes = 0;
  // Room for everything is checked before the first carve, so returning null leaves the block
  // untouched.
  if (!MeasurePlainItems(pos, end, fields, blockBytes) || block.GetFree() < kAddressBytes + blockBytes) {
    return nullptr;
  }
  // A repeated type replaces, and an empty text removes, as AddPart does: the general way.
  WORD previous = 0;
  for (const BYTE* at = pos; at != end;) {
    const WORD subType = static_cast<WORD>(kTextFormat | LoadU16LE(at + 2));
    const DWORD length = LoadU32LE(at + 4);
    // Each type carries the 0x0200 bit, so the first one always exceeds the initial 0. After
    // 0x020B and 0x020C, a second 0x020B is not greater than the last and sends the payload the
    // general way.
    if (subType <= previous || UnitsBeforeZero(at + kItemHeaderSize, length / 2) == 0) {
      return nullptr;
    }
    previous = subType;
    at += kItemHeaderSize + length;
  }
  // Held by a unique_ptr until the end, so an exception while a node is added destroys the address
  // together with the sub-parts it already has.
  std::unique_ptr<CAddressPart> address(
      ::new (block.Carve(kAddressBytes)) CAddressPart(owner, type, InBlock{block, false, ids.Take()}));
  address->m_subParts = SubParts(SubParts::allocator_type(&block));
  for (const BYTE* at = pos; at != end;) {
    const WORD subType = static_cast<WORD>(kTextFormat | LoadU16LE(at + 2));
    const DWORD length = LoadU32LE(at + 4);
    const BYTE* text = at + kItemHeaderSize;
    at += kItemHeaderSize + length;
    const std::size_t units = UnitsBeforeZero(text, length / 2);
    char16_t* const placed = block.CarveUnits(units);
    CopyUnits(placed, text, units);
    std::unique_ptr<CTextPart> part(
        ::new (block.Carve(kPartBytes)) CTextPart(owner, subType, InBlock{block, false, ids.Take()}, placed, units));
    // The types were checked to ascend, so the end is the right hint for each one.
    address->m_subParts.emplace_hint(address->m_subParts.end(), subType, std::move(part));
  }
  return address.release();
}

DWORD CAddressPart::AddDecodedPart(WORD type, const BYTE* text, std::size_t units, CItemArena* block) {
  constexpr std::size_t kPartBytes = CItemArena::ObjectBytes(sizeof(CTextPart));
  // Texts with no units are kept out of this branch, because AddPart has to treat them as a
  // removal. The room asked for covers the sub-part and its text; the node is left to the map's
  // allocator.
  if (block != nullptr && units != 0 && block->GetFree() >= kPartBytes + CItemArena::UnitBytes(units)) {
    try {
      // What AddPart does for a type not held yet, with the sub-part and its text in the block.
      if (auto found = m_subParts.lower_bound(type); found == m_subParts.end() || found->first != type) {
        char16_t* const placed = block->CarveUnits(units);
        CopyUnits(placed, text, units);
        void* const place = block->Carve(kPartBytes);
        std::unique_ptr<CTextPart> part(
            ::new (place) CTextPart(GetOwner(), type, InBlock{*block, false, NextUniqueId()}, placed, units));
        // A sub-part given its first text is modified, and so is the address.
        part->SetModified(true);
        m_subParts.emplace_hint(found, type, std::move(part));
        CRawItemPart::SetModified(true);
        return 0;
      }
    } catch (const std::bad_alloc&) {
      TraceLog("*: CAddressPart::AddPart() ran out of memory!!!\n");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  // Large enough because MeasurePlainItems refuses items of more than 2 x 256 bytes. The copy also
  // gives AddPart aligned units in native byte order.
  char16_t copy[kMaxPlainTextUnits];
  CopyUnits(copy, text, units);
  return AddPart(type, std::u16string_view(copy, units));
}

// The map keeps ownership: the pointer is dead once AddPart removes that type or Free clears the
// map.
CTextPart* CAddressPart::FindPart(WORD type) const {
  const auto found = m_subParts.find(type);
  return found == m_subParts.end() ? nullptr : found->second.get();
}
