// Output stream that stores nothing and counts the bytes written. A record's encoded size
// is measured by encoding it into one of these (CClassStream::GetStreamSize), so the size
// can never disagree with what the encoder really writes.
#pragma once

#include "src/streams/COutputStream.h"

class COutputNullStream : public COutputStream {
public:
  [[nodiscard]] DWORD Write(const void* data, DWORD count) override;
  // Sets the total back to 0.
  DWORD Close() override;
  [[nodiscard]] DWORD GetTotal() const { return m_total; }

private:
  DWORD m_total = 0;
};
