// The host's resource module: the string table, icons and dialog templates, loaded by numeric
// id. The module (libvorShell) takes the handle from g_App at start-up.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/resources/DialogTemplate.h"

// The handle of the host's resource module (never 0 once the library is loaded).
HINSTANCE vorResourceModule();

// As Windows: copies the string (truncated, always terminated) and returns its length in
// characters; 0 when there is no string of that id. bufferLength 0 is not supported.
int LoadStringW(HINSTANCE module, UINT id, WCHAR* buffer, int bufferLength);
// The whole string; empty when there is none. *found tells the two empty cases apart.
std::u16string vorLoadString(HINSTANCE module, UINT id, bool* found = nullptr);

// A new icon handle (platform/ui's registry) that the caller destroys with DestroyIcon;
// 0 when there is no icon of that id.
HICON LoadIconW(HINSTANCE module, UINT id);
