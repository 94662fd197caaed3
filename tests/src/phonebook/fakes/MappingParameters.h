// Phonebook parameters made in place for mapping tests: a description of sections, each a
// usage count and (type, limit) pairs, and optional flag bits.
#pragma once

#include <utility>
#include <vector>

#include "src/phonebook/CPhonebookParameters.h"

namespace mapping_test {

struct Section {
  WORD usage;
  std::vector<std::pair<WORD, WORD>> limits;
};

inline CPhonebookParameters With(const std::vector<Section>& sections, DWORD flags = 0, DWORD nameLength = 0) {
  CPhonebookParameters parameters;
  for (const Section& section : sections) {
    auto& added = parameters.GetFormat().AddSection(section.usage);
    for (const auto& [type, limit] : section.limits) {
      added.limits.emplace(type, limit);
    }
  }
  parameters.SetFlags(flags);
  parameters.SetNameLength(nameLength);
  return parameters;
}

}  // namespace mapping_test
