// Which columns the phonebook list shows and how its physical columns (the control's own
// indexes) map to the logical ones (0 position, 1 name, 2 value, 3 detail) and to sort keys.
//
// The position column is left out when the class parameters carry flag 8; the detail column
// is shown only with flag 1024. Without parameters: position, name and value.
#pragma once

#include "platform/win/WinTypes.h"

class CPhonebookParameters;

inline constexpr DWORD PBLIST_PARAM_NO_POSITION = 0x8;
inline constexpr DWORD PBLIST_PARAM_DETAIL = 0x400;

class CPhonebookColumns {
public:
  CPhonebookColumns() = default;
  CPhonebookColumns(bool position, bool detail) : m_position(position), m_detail(detail) {}
  [[nodiscard]] static CPhonebookColumns FromParameters(const CPhonebookParameters* parameters);

  [[nodiscard]] bool HasPosition() const { return m_position; }
  [[nodiscard]] bool HasDetail() const { return m_detail; }
  [[nodiscard]] int GetPhysicalCount() const { return 2 + (m_position ? 1 : 0) + (m_detail ? 1 : 0); }
  [[nodiscard]] bool IsShown(int logical) const;
  // The logical column of a physical one (it is not checked against the count).
  [[nodiscard]] int ToLogical(int physical) const { return m_position ? physical : physical + 1; }
  // -1 for a logical column that is not shown.
  [[nodiscard]] int ToPhysical(int logical) const;

  // The physical column a sort key marks, -1 for none. A key outside the table is logged
  // "Unhandled sorting: %u".
  [[nodiscard]] int GetSortColumn(DWORD sortKey) const;
  // The sort key of a clicked physical column (-1 gives 0). A column outside -1 to 3 is
  // logged "Unhandled column: %u" and gives 0.
  [[nodiscard]] DWORD GetColumnSortKey(int physical) const;

private:
  bool m_position = true;
  bool m_detail = false;
};
