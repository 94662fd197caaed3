// Icons the library hands out: one per kind of source (SRCPROP_ICON) and one per phonebook
// part type (vorGetItemIcon kind 104). Each call makes a new icon the caller destroys.
#pragma once

#include "platform/win/WinTypes.h"

// 0 when no icon can be made (no icon registry in this process).
HICON CreateSourceIcon(BYTE uniqueIdType, DWORD platform);
HICON CreatePartTypeIcon(WORD partType);
