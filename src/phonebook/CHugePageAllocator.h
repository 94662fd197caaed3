// An allocator for the large buffers a phonebook's name index fills once and then reads all
// over (the entries and texts of a large phonebook before and after they are put in order).
// Blocks of 4 MiB and more are mapped on their own, aligned to 2 MiB and marked for huge pages:
// memory never touched before costs a fault per 4 KiB page otherwise, more than writing it,
// and the gathers into name order would miss the page tables on nearly every entry. Smaller
// blocks come from the heap. Where the system gives no huge pages the mapping works as any.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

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
    const std::size_t size = Rounded(bytes);
    // Mapped with a huge page's room to spare, then cut to the aligned part.
    void* const mapped = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      throw std::bad_alloc();
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kHuge - 1) & ~(kHuge - 1);
    if (aligned != begin) {
      (void)munmap(mapped, aligned - begin);
    }
    if (const std::uintptr_t end = begin + size + kHuge; end != aligned + size) {
      (void)munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    }
    (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<T*>(aligned);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMapped) {
      std::allocator<T>().deallocate(block, count);
      return;
    }
    (void)munmap(block, Rounded(bytes));
  }

  template <typename U>
  bool operator==(const CHugePageAllocator<U>&) const noexcept {
    return true;
  }

private:
  static constexpr std::size_t kHuge = std::size_t{2} << 20;
  static constexpr std::size_t kMapped = std::size_t{4} << 20;
  static std::size_t Rounded(std::size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }
};

template <typename T>
using CHugePageVector = std::vector<T, CHugePageAllocator<T>>;
