/*
 * Moves text between an item's label and its first and last name fields, and fits those fields to
 * the class's limits. Merging and splitting read the same order flag, so a label splits in the
 * order it was merged. ApplyParameters cuts before it merges and after it splits, so the limits
 * apply to the single names either way. A failure part way leaves the fields already set as they
 * are.
 */
#include "src/phonebook/ItemNames.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

DWORD MergeNamesIntoLabel(CRawPhonebookItem& item, const CPhonebookParameters& parameters) {
  try {
    const std::u16string_view first = item.GetNameField(PBN_TYPE_FIRST_NAME);
    const std::u16string_view last = item.GetNameField(PBN_TYPE_LAST_NAME);
    const bool firstFirst = parameters.HasFlag(PBPARAM_FIRSTNAME_FIRST);
    const std::u16string_view lead = firstFirst ? first : last;
    const std::u16string_view tail = firstFirst ? last : first;
    // Built apart from the item, because `lead` and `tail` are views of its name fields. With one
    // name empty the label is the other alone; with both empty it becomes empty.
    std::u16string label(lead);
    if (!lead.empty() && !tail.empty()) {
      label += u' ';
    }
    label += tail;
    item.SetLabel(label);
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD SplitLabelIntoNames(CRawPhonebookItem& item, const CPhonebookParameters& parameters) {
  try {
    // A copy: the label's own text must not change under the views cut from it.
    const std::u16string label(item.GetLabel());
    const std::size_t space = label.find(u' ');
    if (space == std::u16string::npos) {
      if (const DWORD code = item.SetNameField(PBN_TYPE_LAST_NAME, label); code != 0) {
        return code;
      }
      return item.SetNameField(PBN_TYPE_FIRST_NAME, std::u16string_view());
    }
    // For "Ann  Lee May" `space` is 3 and `rest` is 5, giving "Ann" and "Lee May": later spaces
    // stay in the tail. A label ending in its first run of spaces has no `rest`; the tail is then
    // empty, as substr would throw on npos.
    const std::size_t rest = label.find_first_not_of(u' ', space);
    const std::u16string_view lead = std::u16string_view(label).substr(0, space);
    const std::u16string_view tail =
        rest == std::u16string::npos ? std::u16string_view() : std::u16string_view(label).substr(rest);
    const bool firstFirst = parameters.HasFlag(PBPARAM_FIRSTNAME_FIRST);
    if (const DWORD code = item.SetNameField(PBN_TYPE_FIRST_NAME, firstFirst ? lead : tail); code != 0) {
      return code;
    }
    return item.SetNameField(PBN_TYPE_LAST_NAME, firstFirst ? tail : lead);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CutNameFields(CRawPhonebookItem& item, const CPhonebookParameters& parameters, DWORD& flags) {
  // Without a description nothing is known about the class's limits; removing every name
  // there would lose them for no reason.
  if (parameters.GetFormat().IsEmpty()) {
    return 0;
  }
  try {
    // Copies: setting a field replaces the text the item's views show.
    std::vector<std::pair<WORD, std::u16string>> fields;
    for (const auto& [type, text] : item.GetNameFields()) {
      fields.emplace_back(type, std::u16string(text));
    }
    for (const auto& [type, text] : fields) {
      const WORD limit = parameters.GetTypeLimit(type);
      // Removing a name leaves `flags` alone; only shortening one reports a cut. With a limit of
      // 10, a text of 10 units stays and one of 12 loses its last 2.
      if (limit == 0) {
        if (const DWORD code = item.SetNameField(type, std::u16string_view()); code != 0) {
          return code;
        }
        continue;
      }
      if (text.size() > limit) {
        flags |= APPLY_TEXT_CUT;
        if (const DWORD code = item.SetNameField(type, std::u16string_view(text).substr(0, limit)); code != 0) {
          return code;
        }
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
