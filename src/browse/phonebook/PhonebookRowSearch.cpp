/*
 * Scans the rows forward for an item label that starts with the typed text, comparing one UTF-16
 * unit at a time.
 */
#include "src/browse/phonebook/PhonebookRowSearch.h"

#include <QChar>

#include "src/phonebook/CRawItemPart.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

// An empty prefix matches any text, so an empty search stops at the first row that has an item and
// is not of type PBN_TYPE_EMPTY.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t at = 0; at < prefix.size(); ++at) {
    if (QChar(text[at]).toLower() != QChar(prefix[at]).toLower()) {
      return false;
    }
  }
  return true;
}

}  // namespace

int FindRowByLabelPrefix(const std::vector<CRawItemPart*>& rows, int start, std::u16string_view typed) {
  // A negative start searches from the first row; one past the end skips the loop and gives -1.
  if (start < 0) {
    start = 0;
  }
  for (std::size_t row = static_cast<std::size_t>(start); row < rows.size(); ++row) {
    const CRawItemPart* part = rows[row];
    if (part->GetType() == PBN_TYPE_EMPTY) {
      continue;
    }
    const CRawPhonebookItem* item = part->GetOwner();
    if (item == nullptr) {
      continue;
    }
    const std::u16string_view label = item->GetLabel();
    if (StartsWithIgnoringCase(label, typed)) {
      return static_cast<int>(row);
    }
  }
  return -1;
}
