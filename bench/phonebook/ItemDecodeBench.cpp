// Decoding phonebook items from memory streams, beside a memcpy of the same bytes, and the
// memory a decoded item holds compared with its stream.
//
// 100,000 generated entries of a typical mix: a label, first and last name, one to three
// numbers, and now and then an e-mail, a note, an address, a birthday or a call time.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CItemSlab.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"

// Live heap bytes of this program (usable sizes, so allocator rounding counts) and the number
// of allocations made, for the memory figures.
// Counting is switched on only while the memory figures are taken, so the timed runs pay
// nothing for it.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  if (g_counting.load(std::memory_order_relaxed)) {
    g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
// Blocks freed while counting were all allocated while counting (the figures only take
// items made and kept inside that window).
void operator delete(void* block) noexcept {
  if (block != nullptr) {
    if (g_counting.load(std::memory_order_relaxed)) {
      g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
      g_allocations.fetch_sub(1, std::memory_order_relaxed);
    }
    std::free(block);
  }
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace {

constexpr int kItems = 100000;

std::u16string Word(std::mt19937& random, int minLength, int maxLength) {
  std::uniform_int_distribution<int> length(minLength, maxLength);
  std::uniform_int_distribution<int> letter(0, 25);
  std::u16string word(static_cast<std::size_t>(length(random)), u'a');
  word[0] = static_cast<char16_t>(u'A' + letter(random));
  for (std::size_t i = 1; i < word.size(); ++i) {
    word[i] = static_cast<char16_t>(u'a' + letter(random));
  }
  return word;
}

std::u16string Number(std::mt19937& random) {
  std::uniform_int_distribution<int> digit(0, 9);
  std::u16string number = u"+420";
  for (int i = 0; i < 9; ++i) {
    number.push_back(static_cast<char16_t>(u'0' + digit(random)));
  }
  return number;
}

struct Streams {
  std::string bytes;                // every item stream, back to back
  std::vector<std::size_t> offsets; // start of each, plus the end
};

const Streams& Generated() {
  static const Streams streams = [] {
    Streams all;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> percent(0, 99);
    const WORD numberTypes[] = {PBN_TYPE_MOBILE, PBN_TYPE_HOME, PBN_TYPE_WORK};
    for (int n = 0; n < kItems; ++n) {
      CPhonebookItem item(static_cast<DWORD>(n));
      item.SetIndex(static_cast<DWORD>(n + 1));
      const std::u16string first = Word(random, 3, 8);
      const std::u16string last = Word(random, 4, 10);
      item.SetLabel(first + u" " + last);
      (void)item.SetNameField(PBN_TYPE_FIRST_NAME, first);
      (void)item.SetNameField(PBN_TYPE_LAST_NAME, last);
      const int numbers = 1 + percent(random) % 3;
      CNumberPart* lastNumber = nullptr;
      for (int i = 0; i < numbers; ++i) {
        lastNumber = item.AddNumberPart(numberTypes[i], Number(random), i == 0 ? 0x91 : 0x81);
      }
      if (percent(random) < 40) {
        (void)item.AddText(PBN_TYPE_EMAIL, first + u"." + last + u"@example.com");
      }
      if (percent(random) < 20) {
        (void)item.AddText(PBN_TYPE_NOTE, Word(random, 10, 40));
      }
      if (percent(random) < 10) {
        CAddressPart* address = item.AddAddressPart(PBN_TYPE_HOME_ADDRESS);
        (void)address->AddPart(PBN_TYPE_STREET, Word(random, 6, 14) + u" 12");
        (void)address->AddPart(PBN_TYPE_CITY, Word(random, 4, 10));
        (void)address->AddPart(PBN_TYPE_ZIP, u"602 00");
      }
      if (percent(random) < 10) {
        (void)item.AddFileTimePart(PBN_TYPE_BIRTHDATE, 0x01D0000000000000ull + n);
      }
      if (percent(random) < 10) {
        (void)item.AddTimestampPart(PBN_TYPE_DATE, lastNumber, 1700000000u + n);
      }
      COutputGrowableStream out;
      (void)item.CreateStream(out);
      all.offsets.push_back(all.bytes.size());
      all.bytes += out.GetData();
    }
    all.offsets.push_back(all.bytes.size());
    return all;
  }();
  return streams;
}

void SetRates(benchmark::State& state, const Streams& streams) {
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(streams.bytes.size()));
}

// What the container does: a new item per stream, decoded with one shared scratch buffer.
void BM_DecodeItems(benchmark::State& state) {
  const Streams& streams = Generated();
  CMemBuffer buffer;
  std::vector<std::unique_ptr<CPhonebookItem>> items;
  items.reserve(kItems);
  for (auto _ : state) {
    for (int n = 0; n < kItems; ++n) {
      const std::size_t start = streams.offsets[n];
      CInputMemStream input(streams.bytes.data() + start,
                            static_cast<DWORD>(streams.offsets[n + 1] - start));
      auto item = std::make_unique<CPhonebookItem>(static_cast<DWORD>(n));
      if (item->ProcessStream(input, buffer) != 0) {
        state.SkipWithError("decode failed");
        return;
      }
      items.push_back(std::move(item));
    }
    state.PauseTiming();
    items.clear();
    state.ResumeTiming();
  }
  SetRates(state, streams);
}
BENCHMARK(BM_DecodeItems)->Unit(benchmark::kMillisecond);

// The same streams decoded again into items that already exist (a re-read frees the content
// first): the cost of the parts without the item objects.
void BM_DecodeIntoExistingItems(benchmark::State& state) {
  const Streams& streams = Generated();
  CMemBuffer buffer;
  std::vector<std::unique_ptr<CPhonebookItem>> items;
  for (int n = 0; n < kItems; ++n) {
    items.push_back(std::make_unique<CPhonebookItem>(static_cast<DWORD>(n)));
  }
  for (auto _ : state) {
    for (int n = 0; n < kItems; ++n) {
      const std::size_t start = streams.offsets[n];
      CInputMemStream input(streams.bytes.data() + start,
                            static_cast<DWORD>(streams.offsets[n + 1] - start));
      (void)items[n]->FreeContent();
      benchmark::DoNotOptimize(items[n]->ProcessStream(input, buffer));
    }
  }
  SetRates(state, streams);
}
BENCHMARK(BM_DecodeIntoExistingItems)->Unit(benchmark::kMillisecond);

// The floor: the same bytes copied item by item, and as one block.
void BM_MemcpyPerItem(benchmark::State& state) {
  const Streams& streams = Generated();
  std::string target(streams.bytes.size(), '\0');
  for (auto _ : state) {
    for (int n = 0; n < kItems; ++n) {
      const std::size_t start = streams.offsets[n];
      std::memcpy(target.data() + start, streams.bytes.data() + start, streams.offsets[n + 1] - start);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  SetRates(state, streams);
}
BENCHMARK(BM_MemcpyPerItem)->Unit(benchmark::kMillisecond);

void BM_MemcpyWhole(benchmark::State& state) {
  const Streams& streams = Generated();
  std::string target(streams.bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), streams.bytes.data(), streams.bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  SetRates(state, streams);
}
BENCHMARK(BM_MemcpyWhole)->Unit(benchmark::kMillisecond);

// How an entry is made from its stream: as a caller holding an item decodes into it (the item
// made first, then ProcessStream), and as the phonebook container reads a class (the item
// made by its decode, CPhonebookItem::MakeDecoded).
std::unique_ptr<CPhonebookItem> MakeThenDecode(DWORD streamId, CInputMemStream& input, CMemBuffer& buffer) {
  auto item = std::make_unique<CPhonebookItem>(streamId);
  if (item->ProcessStream(input, buffer) != 0) {
    return nullptr;
  }
  return item;
}
std::unique_ptr<CPhonebookItem> DecodeAsContainer(DWORD streamId, CInputMemStream& input, CMemBuffer& buffer) {
  DWORD code = 0;
  std::unique_ptr<CPhonebookItem> item = CPhonebookItem::MakeDecoded(streamId, input, buffer, code);
  return code == 0 ? std::move(item) : nullptr;
}
using MakeItem = std::unique_ptr<CPhonebookItem> (*)(DWORD, CInputMemStream&, CMemBuffer&);

// Both side by side in every iteration, so that the machine's load at the time weighs on both
// alike: "slowdown" is how many times longer decoding into new items takes than the memcpy
// of the same bytes (the goal is 12 at most).
void DecodeAgainstMemcpy(benchmark::State& state, MakeItem make) {
  using Clock = std::chrono::steady_clock;
  const Streams& streams = Generated();
  std::string target(streams.bytes.size(), '\0');
  CMemBuffer buffer;
  std::vector<std::unique_ptr<CPhonebookItem>> items;
  items.reserve(kItems);
  double memcpySeconds = 0;
  double decodeSeconds = 0;
  const auto copyAll = [&] {
    for (int n = 0; n < kItems; ++n) {
      const std::size_t begin = streams.offsets[n];
      std::memcpy(target.data() + begin, streams.bytes.data() + begin, streams.offsets[n + 1] - begin);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  };
  for (auto _ : state) {
    // Clearing the items left the caches cold: one copy first, so that the timed copy and the
    // decode both start from the bytes in the cache, as in the other runs.
    copyAll();
    const auto start = Clock::now();
    copyAll();
    const auto copied = Clock::now();
    const CItemSlabScope slabs;  // as a class read decodes its entries
    for (int n = 0; n < kItems; ++n) {
      const std::size_t begin = streams.offsets[n];
      CInputMemStream input(streams.bytes.data() + begin, static_cast<DWORD>(streams.offsets[n + 1] - begin));
      auto item = make(static_cast<DWORD>(n), input, buffer);
      if (!item) {
        state.SkipWithError("decode failed");
        return;
      }
      items.push_back(std::move(item));
    }
    const auto decoded = Clock::now();
    memcpySeconds += std::chrono::duration<double>(copied - start).count();
    decodeSeconds += std::chrono::duration<double>(decoded - copied).count();
    state.SetIterationTime(std::chrono::duration<double>(decoded - start).count());
    items.clear();
  }
  state.counters["slowdown"] = decodeSeconds / memcpySeconds;
  // The decode alone, which the load moves less than the short copy beside it.
  state.counters["decode_ns_per_entry"] =
      decodeSeconds * 1e9 / (static_cast<double>(state.iterations()) * kItems);
}
void BM_DecodeAgainstMemcpy(benchmark::State& state) { DecodeAgainstMemcpy(state, MakeThenDecode); }
BENCHMARK(BM_DecodeAgainstMemcpy)->Unit(benchmark::kMillisecond)->UseManualTime();
void BM_ContainerDecodeAgainstMemcpy(benchmark::State& state) { DecodeAgainstMemcpy(state, DecodeAsContainer); }
BENCHMARK(BM_ContainerDecodeAgainstMemcpy)->Unit(benchmark::kMillisecond)->UseManualTime();

// Heap held by the decoded items against their stream bytes: the usable size of every live
// block plus the allocator's 8-byte header per block. Entries carved from slabs count as the
// slabs they take, their unused tails included.
void MemoryPerItem(benchmark::State& state, MakeItem make) {
  const Streams& streams = Generated();
  CMemBuffer buffer;
  (void)buffer.Reserve(4096);  // the scratch buffer is shared, not part of an item
  double heldPerItem = 0;
  double blocksPerItem = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<CPhonebookItem>> items;
    items.reserve(kItems);
    g_liveBytes = 0;
    g_allocations = 0;
    const std::size_t keptBefore = CItemSlab::KeptBytes();
    g_counting = true;
    const CItemSlabScope slabs;
    for (int n = 0; n < kItems; ++n) {
      const std::size_t start = streams.offsets[n];
      CInputMemStream input(streams.bytes.data() + start,
                            static_cast<DWORD>(streams.offsets[n + 1] - start));
      items.push_back(make(static_cast<DWORD>(n), input, buffer));
    }
    g_counting = false;
    // Slabs the decodes took from those the process kept are heap blocks the items now hold,
    // made before the count began.
    const std::size_t reused = keptBefore - CItemSlab::KeptBytes();
    const long long blocks = g_allocations.load() + static_cast<long long>(reused / CItemSlab::kBytes);
    heldPerItem = static_cast<double>(g_liveBytes.load() + static_cast<long long>(reused) + 8 * blocks) / kItems;
    blocksPerItem = static_cast<double>(blocks) / kItems;
  }
  const double streamPerItem = static_cast<double>(streams.bytes.size()) / kItems;
  state.counters["stream_bytes"] = streamPerItem;
  state.counters["held_bytes"] = heldPerItem;
  state.counters["live_blocks"] = blocksPerItem;
  state.counters["held_per_stream_byte"] = heldPerItem / streamPerItem;
}
void BM_MemoryPerItem(benchmark::State& state) { MemoryPerItem(state, MakeThenDecode); }
BENCHMARK(BM_MemoryPerItem)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_ContainerMemoryPerItem(benchmark::State& state) { MemoryPerItem(state, DecodeAsContainer); }
BENCHMARK(BM_ContainerMemoryPerItem)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
