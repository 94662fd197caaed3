// The file system tree's module-private messages.
#pragma once

#include "platform/ui/Messages.h"

// A level is loaded; wParam is the load's result, lParam the load's serial.
inline constexpr UINT WM_FSTREE_ENUMERATED = WM_USER + 0xD3;
// A rename or delete ended; wParam is its result, lParam the CTreeOperation.
inline constexpr UINT WM_FSTREE_OPERATIONDONE = WM_USER + 0xD4;
static_assert(WM_FSTREE_ENUMERATED == 1235 && WM_FSTREE_OPERATIONDONE == 1236);
