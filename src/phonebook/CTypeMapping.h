// The type mapping of one pass over a phonebook: for each source part type, the target types
// (with their character limits) that the class's parameters chose for it, in the order they
// were found. A target of PBN_TYPE_EMPTY (0x0001) means the part is dropped.
//
// The first item of a pass fills the table through the default mapping; later items try the
// candidates in order, so a second part of a type can go where the first one left room.
#pragma once

#include <map>
#include <vector>

#include "platform/win/WinTypes.h"

class CTypeMapping {
public:
  struct Candidate {
    WORD target = 0;
    WORD limit = 0;
    bool operator==(const Candidate&) const = default;
  };
  using Candidates = std::vector<Candidate>;

  // The candidates of a source type, or null when the table does not hold it.
  [[nodiscard]] const Candidates* Find(WORD type) const;
  // Appends a candidate for the type and sets the changed flag. A target the type has already
  // is not added again (its first limit stays), so a pass over many items keeps one entry per
  // distinct choice. 0, or 8 when memory runs out (nothing added).
  [[nodiscard]] DWORD Add(WORD type, WORD target, WORD limit);
  // Makes `target` the type's only candidate (may throw std::bad_alloc).
  void SetOnly(WORD type, WORD target, WORD limit);

  void Clear() { m_entries.clear(); }
  [[nodiscard]] bool IsEmpty() const { return m_entries.empty(); }
  [[nodiscard]] bool IsChanged() const { return m_changed; }
  void SetChanged(bool changed) { m_changed = changed; }

  [[nodiscard]] const std::map<WORD, Candidates>& GetEntries() const { return m_entries; }

private:
  std::map<WORD, Candidates> m_entries;
  bool m_changed = false;
};
