/*
 * Limits reading to a window of the parent. Read and Skip clamp the request, forward it and lower
 * the bytes left by what was delivered, and Close uses Skip to move the parent past the rest.
 */
#include "src/streams/CInputSubStream.h"

#include <algorithm>

#include "src/core/Log.h"
#include "src/streams/StreamReading.h"

DWORD CInputSubStream::Init(CInputStream& parent, DWORD length) {
  m_parent = &parent;
  m_remaining = length;
  return 0;
}

DWORD CInputSubStream::Read(void* buffer, DWORD& count) {
  count = std::min(count, m_remaining);
  if (count == 0) {
    return 0;
  }
  const DWORD error = m_parent->Read(buffer, count);
  if (error != 0) {
    TraceLog("Unable to read from parent stream, error 0x%08X", error);
    return error;
  }
  // A parent that claims more than it was asked for is not trusted past the request.
  count = std::min(count, m_remaining);
  m_remaining -= count;
  return 0;
}

DWORD CInputSubStream::Skip(DWORD& count) {
  count = std::min(count, m_remaining);
  if (count == 0) {
    return 0;
  }
  const DWORD error = m_parent->Skip(count);
  if (error != 0) {
    TraceLog("Unable to skip data of parent stream, error 0x%08X", error);
    return error;
  }
  count = std::min(count, m_remaining);
  m_remaining -= count;
  return 0;
}

DWORD CInputSubStream::Close() {
  DWORD result = 0;
  if (m_remaining != 0) {
    DWORD count = m_remaining;
    // Skipping through the view itself, not the parent, keeps the bytes left in step.
    const DWORD error = SkipFull(*this, count);
    if (error != 0) {
      TraceLog("Unable to skip rest of the substream, error 0x%08X", error);
      result = error;
    }
  }
  // The base Close runs even when skipping failed; its own error takes precedence over the skip
  // error.
  const DWORD error = CInputStream::Close();
  if (error != 0) {
    TraceLog("CInputStream::Free() failed with 0x%08X error", error);
    return error;
  }
  return result;
}

DWORD CInputSubStream::GetRemaining() const {
  // A view not yet given a parent reports itself as empty.
  if (m_parent == nullptr) {
    return 0;
  }
  const DWORD parentRemaining = m_parent->GetRemaining();
  if (parentRemaining == kRemainingUnknown) {
    return kRemainingUnknown;
  }
  // A view of 10 bytes over a parent with 6 left reports 6.
  return std::min(m_remaining, parentRemaining);
}
