// An allocator for the large buffers a phonebook's name index fills once and then reads all
// over (the entries and texts of a large phonebook before and after they are put in order).
// Blocks of 4 MiB and more are mapped on their own on huge-page bounds (PageMapping.h): memory
// never touched before costs a fault per 4 KiB page otherwise, more than writing it, and the
// gathers into name order would miss the page tables on nearly every entry. Smaller blocks come
// from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "src/core/PageMapping.h"

template <typename T>
class CHugePageAllocator {
public:
  using value_type = T;

  CHugePageAllocator() noexcept = default;
  template <typename U>
  CHugePageAllocator(const CHugePageAllocator<U>&) noexcept {}

  [[nodiscard]] T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) {
      throw std::bad_alloc();
    }
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMapped) {
      return std::allocator<T>().allocate(count);
    }
    void* const mapped = page_mapping::Map(bytes);
    if (mapped == nullptr) {
      throw std::bad_alloc();
    }
    return static_cast<T*>(mapped);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMapped) {
      std::allocator<T>().deallocate(block, count);
      return;
    }
    page_mapping::Unmap(block, bytes);
  }

  template <typename U>
  bool operator==(const CHugePageAllocator<U>&) const noexcept {
    return true;
  }

private:
  static constexpr std::size_t kMapped = 2 * page_mapping::kHugePage;
};

template <typename T>
using CHugePageVector = std::vector<T, CHugePageAllocator<T>>;
