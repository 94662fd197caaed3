// The source a command uses when the user names none.
#pragma once

#include "platform/win/WinTypes.h"

// The first phone with the capability, the way a user with one phone expects; a stored backup
// (unique id types 0 and 7) only when no phone has it. 0 when no source has it.
DWORD FirstSourceWithCapability(DWORD capability);
