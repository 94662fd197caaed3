// A text of a phonebook item or part in 16 bytes: either a heap copy of its own, or code units
// that lie in the item's shared block (CItemArena) and that the holder keeps alive by holding
// a reference to that block. Decoding borrows; every change makes a copy of its own, so a
// borrowed text is never written through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CItemText {
public:
  CItemText() = default;
  ~CItemText() { Clear(); }
  CItemText(const CItemText&) = delete;
  CItemText& operator=(const CItemText&) = delete;
  CItemText(CItemText&& other) noexcept;
  CItemText& operator=(CItemText&& other) noexcept;

  [[nodiscard]] std::u16string_view View() const { return {m_data, m_size}; }
  [[nodiscard]] bool IsEmpty() const { return m_size == 0; }
  [[nodiscard]] std::size_t GetSize() const { return m_size; }
  [[nodiscard]] bool IsBorrowed() const { return m_size != 0 && !m_owned; }

  // Makes a copy of `text`. May throw std::bad_alloc; the old text then stays.
  void Assign(std::u16string_view text);
  // Refers to `size` units at `data` that someone else keeps alive for as long as this text.
  void Borrow(const char16_t* data, std::size_t size) noexcept {
    Clear();
    if (size != 0) {
      m_data = data;
      m_size = static_cast<std::uint32_t>(std::min<std::size_t>(size, kMaxSize));
    }
  }
  // Turns a borrowed text into a copy of its own (before the block it lies in may go). May
  // throw std::bad_alloc; the text then stays borrowed.
  void MakeOwned();
  void Clear() noexcept {
    if (m_owned) {
      delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_owned = false;
  }
  // Cuts the text to `length` units; nothing happens when it is not longer.
  void Truncate(std::size_t length) noexcept;

private:
  static constexpr std::size_t kMaxSize = 0xFFFFFFFFu;

  const char16_t* m_data = nullptr;
  std::uint32_t m_size = 0;
  bool m_owned = false;
};

inline bool operator==(const CItemText& text, std::u16string_view other) { return text.View() == other; }
