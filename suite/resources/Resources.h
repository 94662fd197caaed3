// The host's resource module: the string table, icons and dialog templates, loaded by numeric
// id. The module (libvorShell) takes the handle from g_App at start-up.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/resources/DialogTemplate.h"

// The handle of the host's resource module (never 0 once the library is loaded).
HINSTANCE vorResourceModule();
// True for the handles whose resources these are: vorResourceModule() and 0 (as on Windows,
// 0 names the program's own resources).
bool vorIsResourceModule(HINSTANCE module);

// As Windows: copies the string (truncated, always terminated) and returns its length in
// characters; 0 when there is no string of that id (last error 1814), for a module that is
// not this one (6), or for a null buffer or a bufferLength below 1 (87).
int LoadStringW(HINSTANCE module, UINT id, WCHAR* buffer, int bufferLength);
// The whole string; empty when there is none. *found tells the two empty cases apart.
std::u16string vorLoadString(HINSTANCE module, UINT id, bool* found = nullptr);

// A new icon handle (platform/ui's registry) that the caller destroys with DestroyIcon;
// 0 when there is no icon of that id (or no GUI application runs yet).
//   99  the file system tree's wait item (an hourglass)
//   152 the file system tree's phones root (a phone)
//   187 the up sort arrow, 188 the down sort arrow of the phonebook list header
//   VOR_ICON_PHONEBOOK_TYPE + type: the icon of a phonebook part type (the 30 types the
//       phonebook display data shows, e.g. 0x0103 mobile, 0x0207 e-mail); see
//       vorHasPhonebookTypeIcon.
HICON LoadIconW(HINSTANCE module, UINT id);

inline constexpr UINT VOR_ICON_WAIT = 99;
inline constexpr UINT VOR_ICON_PHONES = 152;
inline constexpr UINT VOR_ICON_SORT_UP = 187;
inline constexpr UINT VOR_ICON_SORT_DOWN = 188;
inline constexpr UINT VOR_ICON_PHONEBOOK_TYPE = 0x10000;
// True for the part types that have an icon of their own.
bool vorHasPhonebookTypeIcon(WORD type);
