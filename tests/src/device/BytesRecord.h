// A minimal class stream for transfer tests: its content is the stream's raw bytes.
#pragma once

#include <vector>

#include "src/streams/CClassStream.h"

class CBytesRecord : public CClassStream {
public:
  explicit CBytesRecord(DWORD streamId) : CClassStream(streamId) {}

  using CClassStream::ProcessStream;
  DWORD ProcessStream(CInputStream& input, CMemBuffer&) override {
    m_bytes.clear();
    for (;;) {
      BYTE chunk[7];
      DWORD count = sizeof(chunk);
      if (const DWORD code = input.Read(chunk, count); code != 0) {
        return code;
      }
      if (count == 0) {
        break;
      }
      m_bytes.insert(m_bytes.end(), chunk, chunk + count);
    }
    return m_decodeResult;
  }
  DWORD FreeContent() override {
    ++m_freed;
    m_bytes.clear();
    return 0;
  }
  // Writes in pieces of 5 bytes so a transfer spans several device writes; stops with
  // m_failAtWrite's failure (635) when set, aborting as every codec does.
  DWORD CreateStream(COutputStream& output) const override {
    DWORD written = 0;
    for (std::size_t at = 0; at < m_bytes.size(); at += 5) {
      if (m_failAtWrite >= 0 && written == static_cast<DWORD>(m_failAtWrite)) {
        output.Abort();
        return ERROR_VOR_GENERIC;
      }
      const DWORD count = static_cast<DWORD>(std::min<std::size_t>(5, m_bytes.size() - at));
      if (const DWORD code = output.Write(m_bytes.data() + at, count); code != 0) {
        output.Abort();
        return code;
      }
      ++written;
    }
    if (const DWORD code = output.Commit(); code != 0) {
      output.Abort();
      return code;
    }
    return 0;
  }
  bool IsEmpty() const override { return m_bytes.empty(); }

  std::vector<BYTE> m_bytes;
  DWORD m_decodeResult = 0;
  int m_failAtWrite = -1;
  int m_freed = 0;
};
