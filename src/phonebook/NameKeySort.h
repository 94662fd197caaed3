// Puts names in order by their folded texts without reading the texts for most of them: each
// name comes as a small key holding the first 16 code units packed into four numbers, its
// length and the position of its entry. The keys are sorted by a radix sort from the first
// unit on, which splits a large phonebook into parts that fit the caches after a pass or two
// and never compares two names unit by unit; texts are read only for names that agree in
// their first 16 units and go on past them.
//
// The order is exactly that of comparing the texts (code unit by code unit, a text before
// the longer texts it begins), names with equal texts by ascending position.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct CNameKey {
  static constexpr std::size_t kUnits = 16;
  // Units [from, from + 16) of the text, the first one in the top bits of units[0]; units
  // past the end count as 0.
  std::uint64_t units[4] = {0, 0, 0, 0};
  std::uint32_t length = 0;
  std::uint32_t position = 0;

  // Packs units [from, from + 16) of `text` and takes its length.
  void Pack(std::u16string_view text, std::size_t from = 0);
};

// Where the sort finds the whole text of a key.
class INameKeyTexts {
public:
  [[nodiscard]] virtual std::u16string_view Text(std::uint32_t position) const = 0;

protected:
  ~INameKeyTexts() = default;
};

// Sorts `keys` (packed from the start of their texts) into name order, in place. The keys'
// units are not kept: past the first 16 units they are packed from further on.
void SortNameKeys(std::span<CNameKey> keys, const INameKeyTexts& texts);
