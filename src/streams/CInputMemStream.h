// Input stream over memory it does not own. The memory must outlive the reads.
#pragma once

#include "src/streams/CInputStream.h"

class CInputMemStream : public CInputStream {
public:
  CInputMemStream() = default;
  CInputMemStream(const void* data, DWORD length) { (void)SetBuffer(data, length); }

  // Points the stream at `length` bytes from `data`; returns 0. A null `data` with a
  // non-zero length is taken as an empty buffer.
  DWORD SetBuffer(const void* data, DWORD length);

  // Copy min(count, bytes left); never fails.
  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  [[nodiscard]] DWORD Skip(DWORD& count) override;
  [[nodiscard]] DWORD GetRemaining() const override;
  [[nodiscard]] const BYTE* PeekInMemory(DWORD& size) const override;

private:
  const BYTE* m_position = nullptr;
  const BYTE* m_end = nullptr;
};
