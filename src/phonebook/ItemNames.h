// The names of an item and its label as a class wants them: merged into the label, split out
// of it, or cut to the class's limits.
#pragma once

#include "platform/win/WinTypes.h"

class CPhonebookParameters;
class CRawPhonebookItem;

// The label becomes "first last" with PBPARAM_FIRSTNAME_FIRST, else "last first"; the space
// stands only when both names are set. 0 or 8.
[[nodiscard]] DWORD MergeNamesIntoLabel(CRawPhonebookItem& item, const CPhonebookParameters& parameters);
// A label with a space gives the words before the first space and after the run of spaces
// that follows it: first and last name with PBPARAM_FIRSTNAME_FIRST, else last and first.
// Without a space the whole label is the last name and the first name is emptied. 0 or 8.
[[nodiscard]] DWORD SplitLabelIntoNames(CRawPhonebookItem& item, const CPhonebookParameters& parameters);
// Every name field is cut to its type's limit (APPLY_TEXT_CUT in `flags` when one is) or
// removed when the class has no room for its type at all. A class that describes no types
// limits nothing. 0 or 8.
[[nodiscard]] DWORD CutNameFields(CRawPhonebookItem& item, const CPhonebookParameters& parameters, DWORD& flags);
