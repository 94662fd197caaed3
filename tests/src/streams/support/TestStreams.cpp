/*
 * Input streams that stop short or fail at a chosen byte, and an output that records its calls.
 * The inputs share one pattern: count comes in as the bytes wanted and goes out as the bytes
 * delivered, and m_position moves by that amount. Skip follows the same limits as Read, so a codec
 * meets the fault either way.
 */
#include "tests/src/streams/support/TestStreams.h"

#include <algorithm>
#include <cstring>

namespace streams_test {

DWORD CSeamInputStream::Piece(DWORD count) const {
  const std::size_t left = m_data.size() - m_position;
  std::size_t n = std::min<std::size_t>(count, left);
  // With the seam at 4, position 2 and 5 bytes wanted, n is cut to 2. The next call starts on the
  // seam and is no longer cut.
  if (m_position < m_seam && m_position + n > m_seam) {
    n = m_seam - m_position;
  }
  return static_cast<DWORD>(n);
}

DWORD CSeamInputStream::Read(void* buffer, DWORD& count) {
  count = Piece(count);
  if (count != 0) {
    std::memcpy(buffer, m_data.data() + m_position, count);
  }
  m_position += count;
  return 0;
}

DWORD CSeamInputStream::Skip(DWORD& count) {
  count = Piece(count);
  m_position += count;
  return 0;
}

DWORD CFailingInputStream::Read(void* buffer, DWORD& count) {
  if (count != 0 && m_position >= m_failAt) {
    count = 0;
    return m_error;
  }
  // A read across m_failAt first succeeds with the bytes before it: with failAt 3, asking for 5
  // gives 3, and the next call returns the error.
  const std::size_t limit = std::min(m_failAt, m_data.size());
  const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count, limit - m_position));
  if (n != 0) {
    std::memcpy(buffer, m_data.data() + m_position, n);
  }
  m_position += n;
  count = n;
  return 0;
}

DWORD CFailingInputStream::Skip(DWORD& count) {
  if (count != 0 && m_position >= m_failAt) {
    count = 0;
    return m_error;
  }
  const std::size_t limit = std::min(m_failAt, m_data.size());
  const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count, limit - m_position));
  m_position += n;
  count = n;
  return 0;
}

DWORD CCountingInputStream::Read(void* buffer, DWORD& count) {
  ++m_reads;
  const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count, m_data.size() - m_position));
  if (n != 0) {
    std::memcpy(buffer, m_data.data() + m_position, n);
  }
  m_position += n;
  count = n;
  return 0;
}

DWORD CCountingInputStream::Skip(DWORD& count) {
  ++m_skips;
  const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count, m_data.size() - m_position));
  m_position += n;
  count = n;
  return 0;
}

DWORD CRecordingOutputStream::Write(const void* data, DWORD count) {
  // The size is stored before the failure check, so the list's length is the 1-based number of
  // this call.
  m_writeSizes.push_back(count);
  if (m_failWrite != 0 && static_cast<int>(m_writeSizes.size()) == m_failWrite) {
    return m_error;
  }
  const auto* bytes = static_cast<const BYTE*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + count);
  return 0;
}

DWORD CRecordingOutputStream::Close() {
  ++m_closes;
  return 0;
}

DWORD CRecordingOutputStream::Commit() {
  ++m_commits;
  return m_failCommit ? m_error : 0;
}

DWORD CRecordingOutputStream::Abort() {
  ++m_aborts;
  return 0;
}

}  // namespace streams_test
