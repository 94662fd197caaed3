/*
 * Walks a signed record of tagged items: it checks the signature, then reads one tag after another
 * and leaves length and value to the derived ReadItem.
 */
#include "src/streams/CGenericClassStream.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/StreamReading.h"

DWORD CGenericClassStream::ProcessStream(CInputStream& input, CMemBuffer& buffer) {
  ClearFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
  try {
    BYTE bytes[4];
    DWORD count = sizeof(bytes);
    DWORD error = ReadFull(input, bytes, count);
    if (error != 0) {
      return error;
    }
    if (count == 0) {
      return 0;  // an empty stream is a valid empty record
    }
    if (count < sizeof(bytes)) {
      AddFlags(STREAM_FLAG_DAMAGED);
      return 0;
    }
    // A foreign signature is an error code, not damage: no flag is set and no item is read.
    if (LoadU32LE(bytes) != m_signature) {
      return ERROR_READ_FAULT;
    }
    for (;;) {
      count = sizeof(bytes);
      error = ReadFull(input, bytes, count);
      if (error != 0) {
        return error;
      }
      if (count < sizeof(bytes)) {
        // Ending right at a tag boundary is the normal end; 1 to 3 leftover bytes are a cut tag.
        if (count != 0) {
          AddFlags(STREAM_FLAG_DAMAGED);
        }
        return 0;
      }
      // ReadItem must consume the whole item, since the next 4 bytes are taken as a tag.
      error = ReadItem(input, LoadU32LE(bytes));
      if (error != 0) {
        return error;
      }
    }
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(0);
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("Streams", "CGenericClassStream::ProcessStream");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CGenericClassStream::FreeContent() {
  Clear();
  return 0;
}
