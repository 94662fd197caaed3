// The module's resource handle: where its strings, icons and dialog templates come from.
//
// The module has no resources of its own; from start-up on (CShellApp::Init) they come from the
// host's resource module, taken from the host's application object. Before start-up, or when
// the host has set none, the suite's resource module is used.
#pragma once

#include "platform/win/WinTypes.h"

HINSTANCE GetModuleResourceHandle();
// 0 returns to the fallback above.
void SetModuleResourceHandle(HINSTANCE module);
