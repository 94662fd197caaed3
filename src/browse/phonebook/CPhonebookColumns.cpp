/*
 * Translates between the list's logical columns, the physical columns on screen and the sort keys,
 * from two switches taken from the parameter flags: position shown and detail shown. Name and
 * value are always shown. Sorting state goes from key to physical column, header clicks from
 * physical column to key.
 */
#include "src/browse/phonebook/CPhonebookColumns.h"

#include "src/browse/phonebook/CPhonebookFilter.h"
#include "src/core/Log.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CRawItemPart.h"

CPhonebookColumns CPhonebookColumns::FromParameters(const CPhonebookParameters* parameters) {
  if (parameters == nullptr) {
    return {};
  }
  const DWORD flags = parameters->GetFlags();
  return {(flags & PBLIST_PARAM_NO_POSITION) == 0, (flags & PBLIST_PARAM_DETAIL) != 0};
}

bool CPhonebookColumns::IsShown(int logical) const {
  switch (logical) {
    case PART_COLUMN_INDEX:
      return m_position;
    case PART_COLUMN_NAME:
    case PART_COLUMN_VALUE:
      return true;
    case PART_COLUMN_DETAIL:
      return m_detail;
    default:
      return false;
  }
}

// Without the position column the columns after it move one place left, so a shown logical column
// 2 is physical 1. Hiding the detail column shifts nothing. A hidden column gives -1.
int CPhonebookColumns::ToPhysical(int logical) const {
  if (!IsShown(logical)) {
    return -1;
  }
  return m_position ? logical : logical - 1;
}

// A key whose column is hidden gives -1, the same answer as no sorting, and is not logged as an
// error.
int CPhonebookColumns::GetSortColumn(DWORD sortKey) const {
  switch (sortKey) {
    case PBSORT_NONE:
      return -1;
    case PBSORT_NAME:
      return ToPhysical(PART_COLUMN_NAME);
    case PBSORT_POSITION:
      return ToPhysical(PART_COLUMN_INDEX);
    case PBSORT_VALUE:
      return ToPhysical(PART_COLUMN_VALUE);
    case PBSORT_DETAIL:
      return ToPhysical(PART_COLUMN_DETAIL);
    default:
      ErrorLog("Unhandled sorting: %u", sortKey);
      return -1;
  }
}

DWORD CPhonebookColumns::GetColumnSortKey(int physical) const {
  // Without the position column the clicks land one logical column further right; its last
  // physical column still gives the detail key, as the control has always answered.
  static constexpr DWORD kWithPosition[] = {PBSORT_POSITION, PBSORT_NAME, PBSORT_VALUE, PBSORT_DETAIL};
  static constexpr DWORD kWithoutPosition[] = {PBSORT_NAME, PBSORT_VALUE, PBSORT_DETAIL, PBSORT_DETAIL};
  // Tested before the range check, so "no column" means no sorting without an error in the log.
  if (physical == -1) {
    return PBSORT_NONE;
  }
  if (physical < 0 || physical > 3) {
    ErrorLog("Unhandled column: %u", static_cast<unsigned>(physical));
    return PBSORT_NONE;
  }
  return m_position ? kWithPosition[physical] : kWithoutPosition[physical];
}
