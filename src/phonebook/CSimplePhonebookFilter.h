// A phonebook filter held by value: search text, the synchronization statuses shown, and an
// optional part-type test.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "src/phonebook/ChangeStamp.h"
#include "src/phonebook/IPhonebookFilter.h"
#include "src/streams/StreamFlags.h"

// The bits of an item's status flags that hold its synchronization status.
inline constexpr DWORD kSyncStatusMask = STREAM_SYNC_STATUS_MASK;

class CSimplePhonebookFilter final : public IPhonebookFilter {
public:
  using TypeTest = std::function<bool(WORD type)>;

  void SetSearchText(std::u16string text) { m_searchText = std::move(text); }
  // Items whose status (flags & 0xF0000000) is in the set are shown; { 0 } at first.
  void SetShownStatuses(std::set<DWORD> statuses) { m_shownStatuses = std::move(statuses); }
  // Empty: every type passes.
  void SetTypeTest(TypeTest test) {
    m_typeTest = std::move(test);
    m_typeTestStamp = NextChangeStamp();
  }

  [[nodiscard]] std::u16string GetSearchText() const override { return m_searchText; }
  // Not empty, status shown, and matching the search.
  [[nodiscard]] bool TestItem(const CPhonebookItem& item, const CWildcardPattern& search) const override;
  [[nodiscard]] bool HasTypeFilter() const override { return static_cast<bool>(m_typeTest); }
  [[nodiscard]] bool TestType(WORD type) const override { return !m_typeTest || m_typeTest(type); }
  [[nodiscard]] bool IsNameSearch() const override { return true; }
  [[nodiscard]] bool TestStatus(DWORD status) const override;
  [[nodiscard]] std::uint32_t GetTypeTestStamp() const override { return m_typeTestStamp; }

private:
  std::u16string m_searchText;
  std::set<DWORD> m_shownStatuses{0};
  TypeTest m_typeTest;
  std::uint32_t m_typeTestStamp = NextChangeStamp();
};
