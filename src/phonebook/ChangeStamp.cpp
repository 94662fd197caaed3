#include "src/phonebook/ChangeStamp.h"

#include <atomic>

namespace {
// Relaxed: a view reads entries only after the thread that changed them is done with them
// (one thread owns a phonebook at a time), and that hand-over orders the stamps too.
std::atomic<std::uint32_t> g_latestStamp{0};
}  // namespace

std::uint32_t NextChangeStamp() noexcept { return g_latestStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t LatestChangeStamp() noexcept { return g_latestStamp.load(std::memory_order_relaxed); }
