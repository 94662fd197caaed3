// The encoder of CRawPhonebookItem and the size it writes.
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/StreamEncoding.h"

namespace {

// Stores the value low byte first, so 0x0200 goes out as 00 02. Each record header written in this
// file is two such words, the type and then the data size in bytes.
[[nodiscard]] DWORD WriteWord(COutputStream& output, WORD value) {
  BYTE bytes[2];
  StoreU16LE(bytes, value);
  return output.Write(bytes, sizeof(bytes));
}

}  // namespace

// Adds up the bytes that Encode writes, so a change to one must be matched in the other. The 8
// covers the index and the label length, 4 bytes each. A label of 3 units and one name of 5, with
// nothing else set, give 8 + 6 + 4 + 10 = 28. Limits are not tested here, so a size also comes
// back for an item whose label Encode refuses as too long.
DWORD CRawPhonebookItem::GetStreamSize() const {
  if (IsEmpty()) {
    return 4;
  }
  DWORD size = 8 + static_cast<DWORD>(2 * m_label.GetSize());
  for (const auto& part : m_parts) {
    size += part->GetStreamSize();
  }
  for (const WORD type : CNameFields::kTypes) {
    if (const CItemText* name = m_names.Find(type); name != nullptr && !name->IsEmpty()) {
      size += kPartHeaderSize + static_cast<DWORD>(2 * name->GetSize());
    }
  }
  if (m_extraFlag) {
    size += kPartHeaderSize;
  }
  if (const std::vector<BYTE>& syncId = GetSyncId(); !syncId.empty()) {
    size += kPartHeaderSize + static_cast<DWORD>(syncId.size());
  }
  return size;
}

// Runs Encode and commits the output only when the whole item went out. Running out of memory
// becomes an error code here, so it takes the same path to Abort as a failed write.
DWORD CRawPhonebookItem::CreateStream(COutputStream& output) const {
  DWORD error = 0;
  try {
    error = Encode(output);
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (error == 0) {
    error = output.Commit();
    if (error != 0) {
      TraceLog("*: Unable to commit stream data, error 0x%08X...\n", error);
    }
  }
  // A failed Commit ends here as well, so Abort runs before any error is returned.
  if (error != 0) {
    TraceLog("*: DWORD exception catched in CreateStream() with 0x%08X error...\n", error);
    output.Abort();
  }
  return error;
}

// Writes index, label length, label, parts, names, extra flag and synchronization identifier in
// that order and stops at the first error. Bytes written before the error are not taken back here;
// the caller has to abort the output, as CreateStream does.
DWORD CRawPhonebookItem::Encode(COutputStream& output) const {
  BYTE index[4];
  StoreU32LE(index, m_index);
  if (const DWORD error = output.Write(index, sizeof(index)); error != 0) {
    TraceLog("*: Cannot store index of number, error 0x%08X...\n", error);
    return error;
  }
  // An empty item ends after its index, without even a label length, which is why GetStreamSize
  // returns 4 for it.
  if (IsEmpty()) {
    return 0;
  }
  // The reader refuses longer labels as corrupt, so writing one would lose the whole entry
  // on the next read.
  if (m_label.GetSize() > kMaxLabelUnits) {
    TraceLog("*: Label of %u characters does not fit the stream!!!\n",
             static_cast<unsigned>(m_label.GetSize()));
    return ERROR_VOR_GENERIC;
  }
  BYTE length[4];
  // The length counts code units, not bytes: a label of 5 units stores 5 and is followed by 10
  // bytes.
  StoreU32LE(length, static_cast<DWORD>(m_label.GetSize()));
  if (const DWORD error = output.Write(length, sizeof(length)); error != 0) {
    TraceLog("*: Cannot store length of name, error 0x%08X...\n", error);
    return error;
  }
  if (!m_label.IsEmpty()) {
    if (const DWORD error = WriteUtf16Units(output, m_label.View()); error != 0) {
      TraceLog("*: Cannot store name, error 0x%08X...\n", error);
      return error;
    }
  }
  for (const auto& part : m_parts) {
    if (const DWORD error = part->CreateStream(output); error != 0) {
      TraceLog("*: pPart->CreateStream() failed with 0x%08X error...\n", error);
      return error;
    }
  }
  if (const DWORD error = EncodeNameFields(output); error != 0) {
    TraceLog("*: Unable to store single string, error 0x%08X...\n", error);
    return error;
  }
  // The presence of the record is the flag, so it is a header with size 0 and no data.
  if (m_extraFlag) {
    DWORD error = WriteWord(output, PBN_TYPE_EXTRA_FLAG);
    if (error == 0) {
      error = WriteWord(output, 0);
    }
    if (error != 0) {
      TraceLog("*: Unable to store extra flag, error 0x%08X...\n", error);
      return error;
    }
  }
  return EncodeSyncId(output);
}

// Writes one record for each name that holds text, in the order of kTypes. Missing and empty names
// get no record, just as GetStreamSize skips them.
DWORD CRawPhonebookItem::EncodeNameFields(COutputStream& output) const {
  for (const WORD type : CNameFields::kTypes) {
    const CItemText* slot = m_names.Find(type);
    const std::u16string_view text = slot != nullptr ? slot->View() : std::u16string_view();
    if (text.empty()) {
      continue;
    }
    const std::size_t bytes = 2 * text.size();
    // Tested before the type word goes out, because the size is narrowed to a WORD below: 32768
    // units are 65536 bytes, which the cast would turn into 0.
    if (bytes > kMaxPartDataSize) {
      TraceLog("*: Name of type 0x%04X does not fit a record!!!\n", type);
      return ERROR_VOR_GENERIC;
    }
    if (const DWORD error = WriteWord(output, type); error != 0) {
      TraceLog("*: Unable to store name type, error 0x%08X...\n", error);
      return error;
    }
    if (const DWORD error = WriteWord(output, static_cast<WORD>(bytes)); error != 0) {
      TraceLog("*: Unable to store size of name, error 0x%08X...\n", error);
      return error;
    }
    if (const DWORD error = WriteUtf16Units(output, text); error != 0) {
      TraceLog("*: Unable to store name, error 0x%08X...\n", error);
      return error;
    }
  }
  return 0;
}

// Writes the identifier's bytes unchanged after a header; an empty one gets no record. The size is
// in bytes already, so it is not doubled as for the names.
DWORD CRawPhonebookItem::EncodeSyncId(COutputStream& output) const {
  const std::vector<BYTE>& syncId = GetSyncId();
  if (syncId.empty()) {
    return 0;
  }
  if (syncId.size() > kMaxPartDataSize) {
    TraceLog("*: Synchronization identifier of %u bytes does not fit a record!!!\n",
             static_cast<unsigned>(syncId.size()));
    return ERROR_VOR_GENERIC;
  }
  if (const DWORD error = WriteWord(output, PBN_TYPE_SYNCUNIQUEID); error != 0) {
    TraceLog("*: Unable to store type of synchronization identifier, error 0x%08X...\n", error);
    return error;
  }
  if (const DWORD error = WriteWord(output, static_cast<WORD>(syncId.size())); error != 0) {
    TraceLog("*: Unable to store size of synchronization identifier, error 0x%08X...\n", error);
    return error;
  }
  if (const DWORD error = output.Write(syncId.data(), static_cast<DWORD>(syncId.size()));
      error != 0) {
    TraceLog("*: Unable to store synchronization identifier, error 0x%08X...\n", error);
    return error;
  }
  return 0;
}
