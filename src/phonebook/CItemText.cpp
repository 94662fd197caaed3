/*
 * Keeps UTF-16 text as a pointer, a length and a flag for characters held in a heap copy of its
 * own; moves hand over all three, Assign makes such a copy.
 */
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
  if (text.size() > kMaxSize) {
    throw std::bad_alloc();
  }
  char16_t* copy = nullptr;
  if (!text.empty()) {
    copy = new char16_t[text.size()];
    std::copy(text.begin(), text.end(), copy);
  }
  // The old text goes only now: `text` may be a view of it, as in MakeOwned, and a throwing
  // allocation leaves it intact.
  Clear();
  m_data = copy;
  m_size = static_cast<std::uint32_t>(text.size());
  m_owned = copy != nullptr;
}

void CItemText::MakeOwned() {
  if (IsBorrowed()) {
    Assign(View());
  }
}

void CItemText::Truncate(std::size_t length) noexcept {
  if (length >= m_size) {
    return;
  }
  if (length == 0) {
    Clear();
    return;
  }
  // Cutting 10 units to 4 changes just the length; pointer and ownership stay.
  m_size = static_cast<std::uint32_t>(length);
}
