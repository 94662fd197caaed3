// The texts behind vorGetItemTextW: an English sentence for every error code the module can
// meet (kind 0) and the names of the capability classes (kind 101).
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// Always a text: codes without their own read "Unknown error 0x%08X".
std::string ErrorText(DWORD code);
// The class's name; false (and nothing set) for a class without one.
bool ClassNameText(DWORD classId, std::string* name);
