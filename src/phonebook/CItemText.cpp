#include "src/phonebook/CItemText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

CItemText::CItemText(CItemText&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_owned(other.m_owned) {
  other.m_data = nullptr;
  other.m_size = 0;
  other.m_owned = false;
}

CItemText& CItemText::operator=(CItemText&& other) noexcept {
  if (this != &other) {
    Clear();
    m_data = other.m_data;
    m_size = other.m_size;
    m_owned = other.m_owned;
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_owned = false;
  }
  return *this;
}

void CItemText::Assign(std::u16string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  char16_t* copy = nullptr;
  if (!text.empty()) {
    copy = new char16_t[text.size()];
    std::copy(text.begin(), text.end(), copy);
  }
  Clear();
  m_data = copy;
  m_size = static_cast<std::uint32_t>(text.size());
  m_owned = copy != nullptr;
}

void CItemText::Borrow(const char16_t* data, std::size_t size) noexcept {
  Clear();
  if (size == 0) {
    return;
  }
  m_data = data;
  m_size = static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

void CItemText::MakeOwned() {
  if (IsBorrowed()) {
    Assign(View());
  }
}

void CItemText::Clear() noexcept {
  if (m_owned) {
    delete[] m_data;
  }
  m_data = nullptr;
  m_size = 0;
  m_owned = false;
}

void CItemText::Truncate(std::size_t length) noexcept {
  if (length >= m_size) {
    return;
  }
  if (length == 0) {
    Clear();
    return;
  }
  m_size = static_cast<std::uint32_t>(length);
}
