// Page-backed arrays: values survive every growth (the pages move, they are not copied), and
// room never used reads as zero bytes, which the resolver's table relies on for its empty slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "src/core/CPageArray.h"

namespace {

struct CRecord {
  std::uint32_t a;
  std::uint64_t b;
};

TEST(PageArray, ValuesSurviveGrowthAndNewRoomIsZero) {
  CPageArray<CRecord> array;
  EXPECT_TRUE(array.Empty());
  // Far past a page, so that the array is moved to larger mappings several times.
  for (std::uint32_t n = 0; n < 100000; ++n) {
    array.PushBack(CRecord{n, 3ull * n + 1});
  }
  ASSERT_EQ(array.Size(), 100000u);
  array.Reserve(150000);
  EXPECT_GE(array.Capacity(), 150000u);
  EXPECT_EQ(array.Size(), 100000u) << "reserving adds no values";
  array.Resize(400000);
  ASSERT_EQ(array.Size(), 400000u);
  std::size_t wrong = 0;
  for (std::uint32_t n = 0; n < 100000; ++n) {
    wrong += array[n].a != n || array[n].b != 3ull * n + 1 ? 1 : 0;
  }
  for (std::size_t n = 100000; n < array.Size(); ++n) {
    wrong += array[n].a != 0 || array[n].b != 0 ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0u);
  array.Resize(10);
  EXPECT_EQ(array.Size(), 400000u) << "never shrinks";
}

TEST(PageArray, AppendedRunsAndMovesKeepTheUnits) {
  CPageArray<char16_t> units;
  std::u16string expected;
  for (int n = 0; n < 20000; ++n) {
    const std::u16string run =
        u"+420" + std::u16string(static_cast<std::size_t>(n % 17), static_cast<char16_t>(u'0' + n % 10));
    units.Append(run.data(), run.size());
    expected += run;
  }
  units.Append(nullptr, 0);
  ASSERT_EQ(units.Size(), expected.size());
  EXPECT_EQ(std::u16string(units.Data(), units.Size()), expected);

  CPageArray<char16_t> moved(std::move(units));
  EXPECT_TRUE(units.Empty());
  EXPECT_EQ(units.Data(), nullptr);
  EXPECT_EQ(std::u16string(moved.Data(), moved.Size()), expected);
  CPageArray<char16_t> other;
  other.Append(u"old", 3);
  other = std::move(moved);
  EXPECT_EQ(std::u16string(other.Data(), other.Size()), expected);
  // A moved-from array is usable again.
  units.PushBack(u'x');
  EXPECT_EQ(std::u16string(units.begin(), units.end()), u"x");
}

}  // namespace
