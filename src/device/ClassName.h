// Display names of capability classes, for log lines.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// The SRCCLASS_ name of a class; file-system folders give "SRCCLASS_FS%08X" or
// "SRCCLASS_FSINTERNAL%u"; any other class is logged "Unnamed capability class: 0x%08X" and
// gives its identifier as "0x%08X".
std::string GetClassName(DWORD classId);
