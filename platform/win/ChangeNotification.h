// Directory change notifications over inotify.
//
// The handle is waitable with the wait functions of Sync.h. It is signalled once a change of
// a kind in `filter` happened in the folder (and its subfolders when watchSubtree is TRUE),
// and stays signalled until FindNextChangeNotification re-arms it. As on Windows, changes
// that happen between the wait and the re-arm are not lost: the handle is then signalled
// again at once after the re-arm.
//
// What each filter bit reacts to:
//   FILE_NAME   a file created, deleted or renamed in or out
//   DIR_NAME    the same for a folder
//   ATTRIBUTES  permissions, ownership, times changed (inotify's attribute change)
//   SIZE        data written
//   LAST_WRITE  data written, a file closed after writing, or a file moved or created in
//               (editors that save by writing a new file and renaming it over the old one
//               change the last write time of the name the user watches)
//   LAST_ACCESS data read
//   CREATION    a file or folder created
//   SECURITY    permissions or ownership changed
// A queue overflow in the kernel or the loss of the watched folder signals every handle,
// since changes may have been missed.
//
// Only this process's waits see the handle; the kernel watch itself sees every process's
// changes.
#pragma once

#include <cstdint>

#include "platform/win/WinTypes.h"

inline constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
inline constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
inline constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
inline constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
inline constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
inline constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
inline constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
inline constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// INVALID_HANDLE_VALUE on failure with the last error set: ERROR_INVALID_PARAMETER for a null
// folder or a filter without known bits, ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND /
// ERROR_DIRECTORY for a folder that is missing or not a folder.
HANDLE FindFirstChangeNotificationW(LPCWSTR folder, BOOL watchSubtree, DWORD filter);
BOOL FindNextChangeNotification(HANDLE notification);
BOOL FindCloseChangeNotification(HANDLE notification);

// The inotify event mask that a filter subscribes to, and whether one inotify event (its
// mask, IN_ISDIR included) counts as a change of the filter's kinds.
std::uint32_t ChangeFilterToInotifyMask(DWORD filter);
bool ChangeMatchesFilter(std::uint32_t inotifyMask, DWORD filter);
