#include "src/phonebook/CItemArena.h"

#include <limits>
#include <new>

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
  return ::new (block) CItemArena(static_cast<std::uint32_t>(capacity));
}

void CItemArena::Release() noexcept {
  if (const std::uint32_t count = m_references.load(std::memory_order_relaxed); (count & kPrivate) != 0) {
    m_references.store(count - 1, std::memory_order_relaxed);
    if (count - 1 == kPrivate) {
      this->~CItemArena();
      ::operator delete(static_cast<void*>(this));
    }
    return;
  }
  if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    this->~CItemArena();
    ::operator delete(static_cast<void*>(this));
  }
}
