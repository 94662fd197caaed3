#include "src/phonebook/CItemSlab.h"

#include <mutex>
#include <new>
#include <type_traits>

namespace {

// Slabs done with, for the next decodes of any thread. Constant-initialised and never
// destroyed: a block may go after static destructors have run, and what the list holds at
// exit stays reachable.
struct KeptSlabs {
  static constexpr std::size_t kCapacity = CItemSlab::kKeptBytes / CItemSlab::kBytes;
  std::mutex lock;
  std::size_t count = 0;
  void* slabs[kCapacity] = {};

  // A slab's memory for a new slab, or null when none is kept.
  void* Take() noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    return count == 0 ? nullptr : slabs[--count];
  }
  // False when the list is full; the caller then frees the memory.
  bool Keep(void* memory) noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    if (count == kCapacity) {
      return false;
    }
    slabs[count++] = memory;
    return true;
  }
  std::size_t Bytes() noexcept {
    const std::lock_guard<std::mutex> hold(lock);
    return count * CItemSlab::kBytes;
  }
};
static_assert(std::is_trivially_destructible_v<KeptSlabs>);
constinit KeptSlabs g_kept;

}  // namespace

// The slab a thread carves from, with its own plain count of the blocks carved so far.
class CItemSlabCarver {
public:
  CItemSlabCarver() = default;
  CItemSlabCarver(const CItemSlabCarver&) = delete;
  CItemSlabCarver& operator=(const CItemSlabCarver&) = delete;
  ~CItemSlabCarver() { Retire(); }

  void* Carve(std::size_t bytes, CItemSlab*& slab) noexcept {
    if (static_cast<std::size_t>(m_end - m_next) < bytes && !Renew()) {
      return nullptr;
    }
    std::byte* const place = m_next;
    m_next += bytes;
    ++m_carved;
    slab = m_slab;
    return place;
  }

private:
  // The slab's header rounded up, so that the blocks after it are aligned as heap blocks are.
  static constexpr std::size_t kHeaderBytes = (sizeof(CItemSlab) + 15) & ~std::size_t{15};

  bool Renew() noexcept {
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

  // This thread carves no more from the slab: its blocks are counted in, and the slab is done
  // with now if they all went already.
  void Retire() noexcept {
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

  CItemSlab* m_slab = nullptr;
  std::byte* m_next = nullptr;
  std::byte* m_end = nullptr;
  std::int64_t m_carved = 0;
};

namespace {
thread_local CItemSlabCarver t_carver;
}  // namespace

void* CItemSlab::Carve(std::size_t bytes, CItemSlab*& slab) noexcept { return t_carver.Carve(bytes, slab); }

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
