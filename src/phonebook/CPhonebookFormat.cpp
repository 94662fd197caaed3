/*
 * Turns the word list that describes a phonebook class into sections and back, and answers and
 * books capacity against them. Parse replaces the sections; the lookups and both reserving methods
 * walk them in stored order, so an earlier section wins when two can serve the same type.
 * ReserveType and FindTypeOfFormat lower the usage in the sections themselves, so later calls, and
 * Serialize, see what is left and not what was parsed.
 */
#include "src/phonebook/CPhonebookFormat.h"

#include "platform/win/WinError.h"

#include <new>

#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/TypeFamilies.h"

namespace {

WORD ReadWordLE(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

void AppendWordLE(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}

}  // namespace

DWORD CPhonebookFormat::Parse(const BYTE* data, std::size_t size) {
  m_sections.clear();
  if (data == nullptr) {
    return 0;
  }
  try {
    // From here positions count words, not bytes: 9 bytes give 4 words, enough for usage, count
    // and one pair. If that count says 2, the second pair ends the loop with cutShort set.
    const std::size_t words = size / 2;
    std::size_t at = 0;
    bool cutShort = false;
    while (at < words && !cutShort) {
      Section& section = AddSection(ReadWordLE(data + 2 * at++));
      if (at >= words) {
        break;
      }
      // The count says how many pairs should follow; only those that are there are read.
      const std::size_t count = ReadWordLE(data + 2 * at++);
      for (std::size_t i = 0; i < count; ++i, at += 2) {
        if (at + 1 >= words) {
          cutShort = true;
          break;
        }
        // A type repeated within a section keeps its first limit, since emplace does not
        // overwrite, so Serialize may write fewer pairs than were read.
        section.limits.emplace(ReadWordLE(data + 2 * at), ReadWordLE(data + 2 * (at + 1)));
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    m_sections.clear();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CPhonebookFormat::Serialize(std::vector<BYTE>& out) const {
  out.clear();
  try {
    std::size_t words = 0;
    for (const Section& section : m_sections) {
      // All 65536 types in one section cannot be counted in a word.
      if (section.limits.size() > 0xFFFF) {
        return ERROR_VOR_GENERIC;
      }
      // Two header words plus two per type: a section with 2 types takes 6 words, 12 bytes.
      words += 2 + 2 * section.limits.size();
    }
    out.reserve(2 * words);
    for (const Section& section : m_sections) {
      AppendWordLE(out, section.usage);
      AppendWordLE(out, static_cast<WORD>(section.limits.size()));
      for (const auto& [type, limit] : section.limits) {
        AppendWordLE(out, type);
        AppendWordLE(out, limit);
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    out.clear();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

CPhonebookFormat::Section& CPhonebookFormat::AddSection(WORD usage) {
  Section& section = m_sections.emplace_back();
  section.usage = usage;
  return section;
}

bool CPhonebookFormat::IsEmpty() const {
  for (const Section& section : m_sections) {
    if (!section.limits.empty()) {
      return false;
    }
  }
  return true;
}

bool CPhonebookFormat::HasTypeOfFormat(WORD format) const {
  for (const Section& section : m_sections) {
    // Types are ascending, so the first type at or above the format's lowest value decides.
    auto it = section.limits.lower_bound(format);
    if (it != section.limits.end() && PbnFormat(it->first) == format) {
      return true;
    }
  }
  return false;
}

bool CPhonebookFormat::IsTypeSupported(WORD type) const {
  for (const Section& section : m_sections) {
    if (section.limits.count(type) != 0) {
      return true;
    }
  }
  return false;
}

WORD CPhonebookFormat::GetTypeLimit(WORD type) const {
  for (const Section& section : m_sections) {
    auto it = section.limits.find(type);
    if (it != section.limits.end()) {
      return it->second;
    }
  }
  return 0;
}

bool CPhonebookFormat::ReserveType(WORD type, DWORD count, WORD* limit) {
  if (IsEmpty()) {
    *limit = kUnknownTypeLimit;
    return true;
  }
  for (Section& section : m_sections) {
    auto it = section.limits.find(type);
    // A section that holds the type but has too little usage left is passed over, so the limit may
    // come from a later section. When none can give the uses, *limit is left untouched.
    if (it == section.limits.end() || !CanTake(section, count)) {
      continue;
    }
    *limit = it->second;
    if (section.usage != kUnlimitedUsage) {
      // CanTake has ensured usage >= count, so this cannot wrap: 3 less 2 leaves 1.
      section.usage = static_cast<WORD>(section.usage - count);
    }
    return true;
  }
  return false;
}

// Unlike ReserveType, an empty description gives false here, as there is no type to pick.
bool CPhonebookFormat::FindTypeOfFormat(WORD format, DWORD count, WORD* type, WORD* limit, WORD* candidate) {
  for (Section& section : m_sections) {
    for (auto it = section.limits.lower_bound(format); it != section.limits.end() && PbnFormat(it->first) == format;
         ++it) {
      const WORD found = it->first;
      if (IsEmailType(found) || IsNameOrLabelType(found)) {
        continue;
      }
      if (CanTake(section, count)) {
        *type = found;
        *limit = it->second;
        if (section.usage != kUnlimitedUsage) {
          section.usage = static_cast<WORD>(section.usage - count);
        }
        return true;
      }
      // The walk goes on after noting a full type, so *candidate may be set even when a later
      // section succeeds. What the caller passes in matters: a known type there is kept.
      if (candidate != nullptr && !IsKnownType(*candidate)) {
        *candidate = found;
      }
    }
  }
  return false;
}
