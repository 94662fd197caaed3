// Installing an application file on an Android phone: an Android package (a ZIP archive that
// holds AndroidManifest.xml) goes through `adb install`; a Java application (.jar, .jad) or
// anything else is refused with ERROR_BAD_FORMAT and a log line saying why.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/vormina/android/CAdbDevice.h"

// "apk", "jar", "jad" or "" for a PC file (by its content).
std::string ApplicationFileKind(const std::string& path);

// 0 when the installer answered "Success"; VOR_E_INSTALL_REFUSED when it refused (its answer,
// INSTALL_FAILED_..., is in the log); ERROR_BAD_FORMAT for a file that is not an Android
// package; the file's or the phone's code otherwise.
[[nodiscard]] DWORD InstallAndroidPackage(CAdbDevice& device, const std::string& path);
