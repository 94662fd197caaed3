/*
 * Sends consecutive blocks to one device stream over a borrowed handle, with m_total as the offset
 * of the next block. Init must come first, since it sets the target that the writes and the
 * closing Commit or Abort use.
 */
#include "src/device/COutputVorStream.h"

#include "src/core/Log.h"

// The member's own destructor runs after this body and closes what it holds; once detached, it
// finds nothing to close.
COutputVorStream::~COutputVorStream() {
  (void)m_source.Detach();
}

DWORD COutputVorStream::Init(HSOURCE source, DWORD capability, DWORD streamId) {
  // The previous target is not ours to close.
  (void)m_source.Attach(source);
  m_capability = capability;
  m_streamId = LOWORD(streamId);
  m_total = 0;
  return 0;
}

DWORD COutputVorStream::Write(const void* data, DWORD count) {
  if (count == 0) {
    return 0;
  }
  DWORD written = count;
  if (const DWORD code = m_source.WriteStream(m_capability, m_streamId, m_total, data, &written); code != 0) {
    ErrorLog("*: m_Source.WriteStream() failed with 0x%08X error...\n", code);
    return code;
  }
  DWORD result = 0;
  if (written < count) {
    ErrorLog("*: Not all data has been written!!!\n");
    result = ERROR_VOR_GENERIC;
  }
  m_total += count;
  return result;
}

DWORD COutputVorStream::Commit() {
  return m_source.CommitStream(m_capability, m_streamId);
}

DWORD COutputVorStream::Abort() {
  return m_source.AbortStream(m_capability, m_streamId);
}
