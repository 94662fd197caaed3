/*
 * Implements the test streams: one that breaks at a set byte, one that delivers single bytes, and
 * one that records output. The input streams advance m_position on Read and Skip alike and report
 * the amount handled through count.
 */
#include "tests/src/messages/support/SmsTestStreams.h"

#include <algorithm>
#include <cstring>

namespace messages_test {

DWORD CBrokenInputStream::Read(void* buffer, DWORD& count) {
  // Checked first so that m_failAt - m_position below cannot wrap around.
  if (m_position >= m_failAt) {
    count = 0;
    return m_error;
  }
  // A request across the break is cut short and succeeds; the next call fails. With failAt 5 and 3
  // bytes read, asking for 4 gives 2. If failAt lies past the data, the end shows as a count of 0
  // without an error.
  const auto n = static_cast<DWORD>(std::min<std::size_t>({count, m_failAt - m_position, m_data.size() - m_position}));
  std::memcpy(buffer, m_data.data() + m_position, n);
  m_position += n;
  count = n;
  return 0;
}

DWORD CBrokenInputStream::Skip(DWORD& count) {
  if (m_position >= m_failAt) {
    count = 0;
    return m_error;
  }
  const auto n = static_cast<DWORD>(std::min<std::size_t>({count, m_failAt - m_position, m_data.size() - m_position}));
  m_position += n;
  count = n;
  return 0;
}

DWORD COneByteInputStream::Read(void* buffer, DWORD& count) {
  // A caller that wants 4 bytes must call four times; a count of 0 for a non-empty request means
  // the end.
  const DWORD n = (count > 0 && m_position < m_data.size()) ? 1 : 0;
  if (n != 0) {
    *static_cast<BYTE*>(buffer) = m_data[m_position++];
  }
  count = n;
  return 0;
}

DWORD COneByteInputStream::Skip(DWORD& count) {
  const DWORD n = (count > 0 && m_position < m_data.size()) ? 1 : 0;
  m_position += n;
  count = n;
  return 0;
}

DWORD CRecordingOutputStream::Write(const void* data, DWORD count) {
  // Counted before the comparison, which makes m_failWrite 1-based and lets 0 never match. The
  // failing write is counted but stores nothing.
  ++m_writes;
  if (m_writes == m_failWrite) {
    return m_error;
  }
  const auto* bytes = static_cast<const BYTE*>(data);
  m_bytes.insert(m_bytes.end(), bytes, bytes + count);
  return 0;
}

DWORD CRecordingOutputStream::Commit() {
  ++m_commits;
  return m_failCommit ? m_error : 0;
}

// Keeps m_bytes, so a test can still see what was written before the abort.
DWORD CRecordingOutputStream::Abort() {
  ++m_aborts;
  return 0;
}

}  // namespace messages_test
