// Kept apart from CContact.cpp: it reads the shared display data of the phonebook lists,
// which only programs that show phonebooks link. A program that names contacts through
// GetDisplayName(bool) does without it.
#include "src/contacts/CContact.h"
#include "src/phonebook/CPhonebookVorData.h"

namespace newapi {

std::u16string CContact::GetDisplayName() const { return GetDisplayName(thePhbkData.IsFirstNameFirst()); }

void CContact::AppendDisplayName(std::u16string& out) const { AppendDisplayName(out, thePhbkData.IsFirstNameFirst()); }

}  // namespace newapi
