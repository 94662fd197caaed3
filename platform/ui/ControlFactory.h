// Controls made at run time, as a dialog template would make them.
//
// Dialog code that replaces a template control (a list view of its own class, an image combo
// box) destroys the old one and creates the new kind with the same id and rectangle.
#pragma once

#include "platform/win/WinTypes.h"
#include "suite/resources/DialogTemplate.h"

// Creates the control as a child of `parent`, which must be a window with a widget of the
// calling (GUI) thread. 0 and *created set on success; ERROR_INVALID_WINDOW_HANDLE for a bad
// parent, ERROR_INVALID_FUNCTION on another thread.
[[nodiscard]] DWORD vorCreateControl(HWND parent, const ControlTemplate& control, HWND* created);
