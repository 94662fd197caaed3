// The name of a phonebook class as the user reads it (the device library's class text).
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace newapi {

// The device library's text of kind 101 for the class, or for SRCCLASS_PHONEBOOKME when the
// library has none for it; empty when it has neither.
std::u16string GetClassDisplayText(DWORD classId);

}  // namespace newapi
