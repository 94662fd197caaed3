/*
 * Tallies byte counts without looking at the data; closing restarts the tally.
 */
#include "src/streams/COutputNullStream.h"

DWORD COutputNullStream::Write(const void* data, DWORD count) {
  m_total += count;
  return 0;
}

DWORD COutputNullStream::Close() {
  m_total = 0;
  return 0;
}
