/*
 * Loads a whole device stream into an owned buffer and lets the memory-stream base read from it.
 * The base is emptied at the start of Open and pointed at the data only after both device calls
 * and the allocation have succeeded, so an early return leaves an empty stream.
 */
#include "src/device/CInputVorStream.h"

#include <algorithm>
#include <new>

#include "src/core/Log.h"

// The base lets go of the bytes before they are freed, so it does not keep pointing at released
// memory.
DWORD CInputVorStream::Close() {
  (void)SetBuffer(nullptr, 0);
  if (const DWORD code = m_buffer.Free(); code != 0) {
    ErrorLog("*: Memory buffer freeing failed with 0x%08X error...\n", code);
    return code;
  }
  return 0;
}

DWORD CInputVorStream::Open(HSOURCE source, DWORD capability, DWORD streamId) {
  (void)SetBuffer(nullptr, 0);
  const DWORD stream = streamId & 0xFFFF;

  DWORD size = 0;
  if (const DWORD code = vorReadStream(source, capability, stream, 0, 0, nullptr, &size); code != 0) {
    ErrorLog("*: Unable to obtain size of %d stream, error 0x%08X...\n", static_cast<int>(stream), code);
    return code;
  }

  BYTE* data = nullptr;
  try {
    data = m_buffer.Reserve(size);  // logs the allocation failure itself
  } catch (const std::bad_alloc&) {
    data = nullptr;
  }
  if (data == nullptr) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  // Holds the room on entry and the delivered count afterwards. With 100 bytes announced, a
  // delivery of 60 gives a 60-byte stream, and a claim of 150 is cut to 100.
  DWORD read = size;
  if (const DWORD code = vorReadStream(source, capability, stream, 0, 0, data, &read); code != 0) {
    ErrorLog("*: Unable to read data of %d stream, error 0x%08X...\n", static_cast<int>(stream), code);
    return code;
  }
  // A library that claims more than it was given room for must not make us read past the
  // buffer.
  (void)SetBuffer(data, std::min(read, size));
  return 0;
}
