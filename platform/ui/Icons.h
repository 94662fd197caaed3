// Icons with 32-bit handles.
//
// An HICON names one QIcon in a process-wide registry. Whoever receives a new handle owns it
// and gives it back with DestroyIcon; a stale or made-up handle is rejected (FALSE, or a null
// QIcon), never dereferenced. The registry only stores icons: making and drawing them needs a
// QGuiApplication, handing the handles around does not.
#pragma once

#include "platform/win/WinTypes.h"

class QIcon;

// A new handle for a copy of the icon; 0 for a null icon (last error 87) or when no handle is
// left (8).
[[nodiscard]] HICON vorCreateIcon(const QIcon& icon);
// The icon a handle names; a null QIcon for 0, stale or made-up handles.
QIcon vorIconFromHandle(HICON icon);
// FALSE with ERROR_INVALID_HANDLE (6) for a handle the registry does not hold.
BOOL DestroyIcon(HICON icon);
// A new handle for the same icon; 0 with ERROR_INVALID_HANDLE for a bad one.
[[nodiscard]] HICON CopyIcon(HICON icon);
// How many icon handles are alive (for leak checks in tests).
std::size_t vorLiveIconCount();
