#include "src/phonebook/CItemArena.h"

#include <algorithm>
#include <limits>
#include <new>

#include "src/phonebook/CItemSlab.h"

CItemArena* CItemArena::Create(std::size_t capacity) noexcept {
  if (capacity == 0 || capacity > std::numeric_limits<std::uint32_t>::max() - kAlignment) {
    return nullptr;
  }
  // Whole objects: the texts carved from the back then leave the front aligned.
  capacity = ObjectBytes(capacity);
  void* block = ::operator new(HeaderBytes() + capacity, std::nothrow);
  if (block == nullptr) {
    return nullptr;
  }
  return ::new (block) CItemArena(static_cast<std::uint32_t>(capacity), nullptr);
}

CItemArena* CItemArena::CreatePrivate(std::size_t capacity) noexcept {
  if (capacity == 0 || capacity > kMaxPrivateCapacity) {
    return nullptr;
  }
  CItemArena* block = nullptr;
  if (const std::size_t bytes = BlockBytes(capacity); bytes <= CItemSlab::kLargestBlock) {
    CItemSlab* slab = nullptr;
    if (void* place = CItemSlab::Carve(bytes, slab); place != nullptr) {
      block = ::new (place) CItemArena(static_cast<std::uint32_t>(ObjectBytes(capacity)), slab);
    }
  }
  // Outside a class read, or when no slab could be had, the heap.
  if (block == nullptr) {
    block = Create(capacity);
  }
  if (block != nullptr) {
    block->m_references.store(1 | kPrivate, std::memory_order_relaxed);
  }
  return block;
}

CItemArena* CItemArena::OpenPrivate(std::size_t minimum) noexcept {
  CItemSlab* slab = nullptr;
  std::size_t bytes = 0;
  void* const place = CItemSlab::OpenTail(BlockBytes(minimum), bytes, slab);
  if (place == nullptr) {
    return nullptr;
  }
  // The room after the header; the slab's room ends anywhere on a text's 2-byte grain, and
  // so may this capacity, since texts are carved from its end.
  const std::size_t capacity = std::min<std::size_t>(bytes - HeaderBytes(), kMaxPrivateCapacity);
  auto* const block = ::new (place) CItemArena(static_cast<std::uint32_t>(capacity), slab);
  block->m_references.store(1 | kPrivate, std::memory_order_relaxed);
  return block;
}

void CItemArena::Close() noexcept {
  CItemSlab::CloseOpen(Storage() + m_objectEnd, Storage() + m_textStart);
  m_objectEnd = m_textStart;
}

void CItemArena::Free() noexcept {
  CItemSlab* const slab = m_slab;
  this->~CItemArena();
  if (slab != nullptr) {
    slab->Drop();
  } else {
    ::operator delete(static_cast<void*>(this));
  }
}

void CItemArena::Release() noexcept {
  if (const std::uint32_t count = m_references.load(std::memory_order_relaxed); (count & kPrivate) != 0) {
    m_references.store(count - 1, std::memory_order_relaxed);
    if (count - 1 == kPrivate) {
      Free();
    }
    return;
  }
  if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Free();
  }
}
