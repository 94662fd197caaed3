// Which window owns an export's dialog.
//
// A block may name a device folder of the host and a window. The folder's window is what
// vorGetFolderW reports for it; when the folder is 0 or the query fails, the block's window is
// used (0 for none).
#pragma once

#include "platform/win/WinTypes.h"

// The folder's window, or 0 when the folder is 0 or unknown.
HWND GetFolderWindow(DWORD folder);
// The dial and phonebook dialogs: the folder's window first.
HWND OwnerPreferringFolder(DWORD folder, HWND window);
// The folder browse dialog: the block's window first.
HWND OwnerPreferringWindow(HWND window, DWORD folder);
