/*
 * Collects written bytes in an owned string and reports the string's allocation and length
 * exceptions as error codes.
 */
#include "src/streams/COutputGrowableStream.h"

#include <new>
#include <stdexcept>

#include "platform/win/WinError.h"

DWORD COutputGrowableStream::Write(const void* data, DWORD count) {
  // `data` is not touched when there is nothing to add.
  if (count == 0) {
    return 0;
  }
  try {
    m_data.append(static_cast<const char*>(data), count);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

DWORD COutputGrowableStream::Close() {
  m_data.clear();
  return 0;
}
