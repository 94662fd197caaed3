#include "src/streams/CClassStream.h"

#include "src/streams/COutputNullStream.h"

DWORD CClassStream::GetStreamSize() const {
  COutputNullStream counter;
  // An encoder fails only through its output, and the null stream never fails; the count of
  // what was written is the answer either way.
  (void)CreateStream(counter);
  return counter.GetTotal();
}

void CClassStream::SetModified(bool modified) {
  if (modified) {
    m_flags |= STREAM_FLAG_MODIFIED;
  } else {
    m_flags &= ~STREAM_FLAG_MODIFIED;
  }
}

DWORD CClassStream::ProcessStream(CInputStream& input) {
  CMemBuffer buffer;
  return ProcessStream(input, buffer);
}
