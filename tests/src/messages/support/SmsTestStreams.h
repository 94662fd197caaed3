// Streams that misbehave in the ways a device stream can, for the SMS codec tests.
#pragma once

#include <cstddef>
#include <vector>

#include "src/streams/CInputStream.h"
#include "src/streams/COutputStream.h"

namespace messages_test {

// Delivers its first `failAt` bytes, then fails every Read and Skip with `error`.
class CBrokenInputStream : public CInputStream {
public:
  CBrokenInputStream(std::vector<BYTE> data, std::size_t failAt, DWORD error)
      : m_data(std::move(data)), m_failAt(failAt), m_error(error) {}

  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  [[nodiscard]] DWORD Skip(DWORD& count) override;

private:
  std::vector<BYTE> m_data;
  std::size_t m_failAt;
  DWORD m_error;
  std::size_t m_position = 0;
};

// Hands out at most one byte per Read or Skip and cannot tell how much it holds, like a
// device stream that delivers its data in pieces.
class COneByteInputStream : public CInputStream {
public:
  explicit COneByteInputStream(std::vector<BYTE> data) : m_data(std::move(data)) {}

  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  [[nodiscard]] DWORD Skip(DWORD& count) override;

private:
  std::vector<BYTE> m_data;
  std::size_t m_position = 0;
};

// Keeps every byte written and counts the calls; the `failWrite`-th Write (1-based, 0 for
// never) fails with `error`, and so does Commit when `failCommit` is set.
class CRecordingOutputStream : public COutputStream {
public:
  CRecordingOutputStream() = default;
  CRecordingOutputStream(int failWrite, DWORD error, bool failCommit = false)
      : m_failWrite(failWrite), m_error(error), m_failCommit(failCommit) {}

  [[nodiscard]] DWORD Write(const void* data, DWORD count) override;
  [[nodiscard]] DWORD Commit() override;
  DWORD Abort() override;

  std::vector<BYTE> m_bytes;
  int m_writes = 0;
  int m_commits = 0;
  int m_aborts = 0;

private:
  int m_failWrite = 0;
  DWORD m_error = 0;
  bool m_failCommit = false;
};

}  // namespace messages_test
