// An array of plain values kept in whole pages taken from the kernel rather than from the heap,
// for pools of megabytes that are filled in one go (the dial dialog's number-to-name map).
//
// Growing asks the kernel to move the pages (mremap) instead of copying the values over, and
// room never used reads as zero bytes, so a table whose empty slots are all zero needs no
// filling. Neither growing nor freeing goes through the heap: after many small blocks were freed
// (a phonebook just closed), the heap sorts them for every large block asked of it, a few
// thousand at a time, which costs milliseconds per request. Arrays of 2 MiB and more ask for
// huge pages.
//
// Values must be trivially copyable; the array only grows. Growing moves the values, so
// pointers into the array hold until the next growth, as with std::vector.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "src/core/PageMapping.h"

template <typename T>
class CPageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the values are moved as bytes and never destroyed");

public:
  CPageArray() noexcept = default;
  CPageArray(const CPageArray&) = delete;
  CPageArray& operator=(const CPageArray&) = delete;
  CPageArray(CPageArray&& other) noexcept { Swap(other); }
  CPageArray& operator=(CPageArray&& other) noexcept {
    CPageArray taken(std::move(other));
    Swap(taken);
    return *this;
  }
  ~CPageArray() { Release(); }

  [[nodiscard]] std::size_t Size() const noexcept { return m_size; }
  [[nodiscard]] bool Empty() const noexcept { return m_size == 0; }
  [[nodiscard]] std::size_t Capacity() const noexcept { return m_bytes / sizeof(T); }
  [[nodiscard]] T* Data() noexcept { return m_data; }
  [[nodiscard]] const T* Data() const noexcept { return m_data; }
  [[nodiscard]] T& operator[](std::size_t at) noexcept { return m_data[at]; }
  [[nodiscard]] const T& operator[](std::size_t at) const noexcept { return m_data[at]; }
  [[nodiscard]] T* begin() noexcept { return m_data; }
  [[nodiscard]] T* end() noexcept { return m_data + m_size; }
  [[nodiscard]] const T* begin() const noexcept { return m_data; }
  [[nodiscard]] const T* end() const noexcept { return m_data + m_size; }

  // Room for `count` values without growing on the way. Throws std::bad_alloc when the system
  // gives no memory; the values stay as they were.
  void Reserve(std::size_t count) {
    if (count > Capacity()) {
      GrowTo(count);
    }
  }
  // `count` values; those added read as zero bytes. Never shrinks.
  void Resize(std::size_t count) {
    Reserve(count);
    if (count > m_size) {
      m_size = count;
    }
  }
  void PushBack(const T& value) {
    if (m_size == Capacity()) {
      GrowTo(m_size + 1);
    }
    std::memcpy(static_cast<void*>(m_data + m_size), &value, sizeof(T));
    ++m_size;
  }
  // `values` must not lie in this array (growing may move it).
  void Append(const T* values, std::size_t count) {
    if (count > Capacity() - m_size) {
      if (count > static_cast<std::size_t>(-1) - m_size) {
        throw std::bad_alloc();
      }
      GrowTo(m_size + count);
    }
    if (count != 0) {
      std::memcpy(static_cast<void*>(m_data + m_size), values, count * sizeof(T));
    }
    m_size += count;
  }

private:
  void Swap(CPageArray& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_bytes, other.m_bytes);
  }
  void Release() noexcept {
    page_mapping::Unmap(m_data, m_bytes);
    m_data = nullptr;
    m_size = 0;
    m_bytes = 0;
  }
  // At least doubles, so that values added one at a time are copied into place only once.
  void GrowTo(std::size_t count) {
    if (count > (static_cast<std::size_t>(-1) / 2) / sizeof(T)) {
      throw std::bad_alloc();
    }
    std::size_t bytes = count * sizeof(T);
    if (bytes < 2 * m_bytes) {
      bytes = 2 * m_bytes;
    }
    void* const grown = m_data == nullptr ? page_mapping::Map(bytes) : page_mapping::Grow(m_data, m_bytes, bytes);
    if (grown == nullptr) {
      throw std::bad_alloc();
    }
    m_data = static_cast<T*>(grown);
    m_bytes = page_mapping::MappedSize(bytes);
  }

  T* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_bytes = 0;  // mapped; a whole number of pages
};
