// Streams with faults, for running codecs over the inputs and outputs that break them.
#pragma once

#include <cstddef>
#include <vector>

#include "src/streams/CInputStream.h"
#include "src/streams/COutputStream.h"

namespace streams_test {

// Input over a byte vector whose reads and skips never cross a seam: a request that spans the
// seam returns only the bytes before it, although more follow (a source that delivers its
// data in pieces). It cannot tell how much it holds, like a device.
class CSeamInputStream : public CInputStream {
public:
  CSeamInputStream(std::vector<BYTE> data, std::size_t seam)
      : m_data(std::move(data)), m_seam(seam) {}

  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  [[nodiscard]] DWORD Skip(DWORD& count) override;

private:
  [[nodiscard]] DWORD Piece(DWORD count) const;

  std::vector<BYTE> m_data;
  std::size_t m_seam;
  std::size_t m_position = 0;
};

// Input that delivers its first `failAt` bytes and then fails every Read and Skip with
// `error`. `knowsRemaining` makes it report the bytes it holds, as a memory stream would.
class CFailingInputStream : public CInputStream {
public:
  CFailingInputStream(std::vector<BYTE> data, std::size_t failAt, DWORD error)
      : m_data(std::move(data)), m_failAt(failAt), m_error(error) {}

  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  [[nodiscard]] DWORD Skip(DWORD& count) override;

  [[nodiscard]] std::size_t Position() const { return m_position; }

private:
  std::vector<BYTE> m_data;
  std::size_t m_failAt;
  DWORD m_error;
  std::size_t m_position = 0;
};

// Input over a byte vector that hides how much it holds (GetRemaining is unknown) and counts
// the calls made to it.
class CCountingInputStream : public CInputStream {
public:
  explicit CCountingInputStream(std::vector<BYTE> data) : m_data(std::move(data)) {}

  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  [[nodiscard]] DWORD Skip(DWORD& count) override;

  int m_reads = 0;
  int m_skips = 0;

private:
  std::vector<BYTE> m_data;
  std::size_t m_position = 0;
};

// Output that keeps every byte and call; the `failWrite`-th Write (1-based; 0 never) or the
// Commit (`failCommit`) fails with `error`.
class CRecordingOutputStream : public COutputStream {
public:
  CRecordingOutputStream() = default;
  CRecordingOutputStream(int failWrite, DWORD error) : m_failWrite(failWrite), m_error(error) {}

  [[nodiscard]] DWORD Write(const void* data, DWORD count) override;
  DWORD Close() override;
  [[nodiscard]] DWORD Commit() override;
  DWORD Abort() override;

  std::vector<BYTE> m_bytes;
  std::vector<DWORD> m_writeSizes;
  int m_commits = 0;
  int m_aborts = 0;
  int m_closes = 0;
  bool m_failCommit = false;

private:
  int m_failWrite = 0;
  DWORD m_error = 0;
};

}  // namespace streams_test
