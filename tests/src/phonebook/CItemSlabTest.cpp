// The slabs a class read carves its entries' blocks from: a slab is done with once its scope
// has moved on and every block in it has gone, from whichever thread, and is then kept for the
// next reads up to a limit. Each test carves on threads of its own. A slab recycled twice, or
// never, shows under the address sanitizer as a second free or a leak.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "src/phonebook/CItemArena.h"
#include "src/phonebook/CItemSlab.h"

namespace {

// A block a slab holds `perSlab` of, and not one more (16 at least: larger ones take the heap).
std::size_t CapacityForBlocksPerSlab(std::size_t perSlab) {
  return CItemSlab::kBytes / perSlab - CItemArena::BlockBytes(0) - 64;
}

// `count` private blocks of `capacity` bytes, made in a slab scope (or none) on a thread that
// ends before this returns.
std::vector<CItemArena*> CarveOnAThreadOfItsOwn(std::size_t count, std::size_t capacity, bool inScope = true) {
  std::vector<CItemArena*> blocks;
  std::thread([&] {
    std::optional<CItemSlabScope> scope;
    if (inScope) {
      scope.emplace();
    }
    for (std::size_t i = 0; i < count; ++i) {
      CItemArena* block = CItemArena::CreatePrivate(capacity);
      if (block == nullptr) {
        return;
      }
      block->Publish();
      blocks.push_back(block);
    }
  }).join();
  return blocks;
}

TEST(CItemSlabTest, ASlabIsKeptWhenItsLastBlockGoesAndTakenByTheNextDecode) {
  const std::size_t capacity = CapacityForBlocksPerSlab(16);
  std::vector<CItemArena*> blocks = CarveOnAThreadOfItsOwn(3, capacity);
  ASSERT_EQ(blocks.size(), 3u);
  // Blocks of one decoding thread lie one after the other.
  EXPECT_EQ(reinterpret_cast<std::byte*>(blocks[1]) - reinterpret_cast<std::byte*>(blocks[0]),
            static_cast<std::ptrdiff_t>(CItemArena::BlockBytes(capacity)));
  const std::size_t kept = CItemSlab::KeptBytes();
  blocks[0]->Release();
  blocks[2]->Release();
  EXPECT_EQ(CItemSlab::KeptBytes(), kept) << "a block still lies in the slab";
  blocks[1]->Release();
  EXPECT_EQ(CItemSlab::KeptBytes(), kept + CItemSlab::kBytes);

  std::vector<CItemArena*> next = CarveOnAThreadOfItsOwn(1, capacity);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(CItemSlab::KeptBytes(), kept) << "the next decode takes the kept slab";
  next[0]->Release();
  EXPECT_EQ(CItemSlab::KeptBytes(), kept + CItemSlab::kBytes);
}

// While its scope may still carve from a slab, the slab stays, though every block carved so
// far has gone; it is done with when the scope ends. (A scope that moves on to a new slab
// takes the one just done with straight back.) A scope opened inside it changes nothing.
TEST(CItemSlabTest, ASlabItsScopeStillCarvesFromStays) {
  const std::size_t capacity = CapacityForBlocksPerSlab(16);
  std::size_t keptBefore = 0;
  std::size_t keptAfterMovingOn = 0;
  std::size_t keptAfterTheInnerScope = 0;
  std::ptrdiff_t apart = 0;
  std::size_t keptAtTheEnd = 0;
  std::thread([&] {
    {
      const CItemSlabScope scope;
      CItemArena* first = nullptr;
      {
        // The first block takes the scope's slab (perhaps one kept before).
        CItemArenaRef block(CItemArena::CreatePrivate(capacity));
        ASSERT_NE(block.Get(), nullptr);
        first = block.Get();
        keptBefore = CItemSlab::KeptBytes();
      }
      {
        const CItemSlabScope inner;
        CItemArenaRef second(CItemArena::CreatePrivate(capacity));
        ASSERT_NE(second.Get(), nullptr);
        apart = reinterpret_cast<std::byte*>(second.Get()) - reinterpret_cast<std::byte*>(first);
      }
      keptAfterTheInnerScope = CItemSlab::KeptBytes();
      for (int i = 0; i < 16; ++i) {
        CItemArenaRef block(CItemArena::CreatePrivate(capacity));
        ASSERT_NE(block.Get(), nullptr);
      }
      keptAfterMovingOn = CItemSlab::KeptBytes();
    }
    keptAtTheEnd = CItemSlab::KeptBytes();
  }).join();
  EXPECT_EQ(apart, static_cast<std::ptrdiff_t>(CItemArena::BlockBytes(capacity)));
  EXPECT_EQ(keptAfterTheInnerScope, keptBefore);
  EXPECT_EQ(keptAfterMovingOn, keptBefore);
  EXPECT_EQ(keptAtTheEnd, keptBefore + CItemSlab::kBytes);
}

// Outside a class read every block is a heap block of its own: nothing is carved or kept, and
// a thread leaves no slab behind.
// An open block has all the room left in its slab; other blocks take the heap meanwhile. Once
// it is closed, the room between its objects and its texts goes to the next block, which
// lies right after its objects, and the closed block takes nothing more.
TEST(CItemSlabTest, AnOpenBlockGivesBackWhatItDidNotFill) {
  std::thread([] {
    const CItemSlabScope scope;
    CItemArena* open = CItemArena::OpenPrivate(1000);
    ASSERT_NE(open, nullptr);
    EXPECT_GE(open->GetFree(), 1000u);
    EXPECT_EQ(CItemArena::OpenPrivate(16), nullptr) << "one open block at a time";
    CItemArena* meanwhile = CItemArena::CreatePrivate(64);
    ASSERT_NE(meanwhile, nullptr);
    EXPECT_FALSE(open->Holds(meanwhile)) << "from the heap";
    meanwhile->Release();

    void* object = open->Allocate(40);
    char16_t* text = open->AllocateUnits(5);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(text, nullptr);
    const std::size_t room = open->GetFree();
    open->Close();
    EXPECT_EQ(open->GetFree(), 0u);
    EXPECT_EQ(open->Allocate(8), nullptr);
    EXPECT_EQ(open->AllocateUnits(1), nullptr);

    CItemArena* next = CItemArena::OpenPrivate(1000);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(reinterpret_cast<std::byte*>(next), static_cast<std::byte*>(object) + 40);
    EXPECT_EQ(next->GetFree() + CItemArena::BlockBytes(0), room);
    char16_t* nextText = next->AllocateUnits(3);
    ASSERT_NE(nextText, nullptr);
    EXPECT_EQ(nextText + 3, text) << "texts follow each other down from the slab's end";
    next->Close();
    next->Release();
    open->Release();
  }).join();
}

TEST(CItemSlabTest, OutsideAScopeBlocksTakeTheHeap) {
  const std::size_t kept = CItemSlab::KeptBytes();
  std::vector<CItemArena*> blocks = CarveOnAThreadOfItsOwn(20, CapacityForBlocksPerSlab(16), false);
  ASSERT_EQ(blocks.size(), 20u);
  EXPECT_NE(reinterpret_cast<std::byte*>(blocks[1]) - reinterpret_cast<std::byte*>(blocks[0]),
            static_cast<std::ptrdiff_t>(CItemArena::BlockBytes(CapacityForBlocksPerSlab(16))));
  for (CItemArena* block : blocks) {
    block->Release();
  }
  EXPECT_EQ(CItemSlab::KeptBytes(), kept);
}

// The blocks of a class read go from many threads at once (entries handed on, a view closed
// while a worker still holds parts): each slab must be done with exactly once.
TEST(CItemSlabTest, BlocksLetGoFromSeveralThreadsAtOnceRecycleEachSlabOnce) {
  constexpr std::size_t kPerSlab = 16;
  constexpr std::size_t kSlabs = 40;
  const std::vector<CItemArena*> blocks = CarveOnAThreadOfItsOwn(kPerSlab * kSlabs, CapacityForBlocksPerSlab(kPerSlab));
  ASSERT_EQ(blocks.size(), kPerSlab * kSlabs);
  const std::size_t kept = CItemSlab::KeptBytes();
  constexpr std::size_t kThreads = 4;
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&blocks, t] {
      for (std::size_t i = t; i < blocks.size(); i += kThreads) {
        blocks[i]->Release();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Every block went; the slabs lie at most one apart from the carving, so all are done with.
  const std::size_t slabs = (CItemSlab::KeptBytes() - kept) / CItemSlab::kBytes;
  EXPECT_GE(slabs, kSlabs);
  EXPECT_LE(slabs, kSlabs + 1);
}

// Beyond the limit a slab done with goes back to the heap, and blocks too large for a slab
// come from the heap on their own.
TEST(CItemSlabTest, WhatIsKeptStopsAtTheLimitAndLargeBlocksTakeTheHeap) {
  const std::size_t capacity = CapacityForBlocksPerSlab(16);
  const std::size_t slabs = CItemSlab::kKeptBytes / CItemSlab::kBytes + 8;
  const std::vector<CItemArena*> blocks = CarveOnAThreadOfItsOwn(16 * slabs, capacity);
  ASSERT_EQ(blocks.size(), 16 * slabs);
  for (CItemArena* block : blocks) {
    block->Release();
  }
  EXPECT_EQ(CItemSlab::KeptBytes(), CItemSlab::kKeptBytes);

  std::vector<CItemArena*> large = CarveOnAThreadOfItsOwn(1, CItemSlab::kLargestBlock);
  ASSERT_EQ(large.size(), 1u);
  EXPECT_EQ(CItemSlab::KeptBytes(), CItemSlab::kKeptBytes) << "no slab was taken for it";
  large[0]->Release();
}

}  // namespace
