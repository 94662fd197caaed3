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

void* CItemArena::Allocate(std::size_t size) noexcept {
  const std::size_t bytes = ObjectBytes(size);
  if (bytes < size || bytes > GetFree()) {
    return nullptr;
  }
  std::byte* place = Storage() + m_objectEnd;
  m_objectEnd += static_cast<std::uint32_t>(bytes);
  return place;
}

char16_t* CItemArena::AllocateUnits(std::size_t units) noexcept {
  if (units > GetFree() / sizeof(char16_t)) {
    return nullptr;
  }
  m_textStart -= static_cast<std::uint32_t>(units * sizeof(char16_t));
  return reinterpret_cast<char16_t*>(Storage() + m_textStart);
}

void CItemArena::Release() noexcept {
  if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    this->~CItemArena();
    ::operator delete(static_cast<void*>(this));
  }
}
