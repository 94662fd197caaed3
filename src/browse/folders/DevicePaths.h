// The two directions between PC paths and places on phones, with the handle owned.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "src/device/CVorDataSource.h"

// A PC path as the device file-system library sees it: on a phone (the source holds the
// opened handle) or on the PC (the source is empty and the path is the PC path).
struct SConvertedPath {
  CVorDataSource source;
  std::u16string path;
  bool OnPhone() const { return !source.IsEmpty(); }
};

// fsPath2VOPathW with a buffer of bufferUnits units. 0, or the library's code (nothing held).
[[nodiscard]] DWORD ConvertPcPath(const std::u16string& pcPath, DWORD bufferUnits, SConvertedPath& converted);
// fsVOPath2Path: the PC path under which the suite keeps the device file (a copy of the file
// is written there). 0, or the library's code.
[[nodiscard]] DWORD LocalPathOfDeviceFile(HSOURCE source, const std::u16string& devicePath, std::u16string& local);
// "folder\name", without doubling the separator after the root "\".
std::u16string JoinDevicePath(const std::u16string& folder, const std::u16string& name);
