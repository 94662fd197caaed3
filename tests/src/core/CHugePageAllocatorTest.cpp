// Buffers of the name index: small ones from the heap, large ones mapped on huge-page bounds;
// both hold what is written into them through growth, and give their memory back.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "src/core/CHugePageAllocator.h"

namespace {

TEST(CHugePageAllocatorTest, BuffersGrowingPastTheMappedSizeKeepTheirContents) {
  CHugePageVector<std::uint32_t> values;
  // From a few bytes on the heap through several mapped sizes (4 MiB is one million values).
  for (const std::size_t size : {std::size_t{10}, std::size_t{900'000}, std::size_t{1'100'000}, std::size_t{3'000'000}}) {
    const std::size_t before = values.size();
    values.resize(size);
    std::iota(values.begin() + static_cast<std::ptrdiff_t>(before), values.end(), static_cast<std::uint32_t>(before));
    for (std::size_t at = 0; at < values.size(); at += 997) {
      ASSERT_EQ(values[at], at) << "size " << size;
    }
    ASSERT_EQ(values.back(), size - 1);
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % (std::uintptr_t{2} << 20), 0u);
  values = CHugePageVector<std::uint32_t>();
  EXPECT_EQ(values.capacity(), 0u);
}

TEST(CHugePageAllocatorTest, SizesThatOverflowAreRefused) {
  CHugePageAllocator<std::uint64_t> allocator;
  EXPECT_THROW((void)allocator.allocate(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace
