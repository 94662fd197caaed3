/*
 * Keeps an ordered list of candidate targets for each source type. Add extends a list and SetOnly
 * replaces it; both raise the changed flag, which stays up, even through Clear, until SetChanged
 * lowers it.
 */
#include "src/phonebook/CTypeMapping.h"

#include <algorithm>
#include <new>

#include "platform/win/WinError.h"

const CTypeMapping::Candidates* CTypeMapping::Find(WORD type) const {
  auto it = m_entries.find(type);
  return it == m_entries.end() ? nullptr : &it->second;
}

DWORD CTypeMapping::Add(WORD type, WORD target, WORD limit) {
  auto it = m_entries.find(type);
  try {
    if (it == m_entries.end()) {
      m_entries.emplace(type, Candidates{Candidate{target, limit}});
      m_changed = true;
      return 0;
    }
    Candidates& candidates = it->second;
    // Only the target is compared: adding target 7 with limit 30 after target 7 with limit 20
    // keeps 20 and leaves the changed flag as it was.
    const bool known = std::any_of(candidates.begin(), candidates.end(),
                                   [&](const Candidate& candidate) { return candidate.target == target; });
    if (!known) {
      candidates.push_back(Candidate{target, limit});
      m_changed = true;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

void CTypeMapping::SetOnly(WORD type, WORD target, WORD limit) {
  Candidates& candidates = m_entries[type];
  candidates.assign(1, Candidate{target, limit});
  m_changed = true;
}
