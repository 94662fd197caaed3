// The shared storage of an Android phone as a device file system. The device root "\" holds
// one folder, "%FSROOT%" (which the folder browser shows as the phone's files), standing for
// /sdcard; below it the names are the phone's own.
//
// Listings come from adb's sync protocol (`adb ls`), file contents go with `adb pull` and
// `adb push`, and changes are shell commands whose every path is quoted for the phone's sh.
// A name on the phone that a device path cannot hold (a line end, a '\', '"', ':' ...) is
// left out of listings: nothing could address it.
#pragma once

#include <memory>
#include <string>

#include "suite/vormina/IDeviceFiles.h"
#include "suite/vormina/android/CAndroidSource.h"

class CAndroidFiles : public IDeviceFiles {
public:
  explicit CAndroidFiles(std::shared_ptr<CAndroidSource> source) : m_source(std::move(source)) {}

  [[nodiscard]] DWORD Stat(const CDevicePath& path, SFileEntry* entry, bool* found) override;
  [[nodiscard]] DWORD List(const CDevicePath& folder, const std::u16string& pattern,
                           std::vector<SFileEntry>& entries) override;
  [[nodiscard]] DWORD Read(const CDevicePath& path, std::vector<BYTE>& data) override;
  [[nodiscard]] DWORD Write(const CDevicePath& path, const std::vector<BYTE>& data) override;
  [[nodiscard]] DWORD CreateFolder(const CDevicePath& path) override;
  [[nodiscard]] DWORD DeleteFile(const CDevicePath& path) override;
  [[nodiscard]] DWORD Move(const CDevicePath& from, IDeviceFiles& target, const CDevicePath& to) override;

  const std::string& Serial() const { return m_source->Serial(); }

  inline static const std::u16string kRootName = u"%FSROOT%";

private:
  // The phone's path of a device path; false for one outside the storage ("\" and
  // "\%FSROOT%" excluded: those have no parent on the phone to change).
  static bool PhonePath(const CDevicePath& path, std::string* phonePath);
  [[nodiscard]] DWORD ListPhoneFolder(const std::string& phoneFolder, std::vector<SFileEntry>& entries);
  [[nodiscard]] DWORD RequireFolder(const CDevicePath& folder);
  // Where a file or folder is to be made: its path on the phone, its folder there (which must
  // exist) and what lies at the path now. `refusal` for a path no entry can be made at: the
  // root, an entry right under it, or one outside the storage.
  [[nodiscard]] DWORD PlaceToMake(const CDevicePath& path, DWORD refusal, std::string* phonePath, SFileEntry* existing,
                                  bool* found);
  // A command that changes the storage; the kept listings are forgotten after it.
  [[nodiscard]] DWORD Change(const std::string& command);

  std::shared_ptr<CAndroidSource> m_source;
};
