#include "src/browse/folders/DeviceFolderWalk.h"

#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/browse/folders/DevicePaths.h"
#include "src/core/Log.h"
#include "suite/vormina/VorFileSystem.h"

namespace {

// The library ends a search with 18 (no more files); 259 (no more items) is taken as the same,
// since which of them a file-system library leaves is its own choice.
bool IsEndOfSearch(DWORD code) { return code == ERROR_NO_MORE_FILES || code == ERROR_NO_MORE_ITEMS; }

bool IsDotEntry(const WCHAR* name) {
  const std::u16string text = WStr(name);
  return text == u"." || text == u"..";
}

// The search handle of a phone folder, closed by its owner.
class CDeviceSearch {
public:
  CDeviceSearch(HSOURCE source, HANDLE search) : m_source(source), m_search(search) {}
  ~CDeviceSearch() {
    if (m_search != INVALID_HANDLE_VALUE) {
      (void)fsFindClose(m_source, m_search);
    }
  }
  CDeviceSearch(const CDeviceSearch&) = delete;
  CDeviceSearch& operator=(const CDeviceSearch&) = delete;
  HANDLE Get() const { return m_search; }

private:
  const HSOURCE m_source;
  const HANDLE m_search;
};

}  // namespace

DWORD WalkDeviceFolder(HSOURCE source, const std::u16string& folder,
                       const std::function<DWORD(const WIN32_FIND_DATAW&)>& visit) {
  WIN32_FIND_DATAW data{};
  const std::u16string pattern = JoinDevicePath(folder, u"*.*");
  const CDeviceSearch search(source, fsFindFirstFileW(source, pattern.c_str(), &data));
  if (search.Get() == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // The library reports an empty folder as a search that finds nothing.
    if (code == ERROR_FILE_NOT_FOUND) {
      return 0;
    }
    ErrorLog("*: Unable to obtain find handle, error 0x%08X...\n", code);
    return code;
  }
  DWORD result = 0;
  do {
    if (IsDotEntry(data.cFileName)) {
      continue;
    }
    if (const DWORD code = visit(data); code != 0) {
      result = code;
    }
  } while (fsFindNextFileW(source, search.Get(), &data));
  if (const DWORD code = GetLastError(); !IsEndOfSearch(code)) {
    ErrorLog("*: fsFindNextFile() failed with 0x%08X error...\n", code);
    result = code;
  }
  return result;
}
