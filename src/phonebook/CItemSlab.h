// Runs of heap memory that a class read carves its entries' blocks out of, one after the other.
//
// Reading a class makes one block per entry, thousands in a row, each living as long as its
// entry. Taking each from the heap costs more than the decode's own work on a typical entry
// (the heap's slow path: the blocks of the class read before were just freed), while carving
// from a slab is a bump of a pointer. So while a CItemSlabScope lives on a thread (a class
// read opens one), the decodes of that thread carve their blocks from slabs; elsewhere a
// block is a heap block of its own.
//
// A slab is done with when its scope has moved on from it (to a new slab, or by ending) and
// every block carved from it has gone, whichever thread lets the last block go. The scope
// counts its blocks in plain memory and adds them to the slab's shared count only when it
// moves on: an atomic step per block would wait for every store into the fresh blocks before
// it.
//
// Slabs done with are kept for the next class reads, up to kKeptBytes in the process, beyond
// that they go back to the heap. Without them a class read again after it was freed would
// find the heap handed back to the system (the heap trims its top once the blocks of a whole
// class have merged there) and fault in every page afresh, which costs as much as the decode.
//
// The price: the memory of a block that goes is reused only when its whole slab goes. An
// entry that stays pins its slab, so only blocks of decodes take slabs, and only those small
// against a slab (kLargestBlock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class CItemSlab {
public:
  // Below the heap's threshold for mapping blocks on their own, so a new slab costs no system
  // call, and room for about a hundred typical entries.
  static constexpr std::size_t kBytes = 64 * 1024;
  // Larger blocks (an entry with a picture or a long note) come from the heap on their own.
  static constexpr std::size_t kLargestBlock = kBytes / 16;
  // What the process keeps of slabs done with: a class holds at most 65,536 entries (stream
  // identifiers have 16 bits), typically 40 MB of them, so the largest class can be read
  // again from the memory it was freed into.
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

  // `bytes` (a multiple of 8, at most kLargestBlock) from the slab of the calling thread's
  // scope, and the slab it lies in, which the block must be given back to (Drop). Null when no
  // scope is open on the thread or memory runs out.
  [[nodiscard]] static void* Carve(std::size_t bytes, CItemSlab*& slab) noexcept;

  // For a block whose size is known only once it is filled (CItemArena::OpenPrivate): all the
  // room left in the slab of the calling thread's scope, at least `minimum` bytes (a new slab
  // when the current one has less), as `bytes` at the place returned, and the slab. Until
  // CloseOpen nothing else is carved from the scope. Null when no scope is open on the
  // thread, a block is open already, or memory runs out.
  [[nodiscard]] static void* OpenTail(std::size_t minimum, std::size_t& bytes, CItemSlab*& slab) noexcept;
  // The open block is filled: it keeps what lies before `frontEnd` (a multiple of 8 from its
  // place) and from `backStart` to the end of the room it was given; the room between is
  // the slab's again.
  static void CloseOpen(std::byte* frontEnd, std::byte* backStart) noexcept;

  // One block carved from this slab has gone; from any thread.
  void Drop() noexcept;

  // The memory the process keeps now in slabs done with (for the memory figures).
  [[nodiscard]] static std::size_t KeptBytes() noexcept;

  CItemSlab(const CItemSlab&) = delete;
  CItemSlab& operator=(const CItemSlab&) = delete;

private:
  friend class CItemSlabScope;
  CItemSlab() = default;
  ~CItemSlab() = default;

  // Stands for the blocks its scope has not counted in yet: far more than a slab can hold, so
  // that the count cannot reach zero before they are.
  static constexpr std::int64_t kUncounted = std::int64_t{1} << 40;

  // Done with: kept for the next decodes, or freed.
  void Recycle() noexcept;

  // The blocks not yet dropped, plus kUncounted while a scope carves from the slab.
  std::atomic<std::int64_t> m_holders{kUncounted};
};

// While it lives, the decodes of its thread carve their blocks from slabs. A scope opened
// inside another one on the same thread changes nothing. Not to be handed to another thread.
class CItemSlabScope {
public:
  CItemSlabScope() noexcept;
  ~CItemSlabScope();
  CItemSlabScope(const CItemSlabScope&) = delete;
  CItemSlabScope& operator=(const CItemSlabScope&) = delete;

private:
  friend class CItemSlab;
  void* Carve(std::size_t bytes, CItemSlab*& slab) noexcept;
  void* OpenTail(std::size_t minimum, std::size_t& bytes, CItemSlab*& slab) noexcept;
  void CloseOpen(std::byte* frontEnd, std::byte* backStart) noexcept;
  bool Renew() noexcept;
  void Retire() noexcept;

  // The scope this one stands in for, if any: then this one does nothing.
  CItemSlabScope* m_outer;
  CItemSlab* m_slab = nullptr;
  // The free room of the slab: [m_next, m_end). Blocks are carved at its front; the texts of
  // an open block lie at its back.
  std::byte* m_next = nullptr;
  std::byte* m_end = nullptr;
  std::int64_t m_carved = 0;
  // A block has all the free room until it is closed.
  bool m_open = false;
};
