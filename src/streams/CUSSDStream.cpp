/*
 * Decodes and encodes a record made of a text and two numbers. ReadItem takes a tag its caller has
 * already read, reads the length and hands over to the reader for that tag; damage and unknown
 * tags are noted through AddFlags rather than failing the read. In the other direction
 * CreateStream runs Encode inside CommitEncoded, which commits or aborts the output.
 */
#include "src/streams/CUSSDStream.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/CommitEncoded.h"
#include "src/streams/StreamEncoding.h"
#include "src/streams/StreamReading.h"

DWORD CUSSDStream::ReadItem(CInputStream& input, DWORD tag) {
  DWORD length = 0;
  const DWORD error = ReadDWORD(input, length);
  if (error != 0) {
    return error;
  }
  switch (tag) {
    case USSD_TAG_TEXT:
      return ReadText(input, length);
    case USSD_TAG_VALUE64:
      return ReadValue(input, 8, m_value64);
    case USSD_TAG_VALUE32: {
      // Starts from the current value because ReadValue leaves it alone on an error or a short
      // read; the cast back then changes nothing.
      ULONGLONG value = m_value32;
      const DWORD result = ReadValue(input, 4, value);
      m_value32 = static_cast<DWORD>(value);
      return result;
    }
    default:
      return SkipUnknown(input, tag, length);
  }
}

DWORD CUSSDStream::ReadText(CInputStream& input, DWORD length) {
  const DWORD units = length / 2;
  // Only marks the record: 20480 bytes are 10240 units and set the flag, yet the text is still
  // read.
  if (units >= kSuspiciousTextUnits) {
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  // Read into a local so that a device or memory failure leaves the old m_text in place.
  std::u16string text;
  const TextRead read = ReadUtf16Text(input, units, text);
  if (read.outOfMemory) {
    VOR_LOG_ALLOC_FAILURE(static_cast<std::size_t>(read.unitsRead) * sizeof(WCHAR));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (read.error != 0) {
    return read.error;
  }
  m_text = std::move(text);
  if (read.unitsRead < units) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return 0;
  }
  // An odd length leaves one byte of the item that is no whole unit; it still belongs to the
  // item, and the next tag starts after it.
  if ((length & 1) != 0) {
    DWORD count = 1;
    const DWORD skipError = SkipFull(input, count);
    if (skipError != 0) {
      return skipError;
    }
    // `count` now holds the bytes skipped; 0 means the input ended before the odd byte.
    if (count == 0) {
      AddFlags(STREAM_FLAG_DAMAGED);
    }
  }
  return 0;
}

DWORD CUSSDStream::ReadValue(CInputStream& input, DWORD width, ULONGLONG& value) {
  BYTE bytes[8] = {};
  DWORD count = width;
  const DWORD error = ReadFull(input, bytes, count);
  if (error != 0) {
    return error;
  }
  if (count < width) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return 0;
  }
  value = width == 8 ? LoadU64LE(bytes) : LoadU32LE(bytes);
  return 0;
}

DWORD CUSSDStream::SkipUnknown(CInputStream& input, DWORD tag, DWORD length) {
  TraceLog("~~:Unknown item in stream tag %x len: %x\n", tag, length);
  AddFlags(STREAM_FLAG_UNKNOWN);
  std::uint64_t skipped = 0;
  const DWORD error = SkipFull64(input, length, skipped);
  if (error != 0) {
    return error;
  }
  if (skipped < length) {
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  return 0;
}

void CUSSDStream::Clear() {
  m_text.clear();
  m_value64 = kInitialValue64;
  m_value32 = kInitialValue32;
}

DWORD CUSSDStream::Encode(COutputStream& output) const {
  // Tested before the signature goes out, so an oversize text writes nothing; it also keeps the
  // doubled size within a DWORD.
  if (m_text.size() > 0x7FFFFFFFu) {
    return ERROR_INVALID_PARAMETER;
  }
  // The first failing write suppresses the later ones and its code is returned. A 3-unit text
  // gives 4 + (8 + 6) + (8 + 4) + (8 + 8) = 46 bytes, an empty one 32.
  DWORD error = WriteDWORD(output, GetSignature());
  if (error == 0 && !m_text.empty()) {
    error = WriteDWORD(output, USSD_TAG_TEXT);
    if (error == 0) {
      error = WriteDWORD(output, static_cast<DWORD>(m_text.size() * 2));
    }
    if (error == 0) {
      error = WriteUtf16Units(output, m_text);
    }
  }
  if (error == 0) {
    error = WriteDWORD(output, USSD_TAG_VALUE32);
  }
  if (error == 0) {
    error = WriteDWORD(output, 4);
  }
  if (error == 0) {
    error = WriteDWORD(output, m_value32);
  }
  if (error == 0) {
    error = WriteDWORD(output, USSD_TAG_VALUE64);
  }
  if (error == 0) {
    error = WriteDWORD(output, 8);
  }
  if (error == 0) {
    BYTE bytes[8];
    StoreU64LE(bytes, m_value64);
    error = output.Write(bytes, sizeof(bytes));
  }
  return error;
}

DWORD CUSSDStream::CreateStream(COutputStream& output) const {
  const DWORD error = CommitEncoded(output, "Streams", "CUSSDStream::CreateStream", [&] { return Encode(output); });
  if (error != 0) {
    TraceLog("~~:CreateStream failed\n");
  }
  return error;
}
