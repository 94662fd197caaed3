// What the phonebook list shows: the search text, the synchronization statuses whose items
// are shown, the part-type filter, and the sort key with its direction. The container's filter
// pass reads it through IPhonebookFilter.
//
// The filter is read by the pass on the refresh task's thread and changed by the browse
// dialog only while no pass runs (the dialog stops its refresh task first).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "src/phonebook/ChangeStamp.h"
#include "src/phonebook/IPhonebookFilter.h"

// Sort keys: which column the rows are ordered by (and the header marks).
inline constexpr DWORD PBSORT_NONE = 0;
inline constexpr DWORD PBSORT_NAME = 1;
inline constexpr DWORD PBSORT_POSITION = 2;
inline constexpr DWORD PBSORT_VALUE = 5;
inline constexpr DWORD PBSORT_DETAIL = 7;

class CPhonebookFilter final : public IPhonebookFilter {
public:
  // Which part types the list shows; without one every type is shown.
  class CTypeFilter {
  public:
    virtual ~CTypeFilter() = default;
    [[nodiscard]] virtual bool Accept(WORD type) const = 0;
  };

  CPhonebookFilter() = default;
  CPhonebookFilter(const CPhonebookFilter&) = delete;
  CPhonebookFilter& operator=(const CPhonebookFilter&) = delete;

  [[nodiscard]] DWORD GetSortKey() const { return m_sortKey; }
  void SetSortKey(DWORD key) { m_sortKey = key; }
  // Set: ascending, and the header shows the up icon.
  [[nodiscard]] bool GetSortFlag() const { return m_sortFlag != 0; }
  void SetSortFlag(bool flag) { m_sortFlag = flag ? 1 : 0; }

  [[nodiscard]] const std::set<DWORD>& GetShownStatuses() const { return m_shownStatuses; }
  void SetShownStatuses(std::set<DWORD> statuses) { m_shownStatuses = std::move(statuses); }

  // The wildcard pattern as given (the dialog wraps a plain text as "*text*" itself).
  void SetSearchText(std::u16string text) { m_searchText = std::move(text); }
  [[nodiscard]] std::u16string GetSearchText() const override { return m_searchText; }

  // Replaces (and deletes) the type filter held before; null removes it.
  void SetTypeFilter(std::unique_ptr<CTypeFilter> filter) {
    m_typeFilter = std::move(filter);
    m_typeFilterStamp = NextChangeStamp();
  }
  [[nodiscard]] const CTypeFilter* GetTypeFilter() const { return m_typeFilter.get(); }

  // False for an empty item or one whose status (flags & 0xF0000000) is not shown; else true
  // when the search is empty or matches the label, the first name or the last name.
  [[nodiscard]] bool TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const override;
  [[nodiscard]] bool HasTypeFilter() const override { return m_typeFilter != nullptr; }
  [[nodiscard]] bool TestType(WORD type) const override { return m_typeFilter == nullptr || m_typeFilter->Accept(type); }
  [[nodiscard]] bool IsNameSearch() const override { return true; }
  [[nodiscard]] bool TestStatus(DWORD status) const override;
  // A type filter answers the same for as long as it is set.
  [[nodiscard]] std::uint32_t GetTypeTestStamp() const override { return m_typeFilterStamp; }

private:
  DWORD m_sortKey = PBSORT_NAME;
  BYTE m_sortFlag = 1;
  std::set<DWORD> m_shownStatuses{0};
  std::u16string m_searchText;
  std::unique_ptr<CTypeFilter> m_typeFilter;
  std::uint32_t m_typeFilterStamp = NextChangeStamp();
};
