#include "src/phonebook/CItemSlab.h"

#include <mutex>
#include <new>
#include <type_traits>

namespace {

// Slabs done with, for the next decodes of any thread. Constant-initialised and never
// destroyed, since a block may go after static destructors have run; what it holds is given
// back when the library is unloaded or the process ends (Close).
struct KeptSlabs {
  static constexpr std::size_t kCapacity = CItemSlab::kKeptBytes / CItemSlab::kBytes;
  std::mutex lock;
  std::size_t count = 0;
  // Closed: nothing is kept any more.
  bool closed = false;
  void* slabs[kCapacity] = {};

  // A slab's memory for a new slab, or null when none is kept.
  void* Take() noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    return count == 0 ? nullptr : slabs[--count];
  }
  // False when the list is full; the caller then frees the memory.
  bool Keep(void* memory) noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    if (closed || count == kCapacity) {
      return false;
    }
    slabs[count++] = memory;
    return true;
  }
  std::size_t Bytes() noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    return count * CItemSlab::kBytes;
  }
  void Close() noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    closed = true;
    for (std::size_t i = 0; i < count; ++i) {
      ::operator delete(slabs[i]);
    }
    count = 0;
  }
};
static_assert(std::is_trivially_destructible_v<KeptSlabs>);
constinit KeptSlabs g_kept;

// A library unloaded (and perhaps loaded again) must not leave its kept slabs behind.
struct KeptSlabsRelease {
  ~KeptSlabsRelease() { g_kept.Close(); }
} g_release;

// The scope the decodes of this thread carve from, if any. A plain pointer: the scope itself
// lives on the thread's stack, so nothing is left to this thread's end.
constinit thread_local CItemSlabScope* t_scope = nullptr;

// The slab's header rounded up, so that the blocks after it are aligned as heap blocks are.
constexpr std::size_t kHeaderBytes = (sizeof(CItemSlab) + 15) & ~std::size_t{15};

}  // namespace

void* CItemSlab::Carve(std::size_t bytes, CItemSlab*& slab) noexcept {
  CItemSlabScope* const scope = t_scope;
  return scope == nullptr ? nullptr : scope->Carve(bytes, slab);
}

void* CItemSlab::OpenTail(std::size_t minimum, std::size_t& bytes, CItemSlab*& slab) noexcept {
  CItemSlabScope* const scope = t_scope;
  return scope == nullptr ? nullptr : scope->OpenTail(minimum, bytes, slab);
}

void CItemSlab::CloseOpen(std::byte* frontEnd, std::byte* backStart) noexcept {
  if (CItemSlabScope* const scope = t_scope; scope != nullptr) {
    scope->CloseOpen(frontEnd, backStart);
  }
}

void CItemSlab::Drop() noexcept {
  if (m_holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Recycle();
  }
}

std::size_t CItemSlab::KeptBytes() noexcept { return g_kept.Bytes(); }

void CItemSlab::Recycle() noexcept {
  this->~CItemSlab();
  void* const memory = this;
  if (!g_kept.Keep(memory)) {
    ::operator delete(memory);
  }
}

CItemSlabScope::CItemSlabScope() noexcept : m_outer(t_scope) {
  if (m_outer == nullptr) {
    t_scope = this;
  }
}

CItemSlabScope::~CItemSlabScope() {
  if (m_outer == nullptr) {
    Retire();
    t_scope = nullptr;
  }
}

void* CItemSlabScope::Carve(std::size_t bytes, CItemSlab*& slab) noexcept {
  if (m_open) {
    return nullptr;
  }
  if (static_cast<std::size_t>(m_end - m_next) < bytes && !Renew()) {
    return nullptr;
  }
  std::byte* const place = m_next;
  m_next += bytes;
  ++m_carved;
  slab = m_slab;
  return place;
}

void* CItemSlabScope::OpenTail(std::size_t minimum, std::size_t& bytes, CItemSlab*& slab) noexcept {
  if (m_open || minimum > CItemSlab::kBytes - kHeaderBytes) {
    return nullptr;
  }
  if (static_cast<std::size_t>(m_end - m_next) < minimum && !Renew()) {
    return nullptr;
  }
  m_open = true;
  ++m_carved;
  bytes = static_cast<std::size_t>(m_end - m_next);
  slab = m_slab;
  return m_next;
}

void CItemSlabScope::CloseOpen(std::byte* frontEnd, std::byte* backStart) noexcept {
  if (m_open) {
    m_open = false;
    m_next = frontEnd;
    m_end = backStart;
  }
}

bool CItemSlabScope::Renew() noexcept {
  Retire();
  void* memory = g_kept.Take();
  if (memory == nullptr) {
    memory = ::operator new(CItemSlab::kBytes, std::nothrow);
    if (memory == nullptr) {
      return false;
    }
  }
  m_slab = ::new (memory) CItemSlab();
  m_next = static_cast<std::byte*>(memory) + kHeaderBytes;
  m_end = static_cast<std::byte*>(memory) + CItemSlab::kBytes;
  m_carved = 0;
  return true;
}

// The scope carves no more from its slab: its blocks are counted in, and the slab is done
// with now if they all went already.
void CItemSlabScope::Retire() noexcept {
  if (m_slab == nullptr) {
    return;
  }
  CItemSlab* const slab = m_slab;
  m_slab = nullptr;
  m_next = m_end = nullptr;
  const std::int64_t change = m_carved - CItemSlab::kUncounted;
  if (slab->m_holders.fetch_add(change, std::memory_order_acq_rel) + change == 0) {
    slab->Recycle();
  }
}
