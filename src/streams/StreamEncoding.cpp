/*
 * Converts numbers and wide texts to and from their little-endian byte form. WriteString builds on
 * WriteDWORD and WriteUtf16Units, whereas ReadString reads its count itself: a count cut short is
 * record damage there but an error in ReadDWORD. Nothing is kept between calls, and a reader
 * changes its output argument only once complete data has arrived.
 */
#include "src/streams/StreamEncoding.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/StreamFlags.h"
#include "src/streams/StreamReading.h"

DWORD WriteDWORD(COutputStream& output, DWORD value) {
  BYTE bytes[4];
  StoreU32LE(bytes, value);
  return output.Write(bytes, sizeof(bytes));
}

DWORD ReadDWORD(CInputStream& input, DWORD& value) {
  BYTE bytes[4];
  DWORD count = sizeof(bytes);
  const DWORD error = ReadFull(input, bytes, count);
  if (error != 0) {
    TraceLog("Cannot read dwrod value, error 0x%08X", error);
    return error;
  }
  // Reading no byte at all is a failure too, so this call does not tell a normal end of input from
  // a cut-short number.
  if (count < sizeof(bytes)) {
    TraceLog("Unable to read full length of dword");
    return ERROR_VOR_GENERIC;
  }
  value = LoadU32LE(bytes);
  return 0;
}

// On a little-endian host the string's own storage already has the record's layout;
// elsewhere the units are converted into a copy.
DWORD WriteUtf16Units(COutputStream& output, std::u16string_view text) {
  // 0x7FFFFFFF units make 0xFFFFFFFE bytes, which still fits; one unit more would wrap the byte
  // count to 0.
  if (text.size() > 0x7FFFFFFFu) {
    return ERROR_INVALID_PARAMETER;
  }
  const auto byteCount = static_cast<DWORD>(text.size() * 2);
  if constexpr (std::endian::native == std::endian::little) {
    return output.Write(text.data(), byteCount);
  } else {
    std::vector<BYTE> bytes;
    try {
      bytes.resize(byteCount);
    } catch (const std::bad_alloc&) {
      VOR_LOG_ALLOC_FAILURE(byteCount);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      StoreU16LE(bytes.data() + 2 * i, static_cast<WORD>(text[i]));
    }
    return output.Write(bytes.data(), byteCount);
  }
}

// The size is checked before the count goes out, so an oversize text cannot leave a count without
// its units. "Hi" is written as 02 00 00 00 48 00 69 00.
DWORD WriteString(COutputStream& output, std::u16string_view text) {
  // The count is 32 bits and a single Write takes a 32-bit byte count.
  if (text.size() > 0x7FFFFFFFu) {
    return ERROR_INVALID_PARAMETER;
  }
  DWORD error = WriteDWORD(output, static_cast<DWORD>(text.size()));
  if (error != 0) {
    TraceLog("Unable to store length of string, error 0x%08X", error);
    return error;
  }
  if (text.empty()) {
    return 0;
  }
  error = WriteUtf16Units(output, text);
  if (error != 0) {
    TraceLog("Unable to store string, error 0x%08X", error);
  }
  return error;
}

DWORD WriteString(COutputStream& output, const WCHAR* text) {
  // Building a view from a null pointer is undefined, hence the explicit empty view.
  return WriteString(output, text == nullptr ? std::u16string_view() : std::u16string_view(text));
}

DWORD ReadString(CInputStream& input, std::u16string& text, DWORD& recordFlags) {
  BYTE countBytes[4];
  DWORD count = sizeof(countBytes);
  DWORD error = ReadFull(input, countBytes, count);
  if (error != 0) {
    TraceLog("Cannot read length of string, error 0x%08X", error);
    return error;
  }
  if (count < sizeof(countBytes)) {
    recordFlags |= STREAM_FLAG_DAMAGED;
    TraceLog("Unable to read full length of string");
    return 0;
  }
  const DWORD units = LoadU32LE(countBytes);
  // A stored empty text replaces the old one, while the damaged cases keep it.
  if (units == 0) {
    text.clear();
    return 0;
  }
  // Has to come before `units * 2`: it holds the product to 10240 bytes, the size of the local
  // buffer, where 0x80000000 units would wrap to 0.
  if (units > kMaxStringUnits) {
    TraceLog("String is too long: %u WCHARs", units);
    recordFlags |= STREAM_FLAG_DAMAGED;
    return 0;
  }
  // A fixed local buffer: the bound above makes it sufficient, and only the resulting text
  // is allocated.
  BYTE bytes[kMaxStringUnits * 2];
  DWORD byteCount = units * 2;
  error = ReadFull(input, bytes, byteCount);
  if (error != 0) {
    TraceLog("Cannot read originating phone number, error 0x%08X", error);
    return error;
  }
  if (byteCount < units * 2) {
    TraceLog("Unable to read full string");
    recordFlags |= STREAM_FLAG_DAMAGED;
    return 0;
  }
  try {
    // Decoded aside so that running out of memory leaves `text` unchanged.
    std::u16string decoded;
    AppendUtf16LE(bytes, units, decoded);
    text = std::move(decoded);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(units * sizeof(WCHAR));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}
