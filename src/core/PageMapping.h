// Memory of megabytes taken straight from the kernel, for buffers that are filled in one go and
// then read all over (the name index of a large phonebook, the dial dialog's number-to-name map).
//
// Such buffers bypass the heap: after many small blocks were freed (a phonebook just closed),
// the heap sorts them for every large block asked of it next, and it never places a block on
// huge-page bounds. A mapping of 2 MiB and more is aligned to 2 MiB and marked for huge pages:
// where the system keeps them for those who ask, memory never touched before costs one fault
// per 2 MiB instead of one per 4 KiB page, and reads all over it miss no TLB. Where it does not,
// the mapping works as any other.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace page_mapping {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The bytes a mapping asked for `bytes` takes: whole pages, whole huge pages from kHugePage on.
// Rounding a rounded size changes nothing, so callers may keep either.
[[nodiscard]] inline std::size_t MappedSize(std::size_t bytes) noexcept {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t unit = bytes >= kHugePage ? kHugePage : page;
  return (bytes + unit - 1) & ~(unit - 1);
}

// Sizes near the top of the address space cannot be rounded up; nothing can map them anyway.
[[nodiscard]] inline bool Mappable(std::size_t bytes) noexcept {
  return bytes != 0 && bytes <= (static_cast<std::size_t>(-1) >> 1);
}

// The huge-page mark where the system keeps huge pages for those who ask; a hint only.
inline void AdviseHugePages(void* block, std::size_t bytes) noexcept {
  if (bytes >= kHugePage) {
    (void)::madvise(block, bytes, MADV_HUGEPAGE);
  }
}

// MappedSize(bytes) zero bytes; nullptr when the system gives none.
[[nodiscard]] inline void* Map(std::size_t bytes) noexcept {
  if (!Mappable(bytes)) {
    return nullptr;
  }
  const std::size_t size = MappedSize(bytes);
  if (size < kHugePage) {
    void* const mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
  }
  // Mapped with a huge page's room to spare, then cut to the aligned part.
  void* const mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    return nullptr;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned != begin) {
    (void)::munmap(mapped, aligned - begin);
  }
  if (const std::uintptr_t end = begin + size + kHugePage; end != aligned + size) {
    (void)::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  }
  AdviseHugePages(reinterpret_cast<void*>(aligned), size);
  return reinterpret_cast<void*>(aligned);
}

// The mapping `block` (asked for `oldBytes`) grown to MappedSize(newBytes), its contents kept:
// the kernel moves the pages instead of copying them, and the new room reads as zero bytes.
// nullptr when the system gives no more; `block` is then as it was.
[[nodiscard]] inline void* Grow(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept {
  if (!Mappable(newBytes)) {
    return nullptr;
  }
  const std::size_t size = MappedSize(newBytes);
  void* const grown = ::mremap(block, MappedSize(oldBytes), size, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) {
    return nullptr;
  }
  AdviseHugePages(grown, size);
  return grown;
}

// Gives back a mapping made by Map or Grow for `bytes`.
inline void Unmap(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) {
    (void)::munmap(block, MappedSize(bytes));
  }
}

}  // namespace page_mapping
