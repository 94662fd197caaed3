// One level of a phone folder, as the file system tree lists it and as a drag collects the
// files below a folder.
#pragma once

#include <functional>
#include <string>

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

// Calls `visit` for every entry of the phone folder `folder` (a device path) except "." and
// "..", in the library's order. An empty folder (the first search finds nothing) is no
// failure. When the folder cannot be searched, logs "*: Unable to obtain find handle, error
// 0x%08X...\n" and returns the code; a search that breaks off logs "*: fsFindNextFile() failed
// with 0x%08X error...\n" and gives its code. Otherwise 0 or the last code `visit` returned.
// The search is closed on every way out, also when `visit` throws (which passes through).
[[nodiscard]] DWORD WalkDeviceFolder(HSOURCE source, const std::u16string& folder,
                                     const std::function<DWORD(const WIN32_FIND_DATAW&)>& visit);
