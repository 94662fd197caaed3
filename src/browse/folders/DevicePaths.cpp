/*
 * Converts between PC paths and a phone's source handle plus device path, and joins device path
 * parts.
 */
#include "src/browse/folders/DevicePaths.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "suite/vormina/VorFileSystem.h"

DWORD ConvertPcPath(const std::u16string& pcPath, DWORD bufferUnits, SConvertedPath& converted) {
  converted.source.Close();
  converted.path.clear();
  // bufferUnits must be at least 1: the last unit is overwritten with a terminator below.
  std::vector<WCHAR> buffer(bufferUnits, 0);
  HSOURCE handle = 0;
  if (const DWORD code = fsPath2VOPathW(pcPath.c_str(), &handle, buffer.data(), bufferUnits, 0); code != 0) {
    return code;
  }
  // Owned before anything else can fail, so the handle is closed on every way out.
  (void)converted.source.Attach(handle);
  // Ends the text even if the library filled the whole buffer.
  buffer.back() = 0;
  converted.path = buffer.data();
  return 0;
}

DWORD LocalPathOfDeviceFile(HSOURCE source, const std::u16string& devicePath, std::u16string& local) {
  WCHAR* text = nullptr;
  if (const DWORD code = fsVOPath2Path(source, devicePath.c_str(), &text); code != 0) {
    return code;
  }
  // The library's string is released with free after the copy; a null string gives an empty path.
  const std::unique_ptr<WCHAR, decltype(&std::free)> owned(text, &std::free);
  local = text != nullptr ? text : u"";
  return 0;
}

std::u16string JoinDevicePath(const std::u16string& folder, const std::u16string& name) {
  if (!folder.empty() && folder.back() == u'\\') {
    return folder + name;
  }
  return folder + u'\\' + name;
}
