/*
 * Keeps an item part's content as an owned byte buffer, shows it as a label or as text, and writes
 * it back out behind the part's header. SetData fills the buffer and Free drops it. Both change
 * pointer and size together, so a size above 0 means there is a buffer, and GetValue and
 * CreateStream rely on that.
 */
#include "src/phonebook/CBLOBPart.h"

#include <cstring>
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/PartColumnText.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/ByteOrder.h"

// Leaves the modified mark alone, unlike SetData with size 0.
DWORD CBLOBPart::Free() {
  m_data.reset();
  m_size = 0;
  return 0;
}

void CBLOBPart::GetColumnText(int column, std::u16string& text,
                              const IStringResources& strings) const {
  if (column > PART_COLUMN_VALUE) {
    return;
  }
  if (column != PART_COLUMN_VALUE) {
    CRawItemPart::GetColumnText(column, text, strings);
    return;
  }
  UINT id = IDS_PART_BINARY;
  switch (GetType()) {
    case PBN_TYPE_HINT_GROUP:
      id = IDS_PART_HINT_GROUP;
      break;
    case PBN_TYPE_HINT_PICTURE:
    case PBN_TYPE_ITEMPICTURE:
      id = IDS_PART_HINT_PICTURE;
      break;
    case PBN_TYPE_HINT_RINGTONE:
      id = IDS_PART_HINT_RINGTONE;
      break;
    case PBN_TYPE_HINT_VOICEDIAL:
      id = IDS_PART_HINT_VOICEDIAL;
      break;
    // Keeps the binary label set above; unlike the default case, it is not logged.
    case PBN_TYPE_HINT_UNKNOWN:
      break;
    default:
      TraceLog("*: Unknown item type: 0x%04X...\n", GetType());
      break;
  }
  text = strings.LoadString(id);
  FoldControlCharacters(text);
}

std::u16string CBLOBPart::GetValue() const {
  std::u16string value;
  if (m_data == nullptr) {
    return value;
  }
  // The bytes need not hold a terminator: the text ends at the first zero unit or at the
  // end of the data, whichever comes first.
  const DWORD units = m_size / 2;
  // An odd last byte is dropped: 5 bytes give 2 units, read at offsets 0 and 2.
  for (DWORD i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(LoadU16LE(m_data.get() + 2 * i));
    if (unit == 0) {
      break;
    }
    value.push_back(unit);
  }
  return value;
}

DWORD CBLOBPart::GetStreamSize() const { return kPartHeaderSize + m_size; }

DWORD CBLOBPart::CreateStream(COutputStream& output) const {
  if (const DWORD error = WriteHeader(output); error != 0) {
    TraceLog("*: CItemPart::CreateStream() failed with 0x%08X error...\n", error);
    return error;
  }
  // Without data there is no buffer to hand over, and the header alone counts as success.
  if (m_size == 0) {
    return 0;
  }
  if (const DWORD error = output.Write(m_data.get(), m_size); error != 0) {
    TraceLog("*: Unable to write BLOB content, error 0x%08X...\n", error);
    return error;
  }
  return 0;
}

// The old bytes are released before the copy, so `data` must not point into this part's own
// buffer.
DWORD CBLOBPart::SetData(const BYTE* data, DWORD size) {
  m_data.reset();
  m_size = 0;
  // Set ahead of the early returns, so that clearing the part marks it too.
  SetModified(true);
  if (size == 0 || data == nullptr) {
    return 0;
  }
  m_data.reset(new (std::nothrow) BYTE[size]);
  if (m_data == nullptr) {
    TraceLog("*: Unable to allocate %d bytes for BLOB buffer!!!\n", size);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  std::memcpy(m_data.get(), data, size);
  m_size = size;
  return 0;
}
