// Output stream that appends to a byte string it owns; used to build a payload whose size is
// needed before it can be written (the chunked picture records).
#pragma once

#include <string>

#include "src/streams/COutputStream.h"

class COutputGrowableStream : public COutputStream {
public:
  // Appends; 8 when memory runs out (the string keeps what it had).
  [[nodiscard]] DWORD Write(const void* data, DWORD count) override;
  // Empties the string.
  DWORD Close() override;
  [[nodiscard]] const std::string& GetData() const { return m_data; }
  [[nodiscard]] DWORD GetSize() const { return static_cast<DWORD>(m_data.size()); }

private:
  std::string m_data;
};
