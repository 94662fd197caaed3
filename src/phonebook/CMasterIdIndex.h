// Which items of a phonebook share a master identifier (the first 32-bit value of an item's
// PBN_TYPE_EXTRA_MASTERID part): a table indexed by stream number in which every group of
// items with the same master id is chained into a ring in ascending stream-number order.
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr DWORD kNoMasterId = 0xFFFFFFFFu;
inline constexpr DWORD kNoStream = 0xFFFFFFFFu;

class CMasterIdIndex {
public:
  struct Entry {
    DWORD masterId = kNoMasterId;
    DWORD next = kNoStream;
    DWORD previous = kNoStream;
    DWORD masterIdAgain = kNoMasterId;
    BYTE flag = 0;
  };

  void Clear();
  // Enters the master id of the item with that stream number (a later id replaces an earlier
  // one). 0; 8 when the table cannot grow; 87 for a stream number no device class has.
  [[nodiscard]] DWORD Set(DWORD streamNumber, DWORD masterId);
  // Chains the rings and records the highest id. Call after the last Set. 0, or 8 when
  // memory runs out (the rings are then incomplete).
  [[nodiscard]] DWORD Link();

  // The entry of a stream number, or null when the table does not reach it.
  [[nodiscard]] const Entry* Find(DWORD streamNumber) const;
  [[nodiscard]] std::size_t GetSize() const { return m_entries.size(); }
  // The highest master id entered; kNoMasterId when there is none.
  [[nodiscard]] DWORD GetHighestId() const { return m_highestId; }

private:
  std::vector<Entry> m_entries;
  DWORD m_highestId = kNoMasterId;
};
