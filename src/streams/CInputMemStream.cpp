/*
 * Serves reads from borrowed memory by moving a position towards a fixed end; the distance between
 * the two is what remains.
 */
#include "src/streams/CInputMemStream.h"

#include <algorithm>
#include <cstring>

DWORD CInputMemStream::SetBuffer(const void* data, DWORD length) {
  m_position = static_cast<const BYTE*>(data);
  // With null data both pointers are null, so nothing remains whatever length was given.
  m_end = data == nullptr ? m_position : m_position + length;
  return 0;
}

DWORD CInputMemStream::Read(void* buffer, DWORD& count) {
  const DWORD n = std::min(count, GetRemaining());
  // Keeps memcpy from being called with the null position of an empty stream.
  if (n != 0) {
    std::memcpy(buffer, m_position, n);
    m_position += n;
  }
  count = n;
  return 0;
}

DWORD CInputMemStream::Skip(DWORD& count) {
  const DWORD n = std::min(count, GetRemaining());
  m_position += n;
  count = n;
  return 0;
}

DWORD CInputMemStream::GetRemaining() const {
  return static_cast<DWORD>(m_end - m_position);
}

const BYTE* CInputMemStream::PeekInMemory(DWORD& size) const {
  size = static_cast<DWORD>(m_end - m_position);
  return m_position;
}
