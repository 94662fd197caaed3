// Result codes of the contact model that the Win32 vocabulary of platform/win does not name.
#pragma once

#include "platform/win/WinTypes.h"

namespace newapi {

// An entry cannot hold a value of the requested type (ERROR_UNSUPPORTED_TYPE on Windows).
inline constexpr DWORD kErrorUnsupportedType = 1630;

}  // namespace newapi
