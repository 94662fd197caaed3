// Closing kernel handles. Every kernel object of platform/win (event, thread, file, change
// notification, search) is reached through a 32-bit handle from one process-wide registry.
#pragma once

#include "platform/win/WinTypes.h"

// FALSE with ERROR_INVALID_HANDLE for a value the registry does not hold.
BOOL CloseHandle(HANDLE handle);
