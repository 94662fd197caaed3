// The name fields of a phonebook entry. First and last name lie in the entry itself; the rarer
// ones (middle name, prefix, suffix) in a small block of their own, made when one of them is
// first set. Nearly every entry holds only the first two, and a phonebook holds an entry per
// contact: kept in every entry, the three rarer slots would take 48 of its bytes.
#pragma once

#include <array>
#include <memory>

#include "src/phonebook/CItemText.h"
#include "src/phonebook/PhonebookTypes.h"

class CNameFields {
public:
  // The name types in the order they are written: ascending.
  static constexpr std::array<WORD, 5> kTypes = {PBN_TYPE_FIRST_NAME, PBN_TYPE_LAST_NAME, PBN_TYPE_MIDDLE_NAME,
                                                 PBN_TYPE_NAME_PREFIX, PBN_TYPE_NAME_SUFFIX};

  // The slot of `type`; null for a type that is no name, and for a rarer field while none of
  // them was set.
  [[nodiscard]] CItemText* Find(WORD type) noexcept {
    switch (type) {
      case PBN_TYPE_FIRST_NAME:
        return &m_first;
      case PBN_TYPE_LAST_NAME:
        return &m_last;
      case PBN_TYPE_MIDDLE_NAME:
        return m_rarer != nullptr ? &(*m_rarer)[0] : nullptr;
      case PBN_TYPE_NAME_PREFIX:
        return m_rarer != nullptr ? &(*m_rarer)[1] : nullptr;
      case PBN_TYPE_NAME_SUFFIX:
        return m_rarer != nullptr ? &(*m_rarer)[2] : nullptr;
      default:
        return nullptr;
    }
  }
  [[nodiscard]] const CItemText* Find(WORD type) const noexcept {
    return const_cast<CNameFields*>(this)->Find(type);
  }
  // The slot of `type`, the rarer ones made when needed; null for a type that is no name.
  // May throw std::bad_alloc.
  [[nodiscard]] CItemText* Make(WORD type);

  [[nodiscard]] bool AllEmpty() const noexcept;
  // Empties every field.
  void Clear() noexcept;

private:
  CItemText m_first;
  CItemText m_last;
  std::unique_ptr<std::array<CItemText, 3>> m_rarer;
};
