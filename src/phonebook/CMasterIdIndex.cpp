/*
 * Builds a dense table of master ids and then links equal ids into circular lists. Ids are entered
 * by stream number in whatever order, so the rings can be closed only after the last one, in a
 * single upward walk. A lookup then steps from an entry through its neighbours and ends when it is
 * back at the start.
 */
#include "src/phonebook/CMasterIdIndex.h"

#include <new>
#include <unordered_map>

#include "platform/win/WinError.h"
#include "src/phonebook/CClass.h"

void CMasterIdIndex::Clear() {
  m_entries.clear();
  m_highestId = kNoMasterId;
}

DWORD CMasterIdIndex::Set(DWORD streamNumber, DWORD masterId) {
  // The table is indexed by stream number; device streams have 16-bit ids.
  if (streamNumber >= kMaxClassStreams) {
    return ERROR_INVALID_PARAMETER;
  }
  try {
    if (streamNumber >= m_entries.size()) {
      m_entries.resize(static_cast<std::size_t>(streamNumber) + 1);
    }
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  Entry& entry = m_entries[streamNumber];
  entry.masterId = masterId;
  entry.masterIdAgain = masterId;
  return 0;
}

DWORD CMasterIdIndex::Link() try {
  // The first and the last member of each group seen so far, walking the numbers upward.
  struct Ends {
    DWORD first;
    DWORD last;
  };
  std::unordered_map<DWORD, Ends> groups;
  m_highestId = kNoMasterId;
  bool any = false;
  for (DWORD number = 0; number < m_entries.size(); ++number) {
    Entry& entry = m_entries[number];
    // Gaps left by growing the table hold the default id. They join no ring, and their neighbours
    // stay kNoStream.
    if (entry.masterId == kNoMasterId && entry.masterIdAgain == kNoMasterId) {
      continue;
    }
    if (!any || entry.masterId > m_highestId) {
      m_highestId = entry.masterId;
      any = true;
    }
    // With one id at 2, 5 and 9, entry 2 first points to itself. Then 5 goes between 2 and 2, and
    // 9 between 5 and 2, giving 2, 5, 9, 2.
    auto [where, inserted] = groups.try_emplace(entry.masterId, Ends{number, number});
    if (inserted) {
      entry.next = number;
      entry.previous = number;
      continue;
    }
    Ends& ends = where->second;
    Entry& last = m_entries[ends.last];
    Entry& first = m_entries[ends.first];
    last.next = number;
    entry.previous = ends.last;
    entry.next = ends.first;
    first.previous = number;
    ends.last = number;
  }
  return 0;
} catch (const std::bad_alloc&) {
  return ERROR_NOT_ENOUGH_MEMORY;
}

const CMasterIdIndex::Entry* CMasterIdIndex::Find(DWORD streamNumber) const {
  return streamNumber < m_entries.size() ? &m_entries[streamNumber] : nullptr;
}
