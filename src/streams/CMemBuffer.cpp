/*
 * Keeps one reusable block whose size is a multiple of kStep and which grows only when a request
 * exceeds it. Reserve gives up the old contents when it grows, ReserveKeep carries them over.
 */
#include "src/streams/CMemBuffer.h"

#include <cstring>
#include <limits>
#include <new>

#include "src/core/Log.h"

namespace {

// The block size that holds `length` bytes, or 0 when the rounding would overflow.
std::size_t WantedSize(std::size_t length) {
  if (length == 0) {
    return CMemBuffer::kStep;
  }
  if (length > std::numeric_limits<std::size_t>::max() - (CMemBuffer::kStep - 1)) {
    return 0;
  }
  // Rounds up: 1 gives kStep, kStep + 1 gives twice kStep.
  return (length + CMemBuffer::kStep - 1) / CMemBuffer::kStep * CMemBuffer::kStep;
}

std::unique_ptr<BYTE[]> Allocate(std::size_t size) {
  if (size == 0) {
    return nullptr;
  }
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[size]);
}

}  // namespace

BYTE* CMemBuffer::Reserve(std::size_t length) {
  const std::size_t wanted = WantedSize(length);
  if (wanted != 0 && m_capacity >= wanted) {
    return m_data.get();
  }
  // The old block goes before the new one is requested, so both are never held at once; after a
  // failure the buffer is empty.
  Free();
  std::unique_ptr<BYTE[]> block = Allocate(wanted);
  if (!block) {
    VOR_LOG_ALLOC_FAILURE(wanted == 0 ? length : wanted);
    return nullptr;
  }
  m_data = std::move(block);
  m_capacity = wanted;
  return m_data.get();
}

BYTE* CMemBuffer::ReserveOrThrow(std::size_t length) {
  BYTE* data = Reserve(length);
  if (data == nullptr) {
    throw std::bad_alloc();
  }
  return data;
}

BYTE* CMemBuffer::ReserveKeep(std::size_t length, std::size_t keepBytes) {
  const std::size_t wanted = WantedSize(length);
  if (wanted != 0 && m_capacity >= wanted) {
    return m_data.get();
  }
  // Here the old block stays until the copy is done, so a failure leaves buffer and contents as
  // they were.
  std::unique_ptr<BYTE[]> block = Allocate(wanted);
  if (!block) {
    VOR_LOG_ALLOC_FAILURE(wanted == 0 ? length : wanted);
    return nullptr;
  }
  // Never copies more than the old block holds.
  const std::size_t keep = keepBytes < m_capacity ? keepBytes : m_capacity;
  if (keep != 0) {
    std::memcpy(block.get(), m_data.get(), keep);
  }
  m_data = std::move(block);
  m_capacity = wanted;
  return m_data.get();
}

DWORD CMemBuffer::Free() {
  m_data.reset();
  m_capacity = 0;
  return 0;
}
