// What a phonebook class can hold: an ordered list of sections, each a set of part types with
// their character limits and a usage count (how many parts of the section's types one entry
// may hold; 1024 means any number).
//
// On the device it is the value of SRCPARAM_PBNFORMAT2: 16-bit little-endian words, per
// section the usage count, the number n of types, then n pairs (type, limit), repeated up to
// the end of the value.
//
// Usage counts are per entry: the mapping takes usage from a copy of the description made for
// each entry, so every entry starts from the counts of the class.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "platform/win/WinTypes.h"

// A usage count that never runs out.
inline constexpr WORD kUnlimitedUsage = 1024;
// The limit of every type when the description is empty (nothing is known, so everything fits).
inline constexpr WORD kUnknownTypeLimit = 30720;

class CPhonebookFormat {
public:
  struct Section {
    WORD usage = 0;
    // Type -> character limit, ascending by type.
    std::map<WORD, WORD> limits;
    bool operator==(const Section&) const = default;
  };

  // Replaces the content with the sections of a PBNFORMAT2 value. Never fails on content: a
  // section cut short by the end keeps the pairs read so far, and an odd last byte is
  // ignored. Nothing is sized by a count read from the value, only by the bytes there are.
  // Out of memory: 8, and the description is left empty.
  [[nodiscard]] DWORD Parse(const BYTE* data, std::size_t size);
  // The PBNFORMAT2 value of the description into `out`. 0; 8 out of memory; 635 when a
  // section holds all 65536 types, which its count word cannot say. `out` is empty on failure.
  [[nodiscard]] DWORD Serialize(std::vector<BYTE>& out) const;

  void Clear() { m_sections.clear(); }
  // Appends a section (may throw std::bad_alloc).
  Section& AddSection(WORD usage);

  // True when no section holds a type: nothing is known about the class.
  [[nodiscard]] bool IsEmpty() const;
  // Some section holds a type of format 0x0500.
  [[nodiscard]] bool HasAddressTypes() const { return HasTypeOfFormat(0x0500); }
  [[nodiscard]] bool HasTypeOfFormat(WORD format) const;
  [[nodiscard]] bool IsTypeSupported(WORD type) const;
  // The limit in the first section that holds the type; 0 when none does.
  [[nodiscard]] WORD GetTypeLimit(WORD type) const;
  // Takes `count` uses of the type: the first section that holds it and can give that many
  // (usage 1024, or at least count) gives the limit and loses count uses (not when 1024).
  // With an empty description: limit 30720 and true. False when no section can.
  [[nodiscard]] bool ReserveType(WORD type, DWORD count, WORD* limit);
  // The first type of that format, walking the sections in order and their types ascending,
  // skipping e-mail types and name-or-label types, whose section can take count uses; it is
  // reserved. A type of the format whose section is full becomes *candidate when there is no
  // candidate yet (a candidate is a type other than 0 that has a name).
  [[nodiscard]] bool FindTypeOfFormat(WORD format, DWORD count, WORD* type, WORD* limit, WORD* candidate);

  [[nodiscard]] const std::vector<Section>& GetSections() const { return m_sections; }
  bool operator==(const CPhonebookFormat&) const = default;

private:
  std::vector<Section> m_sections;
};

// A section can give `count` uses.
[[nodiscard]] inline bool CanTake(const CPhonebookFormat::Section& section, DWORD count) {
  return section.usage == kUnlimitedUsage || section.usage >= count;
}
