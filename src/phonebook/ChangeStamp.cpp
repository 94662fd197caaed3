#include "src/phonebook/ChangeStamp.h"

#include <atomic>

namespace {
// Relaxed: a view reads entries only after the thread that changed them is done with them
// (one thread owns a phonebook at a time), and that hand-over orders the stamps too.
std::atomic<std::uint32_t> g_latestStamp{0};

// The stamps this thread reserved for the entries it makes: [next, end).
thread_local std::uint32_t t_nextEntryStamp = 0;
thread_local std::uint32_t t_endEntryStamp = 0;
constexpr std::uint32_t kReservedEntryStamps = 1024;
}  // namespace

std::uint32_t NextChangeStamp() noexcept { return g_latestStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t LatestChangeStamp() noexcept { return g_latestStamp.load(std::memory_order_relaxed); }

std::uint32_t NewEntryStamp() noexcept {
  if (t_nextEntryStamp == t_endEntryStamp) {
    const std::uint32_t first = g_latestStamp.fetch_add(kReservedEntryStamps, std::memory_order_relaxed) + 1;
    // A run that would wrap the counter is not kept: this stamp is taken alone.
    if (first + kReservedEntryStamps < first) {
      return first;
    }
    t_nextEntryStamp = first;
    t_endEntryStamp = first + kReservedEntryStamps;
  }
  return t_nextEntryStamp++;
}
