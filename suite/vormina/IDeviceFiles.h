// A device's file system as the fs* functions use it.
//
// Codes are as Windows gives them for the same situation: a missing parent folder is
// ERROR_PATH_NOT_FOUND, a missing file ERROR_FILE_NOT_FOUND, an existing target
// ERROR_ALREADY_EXISTS, deleting a folder with DeleteFile ERROR_ACCESS_DENIED. The root "\"
// always exists and cannot be changed. A device whose files went away answers 55.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/DevicePath.h"

struct SFileEntry {
  std::u16string name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970 UTC
  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

class IDeviceFiles {
public:
  virtual ~IDeviceFiles() = default;
  // *found false when nothing is there (code 0).
  [[nodiscard]] virtual DWORD Stat(const CDevicePath& path, SFileEntry* entry, bool* found) = 0;
  // The entries of a folder whose names match the pattern, sorted without regard to case.
  [[nodiscard]] virtual DWORD List(const CDevicePath& folder, const std::u16string& pattern,
                                   std::vector<SFileEntry>& entries) = 0;
  [[nodiscard]] virtual DWORD Read(const CDevicePath& path, std::vector<BYTE>& data) = 0;
  // Creates or replaces a file; the parent folder must exist.
  [[nodiscard]] virtual DWORD Write(const CDevicePath& path, const std::vector<BYTE>& data) = 0;
  [[nodiscard]] virtual DWORD CreateFolder(const CDevicePath& path) = 0;
  [[nodiscard]] virtual DWORD DeleteFile(const CDevicePath& path) = 0;
  // Moves a file or a folder with all it holds, within this file system or into another
  // one. ERROR_NOT_SAME_DEVICE when the target is a device this one cannot move into.
  [[nodiscard]] virtual DWORD Move(const CDevicePath& from, IDeviceFiles& target, const CDevicePath& to) = 0;
};
