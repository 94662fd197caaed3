/*
 * Arranges the list's rows in two passes over the same vector. OrderRowsByKey moves whole runs of
 * rows, and GroupRows then marks the result with flags. Grouping looks only at neighbouring rows,
 * so it has to run after any ordering; flags set earlier would describe the old arrangement.
 */
#include "src/browse/phonebook/PhonebookRowGroups.h"

#include <algorithm>
#include <cstddef>

#include "src/browse/phonebook/CPhonebookFilter.h"
#include "src/phonebook/CRawItemPart.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/WildcardMatch.h"

namespace {

// One item's run of rows [begin, end) with the text or number it is ordered by.
struct CItemRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::u16string text;
  DWORD number = 0;
};

// Gives the folded sort text of a run from its first row. A row without an item gives empty text
// under the name key. Values are compared as text, so "10" sorts before "9".
std::u16string RunText(const CRawItemPart& first, DWORD sortKey, const IStringResources& strings) {
  std::u16string text;
  switch (sortKey) {
    case PBSORT_NAME:
      if (const CRawPhonebookItem* item = first.GetOwner()) {
        text = item->GetDisplayName();
      }
      break;
    case PBSORT_VALUE:
      first.GetColumnText(PART_COLUMN_VALUE, text, strings);
      break;
    case PBSORT_DETAIL:
      first.GetColumnText(PART_COLUMN_DETAIL, text, strings);
      break;
    default:
      break;
  }
  return FoldForMatch(text);
}

}  // namespace

void GroupRows(const std::vector<CRawItemPart*>& rows, bool byLabel) {
  const CRawPhonebookItem* groupItem = nullptr;
  unsigned groups = 0;
  for (CRawItemPart* row : rows) {
    const CRawPhonebookItem* item = row->GetOwner();
    bool starts = false;
    if (byLabel) {
      starts = groupItem == nullptr || row->GetType() == PBN_TYPE_EMPTY || item == nullptr ||
               std::u16string_view(item->GetLabel()) != std::u16string_view(groupItem->GetLabel());
    } else {
      // The null test makes each row without an item a group of its own, although two null owners
      // compare equal.
      starts = item != groupItem || groupItem == nullptr;
    }
    if (starts) {
      row->ClearFlags(PART_FLAG_CONTINUATION);
      groupItem = item;
      ++groups;
    } else {
      row->AddFlags(PART_FLAG_CONTINUATION);
    }
    // The count includes the group just started. Rows of items X, X, Y give counts 1, 1, 2: both X
    // rows are odd, the second is also a continuation, and Y is neither.
    if (groups % 2 == 1) {
      row->AddFlags(PART_FLAG_ODD_GROUP);
    } else {
      row->ClearFlags(PART_FLAG_ODD_GROUP);
    }
  }
}

void OrderRowsByKey(std::vector<CRawItemPart*>& rows, DWORD sortKey, bool ascending, const IStringResources& strings) {
  if (sortKey != PBSORT_NAME && sortKey != PBSORT_POSITION && sortKey != PBSORT_VALUE && sortKey != PBSORT_DETAIL) {
    return;
  }
  std::vector<CItemRun> runs;
  for (std::size_t at = 0; at < rows.size();) {
    CItemRun run;
    run.begin = at;
    const CRawPhonebookItem* item = rows[at]->GetOwner();
    // Only adjacent rows join a run, so an item whose rows are scattered yields several runs that
    // are sorted separately. Adjacent rows without an item share one run.
    while (at < rows.size() && rows[at]->GetOwner() == item) {
      ++at;
    }
    run.end = at;
    if (sortKey == PBSORT_POSITION) {
      run.number = item != nullptr ? item->GetIndex() : kNoItemIndex;
    } else {
      run.text = RunText(*rows[run.begin], sortKey, strings);
    }
    runs.push_back(std::move(run));
  }
  // Descending order swaps the operands instead of reversing the result; together with the stable
  // sort this keeps equal runs in their incoming order in both directions.
  std::stable_sort(runs.begin(), runs.end(), [sortKey, ascending](const CItemRun& a, const CItemRun& b) {
    if (sortKey == PBSORT_POSITION) {
      return ascending ? a.number < b.number : b.number < a.number;
    }
    return ascending ? a.text < b.text : b.text < a.text;
  });
  std::vector<CRawItemPart*> ordered;
  ordered.reserve(rows.size());
  for (const CItemRun& run : runs) {
    ordered.insert(ordered.end(), rows.begin() + static_cast<std::ptrdiff_t>(run.begin),
                   rows.begin() + static_cast<std::ptrdiff_t>(run.end));
  }
  rows.swap(ordered);
}
