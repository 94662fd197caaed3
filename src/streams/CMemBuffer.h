// A reusable scratch buffer for decoders and device reads.
//
// It grows in steps of 128 bytes and never shrinks until Free, so one buffer serves many
// records without an allocation per record. Reserve does not keep the content when it has
// to grow: a pointer or content obtained before a Reserve is valid only until the next one
// (ReserveKeep is the exception and says how many bytes it keeps).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win/WinTypes.h"

class CMemBuffer {
public:
  static constexpr std::size_t kStep = 128;

  CMemBuffer() = default;
  CMemBuffer(const CMemBuffer&) = delete;
  CMemBuffer& operator=(const CMemBuffer&) = delete;
  CMemBuffer(CMemBuffer&&) noexcept = default;
  CMemBuffer& operator=(CMemBuffer&&) noexcept = default;

  // At least `length` bytes (0 counts as 1), rounded up to a multiple of 128. Returns the
  // current block when it is already large enough; otherwise releases it and allocates a new
  // one. On failure logs "Unable to allocate %u bytes ..." at level 2 with the wanted size,
  // leaves the buffer empty and returns null.
  [[nodiscard]] BYTE* Reserve(std::size_t length);
  // As Reserve, but a failure throws std::bad_alloc.
  [[nodiscard]] BYTE* ReserveOrThrow(std::size_t length);
  // As Reserve, but the first `keepBytes` bytes (at most the old capacity) survive a growth.
  // On failure the old block and its content are kept and null is returned.
  [[nodiscard]] BYTE* ReserveKeep(std::size_t length, std::size_t keepBytes);
  // Releases the block; returns 0.
  DWORD Free();

  [[nodiscard]] BYTE* GetData() const { return m_data.get(); }
  [[nodiscard]] std::size_t GetCapacity() const { return m_capacity; }

private:
  std::unique_ptr<BYTE[]> m_data;
  std::size_t m_capacity = 0;
};
