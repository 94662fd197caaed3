/*
 * Keeps a picture's MIME type, file name and link flag beside the image bytes of its base class
 * and writes them to an item stream. CreateStream asks NeedsChunks which of two forms to use: one
 * record, with WriteHeader followed by WritePayload, or a run of chunk records cut by WriteChunks
 * from a buffered payload. GetPayloadSize and GetStreamSize work out the same sizes without
 * writing, so their conditions have to change together with those of the writers.
 */
#include "src/phonebook/CPicturePart.h"

#include <algorithm>
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/CPictureStreamProcessing.h"
#include "src/streams/StreamEncoding.h"
#include "src/streams/TaggedItem.h"

namespace {

constexpr WORD kChunkType = 0xFE01;
constexpr WORD kLastChunkType = 0xFE02;
// The 2 zero bytes and the picture's own type in front of the first chunk.
constexpr DWORD kChunkLead = 4;

// Divides rounding up: 16384 bytes give 1 chunk, 16385 give 2, and 0 gives 0.
DWORD ChunkCount(DWORD payloadSize, DWORD chunkSize) {
  return (payloadSize + chunkSize - 1) / chunkSize;
}

}  // namespace

// The picture's own fields are cleared even when the base class reports a failure, whose code is
// passed on.
DWORD CPicturePart::Free() {
  const DWORD result = CBLOBPart::Free();
  m_linked = false;
  m_fileName.clear();
  m_mimeType.clear();
  return result;
}

// A null name becomes an empty one, which is then left out of the payload. The exception is turned
// into a code here, so callers of the pointer forms see no throw.
DWORD CPicturePart::SetFileName(const WCHAR* fileName) {
  try {
    SetFileName(fileName == nullptr ? std::u16string_view() : std::u16string_view(fileName), false);
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CPicturePart::SetLinkedFileName(const WCHAR* fileName) {
  try {
    SetFileName(fileName == nullptr ? std::u16string_view() : std::u16string_view(fileName), true);
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CPicturePart::SetMimeType(const char* mimeType) {
  try {
    SetMimeType(mimeType == nullptr ? std::string_view() : std::string_view(mimeType));
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CPicturePart::SetData(const BYTE* data, DWORD size) { return CBLOBPart::SetData(data, size); }

void CPicturePart::SetFileName(std::u16string_view fileName, bool linked) {
  // Assigned first because it may throw; the link flag and the modified state then stay as they
  // were.
  m_fileName.assign(fileName);
  m_linked = linked;
  SetModified(true);
}

void CPicturePart::SetMimeType(std::string_view mimeType) {
  m_mimeType.assign(mimeType);
  SetModified(true);
}

// Counts an item only under the condition WritePayload writes it. The MIME type "image/png" adds
// kItemHeaderSize + 9, and a name of 5 UTF-16 units adds kItemHeaderSize + 10.
DWORD CPicturePart::GetPayloadSize() const {
  DWORD size = 0;
  if (!m_mimeType.empty()) {
    size += kItemHeaderSize + static_cast<DWORD>(m_mimeType.size());
  }
  if (!m_fileName.empty()) {
    size += kItemHeaderSize + static_cast<DWORD>(2 * m_fileName.size());
  }
  if (!m_linked && GetSize() != 0) {
    size += kItemHeaderSize + GetSize();
  }
  return size;
}

// Stops at the first error, so items written before it remain in the output.
DWORD CPicturePart::WritePayload(COutputStream& output) const {
  if (!m_mimeType.empty()) {
    const StreamItemHeader header{ITEM_FORMAT_ATEXT, PICTURE_ITEM_MIMETYPE,
                                  static_cast<DWORD>(m_mimeType.size())};
    BYTE bytes[kItemHeaderSize];
    EncodeItemHeader(header, bytes);
    if (const DWORD error = output.Write(bytes, sizeof(bytes)); error != 0) {
      TraceLog("Unable to store MIME type header, error 0x%08X", error);
      return error;
    }
    if (const DWORD error = output.Write(m_mimeType.data(), header.length); error != 0) {
      TraceLog("pStream->Write(pszMimeType) failed with 0x%08X error", error);
      return error;
    }
  }
  if (!m_fileName.empty()) {
    // The length is in bytes, two for each UTF-16 unit, without a terminator. The link flag shows
    // in the stream only through the item type chosen here.
    const StreamItemHeader header{ITEM_FORMAT_WTEXT,
                                  m_linked ? PICTURE_ITEM_LINKEDFILE : PICTURE_ITEM_FILENAME,
                                  static_cast<DWORD>(2 * m_fileName.size())};
    BYTE bytes[kItemHeaderSize];
    EncodeItemHeader(header, bytes);
    if (const DWORD error = output.Write(bytes, sizeof(bytes)); error != 0) {
      TraceLog("Unable to store file name header, error 0x%08X", error);
      return error;
    }
    if (const DWORD error = WriteUtf16Units(output, m_fileName); error != 0) {
      TraceLog("pStream->Write(pszFileName) failed with 0x%08X error", error);
      return error;
    }
  }
  // A linked picture may still hold image bytes; they are neither written nor counted.
  if (!m_linked && GetSize() != 0) {
    const StreamItemHeader header{ITEM_FORMAT_BLOB, PICTURE_ITEM_DATA, GetSize()};
    BYTE bytes[kItemHeaderSize];
    EncodeItemHeader(header, bytes);
    if (const DWORD error = output.Write(bytes, sizeof(bytes)); error != 0) {
      TraceLog("Unable to store BLOB header, error 0x%08X", error);
      return error;
    }
    if (const DWORD error = output.Write(GetData(), GetSize()); error != 0) {
      TraceLog("pStream->Write(GetBLOB()) failed with 0x%08X error", error);
      return error;
    }
  }
  return 0;
}

bool CPicturePart::NeedsChunks() const {
  // Large images go in chunks; so does a payload that a long file name or MIME type has
  // pushed past what one record's 16-bit length can say, which would otherwise be cut.
  if (!m_linked && GetSize() > kMaxSingleRecordData) {
    return true;
  }
  // Catches what the first test lets through, such as a linked picture whose name has 40000 units
  // and so needs more than 80000 bytes.
  return GetPayloadSize() > kMaxPartDataSize;
}

DWORD CPicturePart::GetStreamSize() const {
  const DWORD payload = GetPayloadSize();
  if (!NeedsChunks()) {
    return kPartHeaderSize + payload;
  }
  // A payload of 20000 bytes takes 2 chunks, so the result is 20000 + 4 + 8 = 20012.
  return payload + kChunkLead + kPartHeaderSize * ChunkCount(payload, kChunkSize);
}

DWORD CPicturePart::CreateStream(COutputStream& output) const {
  if (NeedsChunks()) {
    return WriteChunks(output);
  }
  // Only for the single record: WriteHeader derives the length field from GetStreamSize, which
  // here is at most 4 + 65535 and so passes its limit.
  if (const DWORD error = WriteHeader(output); error != 0) {
    TraceLog("*: CRawItemPart::CreateStream() failed with 0x%08X error...\n", error);
    return error;
  }
  return WritePayload(output);
}

DWORD CPicturePart::WriteChunks(COutputStream& output) const {
  // The payload is collected in memory first because cuts fall at fixed byte counts, even in the
  // middle of an item or its header. A failure at this stage leaves the output untouched.
  COutputGrowableStream payload;
  if (const DWORD error = WritePayload(payload); error != 0) {
    return error;
  }
  const std::string& bytes = payload.GetData();
  const auto total = static_cast<DWORD>(bytes.size());
  DWORD offset = 0;
  while (offset < total) {
    // A payload of 40000 bytes is cut into 16384, 16384 and 7232; the record lengths are 16388,
    // 16384 and 7232, and only the third has the closing type.
    const DWORD chunk = std::min(kChunkSize, total - offset);
    const bool first = offset == 0;
    const bool last = offset + chunk == total;
    BYTE header[kPartHeaderSize + kChunkLead];
    StoreU16LE(header, last ? kLastChunkType : kChunkType);
    // At most 16384 + 4 = 16388, so the cast to 16 bits loses nothing.
    StoreU16LE(header + 2, static_cast<WORD>(chunk + (first ? kChunkLead : 0)));
    DWORD headerSize = kPartHeaderSize;
    if (first) {
      StoreU16LE(header + 4, 0);
      // The record type is taken up by the chunk marker, so the picture's own type travels here,
      // once per run.
      StoreU16LE(header + 6, GetType());
      headerSize += kChunkLead;
    }
    // Later chunks send just the first 4 bytes; the rest of the buffer is not filled for them. An
    // error here or below leaves the chunks already written in the output, without a closing
    // record.
    if (const DWORD error = output.Write(header, headerSize); error != 0) {
      TraceLog("*: Unable to write item part type, error 0x%08X...\n", error);
      return error;
    }
    if (const DWORD error = output.Write(bytes.data() + offset, chunk); error != 0) {
      TraceLog("*: Unable to write BLOB content, error 0x%08X...\n", error);
      return error;
    }
    offset += chunk;
  }
  return 0;
}
