// Start-up of the library on first use: the host's application object gets the resource
// module, and the file-system library's reference count.
#pragma once

#include "platform/win/WinTypes.h"

// Idempotent and cheap after the first call.
void EnsureVorminaStarted();
