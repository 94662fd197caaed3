// What the filter pass of a phonebook asks of the list's filter: which items are shown (the
// item test) and which part types are (the type test).
//
// The list control's CPhonebookFilter implements it; CSimplePhonebookFilter is a complete
// one for callers without a list (and for tests). The pass takes the search text once and
// hands the same folded pattern to every item test.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"
#include "src/phonebook/WildcardMatch.h"

class CPhonebookItem;

class IPhonebookFilter {
public:
  // The wildcard pattern of the pass; empty: no search.
  [[nodiscard]] virtual std::u16string GetSearchText() const = 0;
  // Whether the item is shown: never an empty item; with a search, only an item whose label,
  // first name or last name matches.
  [[nodiscard]] virtual bool TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const = 0;
  // Whether a type filter is set; without one every type passes.
  [[nodiscard]] virtual bool HasTypeFilter() const = 0;
  [[nodiscard]] virtual bool TestType(WORD type) const = 0;

  // True when the item test is exactly: the item is not empty, TestStatus of its status
  // (flags & STREAM_SYNC_STATUS_MASK), and ItemMatchesSearch. A pass may then match the search on folded names it keeps
  // itself. Filters that test anything else keep the default, and the pass calls TestItem.
  [[nodiscard]] virtual bool IsNameSearch() const { return false; }
  // Whether an item with this status is shown; asked only when IsNameSearch is true.
  [[nodiscard]] virtual bool TestStatus(DWORD status) const;
  // A stamp (ChangeStamp.h) that moves whenever the type test may answer differently, so a
  // pass may keep the rows it made with it; 0 when that is not known (rows are made afresh).
  [[nodiscard]] virtual std::uint32_t GetTypeTestStamp() const { return 0; }

protected:
  ~IPhonebookFilter() = default;
};

// True when the search is empty or matches the item's label, first name or last name.
[[nodiscard]] bool ItemMatchesSearch(const CPhonebookItem& item, const CWildcardPattern& search);
