// One block of memory that a decoded phonebook item and its parts share: the part objects,
// the part texts, the label and the name fields of one entry are carved out of it one after
// the other, so a decoded entry costs a handful of heap blocks instead of one per value.
//
// Part objects are carved from the front and texts from the back, so neither pays for the
// other's alignment and a block sized with ObjectBytes and UnitBytes fits exactly.
//
// The block is reference counted. The item holds one reference for its label and name fields,
// and every part placed in the block, or whose text lies in it, holds one of its own. A part
// may therefore leave its item (type conversions hand parts to other items) and even outlive
// it: the block goes only when the last holder lets it go. Nothing is ever freed inside the
// block; what is carved out stays until the block goes.
//
// Carving is for the one thread that decodes the item; the references may be dropped from
// any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class CItemSlab;

class CItemArena {
public:
  // A block with room for `capacity` bytes and one reference held by the caller; null when
  // memory runs out, or the capacity is 0 or above 4 GiB.
  [[nodiscard]] static CItemArena* Create(std::size_t capacity) noexcept;
  // The same, for the decode that fills it: until Publish only the creating thread can reach
  // the block, and its count moves by plain loads and stores. (An atomic step on a block
  // just taken from the heap waits for every store into its fresh memory before it, and a
  // decode takes one reference per part.) Null also above 1 GiB (see kPrivate). Inside a
  // class read (CItemSlabScope) a block small against a slab is carved from a slab instead.
  [[nodiscard]] static CItemArena* CreatePrivate(std::size_t capacity) noexcept;
  // A private block for a decode that cannot tell its size before it ends: inside a class
  // read, all the room left in the thread's slab, at least `minimum` bytes. Texts are carved
  // from the back of that room and objects from its front, as in any block; Close gives back
  // what lies between when the decode is done. Until then no other block is carved from the
  // slab. Null outside a class read (the caller then sizes a block as for CreatePrivate).
  [[nodiscard]] static CItemArena* OpenPrivate(std::size_t minimum) noexcept;
  // Ends an open block: the room it left between its objects and its texts goes back to the
  // slab, and the block takes nothing more (GetFree is 0 from here on).
  void Close() noexcept;

  CItemArena(const CItemArena&) = delete;
  CItemArena& operator=(const CItemArena&) = delete;

  // `size` bytes aligned for any part object (kAlignment), or null when the block has no room left (the
  // caller then takes them from the heap).
  [[nodiscard]] void* Allocate(std::size_t size) noexcept {
    const std::size_t bytes = ObjectBytes(size);
    if (bytes < size || bytes > GetFree()) {
      return nullptr;
    }
    std::byte* place = Storage() + m_objectEnd;
    m_objectEnd += static_cast<std::uint32_t>(bytes);
    return place;
  }
  // Room for `units` UTF-16 code units, or null when the block has no room left.
  [[nodiscard]] char16_t* AllocateUnits(std::size_t units) noexcept {
    if (units > GetFree() / sizeof(char16_t)) {
      return nullptr;
    }
    m_textStart -= static_cast<std::uint32_t>(units * sizeof(char16_t));
    return reinterpret_cast<char16_t*>(Storage() + m_textStart);
  }

  // Allocate and AllocateUnits for room the caller made sure of (GetFree): `bytes` is a
  // size from ObjectBytes.
  [[nodiscard]] void* Carve(std::size_t bytes) noexcept {
    std::byte* place = Storage() + m_objectEnd;
    m_objectEnd += static_cast<std::uint32_t>(bytes);
    return place;
  }
  [[nodiscard]] char16_t* CarveUnits(std::size_t units) noexcept {
    m_textStart -= static_cast<std::uint32_t>(units * sizeof(char16_t));
    return reinterpret_cast<char16_t*>(Storage() + m_textStart);
  }

  void AddRef() noexcept {
    const std::uint32_t count = m_references.load(std::memory_order_relaxed);
    if ((count & kPrivate) != 0) {
      m_references.store(count + 1, std::memory_order_relaxed);
    } else {
      m_references.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // Frees the block when this was the last reference.
  void Release() noexcept;
  // Ends the private time of a block from CreatePrivate: from here on any thread may hold and
  // drop references. Must come before the block, or anything holding it, is handed to
  // another thread; that hand-over orders this store before the other thread's use.
  // Nothing for a block that is not private.
  void Publish() noexcept {
    if (const std::uint32_t count = m_references.load(std::memory_order_relaxed); (count & kPrivate) != 0) {
      m_references.store(count & ~kPrivate, std::memory_order_relaxed);
    }
  }
  [[nodiscard]] bool IsPrivate() const { return (m_references.load(std::memory_order_relaxed) & kPrivate) != 0; }

  [[nodiscard]] std::size_t GetCapacity() const { return m_capacity; }
  // Whether `place` lies in the block.
  [[nodiscard]] bool Holds(const void* place) const {
    const auto* byte = static_cast<const std::byte*>(place);
    const std::byte* storage = reinterpret_cast<const std::byte*>(this) + HeaderBytes();
    return byte >= storage && byte < storage + m_capacity;
  }
  [[nodiscard]] std::size_t GetFree() const { return m_textStart - m_objectEnd; }

  // What Allocate gives a part object of `size` bytes: the size rounded up to the alignment.
  [[nodiscard]] static constexpr std::size_t ObjectBytes(std::size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
  }
  // The whole block Create makes for `capacity` bytes, its header included.
  [[nodiscard]] static constexpr std::size_t BlockBytes(std::size_t capacity) {
    return HeaderBytes() + ObjectBytes(capacity);
  }
  // What AllocateUnits takes for `units` code units.
  [[nodiscard]] static constexpr std::size_t UnitBytes(std::size_t units) { return units * sizeof(char16_t); }

  // Enough for every part object (pointers and 64-bit values); asserted where parts are placed.
  static constexpr std::size_t kAlignment = alignof(std::uint64_t);

private:
  CItemArena(std::uint32_t capacity, CItemSlab* slab) : m_capacity(capacity), m_textStart(capacity), m_slab(slab) {}
  ~CItemArena() = default;
  // Gives the block's memory back to where it came from.
  void Free() noexcept;

  // The header rounded up, so that the storage after it is aligned for any part.
  [[nodiscard]] static constexpr std::size_t HeaderBytes() { return ObjectBytes(sizeof(CItemArena)); }
  [[nodiscard]] std::byte* Storage() { return reinterpret_cast<std::byte*>(this) + HeaderBytes(); }

  // The count's top bit marks a private block. Every holder but the item (two references)
  // holds something carved from the block, a part or a text of at least 2 bytes, so a
  // private block of at most 1 GiB never counts up to that bit.
  static constexpr std::uint32_t kPrivate = 0x80000000u;
  static constexpr std::size_t kMaxPrivateCapacity = std::size_t{1} << 30;

  std::atomic<std::uint32_t> m_references{1};
  std::uint32_t m_capacity;
  // Objects take [0, m_objectEnd), texts [m_textStart, m_capacity). A closed open block has
  // m_objectEnd at m_textStart: the room between them belongs to the slab again. (Only
  // Allocate and Carve, which a closed block no longer serves, need the end of its objects.)
  std::uint32_t m_objectEnd = 0;
  std::uint32_t m_textStart;
  // The slab the block was carved from, or none for a block of its own on the heap.
  CItemSlab* m_slab;
};

// Holds one reference to a block (or none); moving hands it over.
class CItemArenaRef {
public:
  CItemArenaRef() = default;
  // Takes over a reference the caller holds.
  explicit CItemArenaRef(CItemArena* adopted) noexcept : m_arena(adopted) {}
  ~CItemArenaRef() { Reset(); }
  CItemArenaRef(const CItemArenaRef&) = delete;
  CItemArenaRef& operator=(const CItemArenaRef&) = delete;
  CItemArenaRef(CItemArenaRef&& other) noexcept : m_arena(other.m_arena) { other.m_arena = nullptr; }
  CItemArenaRef& operator=(CItemArenaRef&& other) noexcept {
    if (this != &other) {
      Reset();
      m_arena = other.m_arena;
      other.m_arena = nullptr;
    }
    return *this;
  }

  [[nodiscard]] CItemArena* Get() const { return m_arena; }
  void Reset() noexcept {
    if (m_arena != nullptr) {
      m_arena->Release();
      m_arena = nullptr;
    }
  }

private:
  CItemArena* m_arena = nullptr;
};

// A standard allocator that carves from a block while it has room and takes the heap beyond
// that; memory from the block is never given back one by one. The block must outlive every
// container using it: the item declares its block before the containers that allocate from it.
template <typename T>
class CItemArenaAllocator {
public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  CItemArenaAllocator() noexcept = default;
  explicit CItemArenaAllocator(CItemArena* arena) noexcept : m_arena(arena) {}
  template <typename U>
  CItemArenaAllocator(const CItemArenaAllocator<U>& other) noexcept : m_arena(other.GetArena()) {}

  [[nodiscard]] T* allocate(std::size_t count) {
    static_assert(alignof(T) <= CItemArena::kAlignment);
    // The heap must not get a wrapped, small size for a count too large to hold.
    if (count > ~std::size_t{0} / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    if (m_arena != nullptr) {
      if (void* place = m_arena->Allocate(count * sizeof(T)); place != nullptr) {
        return static_cast<T*>(place);
      }
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* place, std::size_t) noexcept {
    if (m_arena == nullptr || !m_arena->Holds(place)) {
      ::operator delete(place);
    }
  }

  [[nodiscard]] CItemArena* GetArena() const { return m_arena; }
  template <typename U>
  bool operator==(const CItemArenaAllocator<U>& other) const noexcept {
    return m_arena == other.GetArena();
  }

private:
  CItemArena* m_arena = nullptr;
};

// The same for a container that outlives the decode that filled it: it carves only while its
// block is still private to the thread decoding into it (CItemArena::CreatePrivate). A change
// made later, from whichever thread, takes the heap, so a block is never carved by two
// threads at once, even when the container's owner has moved to another item.
template <typename T>
class CDecodeArenaAllocator : public CItemArenaAllocator<T> {
public:
  template <typename U>
  struct rebind {
    using other = CDecodeArenaAllocator<U>;
  };

  CDecodeArenaAllocator() noexcept = default;
  explicit CDecodeArenaAllocator(CItemArena* arena) noexcept : CItemArenaAllocator<T>(arena) {}
  template <typename U>
  CDecodeArenaAllocator(const CDecodeArenaAllocator<U>& other) noexcept : CItemArenaAllocator<T>(other.GetArena()) {}

  [[nodiscard]] T* allocate(std::size_t count) {
    if (CItemArena* const arena = this->GetArena(); arena != nullptr && !arena->IsPrivate()) {
      return CItemArenaAllocator<T>().allocate(count);
    }
    return CItemArenaAllocator<T>::allocate(count);
  }
};
