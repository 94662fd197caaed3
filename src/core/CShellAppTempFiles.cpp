// The temporary-file map of CShellApp and the monitor thread that writes saved copies back to
// their phones.
#include <chrono>
#include <mutex>

#include "platform/win/ChangeNotification.h"
#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/core/CShellApp.h"
#include "src/core/Log.h"
#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"
#include "suite/support/Support.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

constexpr UINT kWriteBackQuestionId = 413;
constexpr UINT kWriteBackCaptionId = 544;
constexpr UINT kWriteBackFailedId = 528;
constexpr DWORD kCopyChunkBytes = 1024;

// The name the phone goes by, for questions about its files; empty when it has none.
std::u16string PhoneLabel(HSOURCE source) {
  std::u16string label;
  if (CSource* object = vorGetSourceObject(source)) {
    try {
      object->GetLabel(label);
    } catch (...) {
      label.clear();
    }
  }
  return label;
}

// A file's path on the phone as the user knows it: without the root's placeholder name
// ("\\%FSROOT%\\Notes\\a.txt" reads "Notes\\a.txt").
std::u16string ShownDevicePath(std::u16string_view devicePath) {
  std::u16string_view shown = devicePath;
  while (!shown.empty() && shown.front() == u'\\') shown.remove_prefix(1);
  if (!shown.empty() && shown.front() == u'%') {
    const std::size_t end = shown.find(u'\\');
    const std::u16string_view root = shown.substr(0, end);
    if (root.size() > 2 && root.back() == u'%') {
      shown = end == std::u16string_view::npos ? std::u16string_view() : shown.substr(end + 1);
    }
  }
  return std::u16string(shown.empty() ? devicePath : shown);
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Closes a PC file handle on every way out.
class CFileHandle {
public:
  explicit CFileHandle(HANDLE handle) : m_handle(handle) {}
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;
  ~CFileHandle() {
    if (IsValid()) {
      CloseHandle(m_handle);
    }
  }
  bool IsValid() const { return m_handle != 0 && m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

private:
  HANDLE m_handle;
};

// The last write time of a copy, opened for reading with shared read. 0 or the system error.
DWORD ReadLastWriteTime(const std::u16string& path, FILETIME& lastWrite) {
  const CFileHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.IsValid()) {
    return GetLastError();
  }
  if (!GetFileTime(file.Get(), nullptr, nullptr, &lastWrite)) {
    return GetLastError();
  }
  return 0;
}

// Copies a saved copy back over its device file. 0, ERROR_SHARING_VIOLATION while the
// application still holds the copy, or the code of the step that failed.
DWORD WriteBack(const std::u16string& copyPath, HSOURCE source, const std::u16string& devicePath) {
  const CFileHandle copy(CreateFileW(copyPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
  if (!copy.IsValid()) {
    const DWORD code = GetLastError();
    ErrorLog("Cannot open file exclusively, error 0x%08X", code);
    return code;
  }
  const HANDLE device = fsCreateFileW(source, devicePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (device == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    ErrorLog("Unable to open file on device, error 0x%08X", code);
    return code;
  }
  DWORD result = 0;
  if (GetFileSize(copy.Get(), nullptr) != 0) {
    BYTE buffer[kCopyChunkBytes];
    while (true) {
      DWORD read = 0;
      if (!ReadFile(copy.Get(), buffer, sizeof buffer, &read, nullptr)) {
        result = GetLastError();
        ErrorLog("Unable to read temporary file, error 0x%08X", result);
        break;
      }
      if (read == 0) {
        break;
      }
      DWORD written = 0;
      if (!fsWriteFile(source, device, buffer, read, &written)) {
        result = GetLastError();
        ErrorLog("Unable to write into device file, error 0x%08X", result);
        break;
      }
      if (written != read) {
        // A short write would leave the phone with part of the file while the copy, which
        // holds the rest, is deleted.
        result = ERROR_WRITE_FAULT;
        ErrorLog("Unable to write into device file, error 0x%08X", result);
        break;
      }
    }
  }
  if (!fsCloseHandle(source, device)) {
    result = GetLastError();
    ErrorLog("Closing phone file handle failed with 0x%08X error", result);
  }
  return result;
}

}  // namespace

DWORD CShellApp::AddToMap(std::u16string& path, std::unique_ptr<CTempFileRecord> record) {
  return AddToMap(path, std::move(record), {});
}

DWORD CShellApp::AddToMap(std::u16string& path, std::unique_ptr<CTempFileRecord> record, const NameClaim& claim) {
  // Names taken on disk are passed over; past this many something is wrong with the folder.
  constexpr unsigned kMaxNamesTried = 1000;
  std::lock_guard lock(m_mapLock);
  std::u16string claimed;  // a file made by `claim`, removed again when the record cannot be stored
  try {
    if (m_quitEvent.load() == 0) {
      const HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (quit == 0) {
        const DWORD code = GetLastError();
        ErrorLog("Unable to create quit event, error 0x%08X", code);
        return code;
      }
      m_quitEvent.store(quit);
    }
    if (!HasThread()) {
      SetWatchState(WatchState::kStarting);
      if (const DWORD code = Start(); code != 0) {
        SetWatchState(WatchState::kEnded);
        return code;
      }
      // Bounded: a monitor that cannot start logs why and ends; the copy still opens.
      std::unique_lock watch(m_watchMutex);
      m_watchChanged.wait_for(watch, std::chrono::seconds(10), [&] { return m_watch != WatchState::kStarting; });
    }

    // The extension is the file name's: a dot in a folder above (~/.cache/tmp/notes) is no
    // extension, and splitting there would put the number into the folder's name.
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind(u'.');
    if (dot != std::u16string::npos && dot < nameStart) {
      dot = std::u16string::npos;
    }
    const std::u16string stem = dot == std::u16string::npos ? path : path.substr(0, dot);
    const std::u16string extension = dot == std::u16string::npos ? std::u16string() : path.substr(dot);
    std::u16string key = path;
    for (unsigned n = 1;; ++n) {
      if (m_tempFiles.count(key) == 0) {
        const DWORD code = claim ? claim(key) : 0;
        if (code == 0) {
          break;
        }
        if (code != ERROR_FILE_EXISTS || n > kMaxNamesTried) {
          return code;
        }
      }
      key = stem + u"[" + FromUtf8(std::to_string(n)) + u"]" + extension;
    }
    if (claim) {
      claimed = key;
    }
    m_tempFiles[key] = std::move(record);
    m_tempFileCount.store(m_tempFiles.size());
    path = key;
    return 0;
  } catch (const std::bad_alloc&) {
    if (!claimed.empty()) {
      (void)DeleteFileW(claimed.c_str());
    }
    ErrorLog("CShellApp::AddToMap() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CShellApp::RemoveFromMap(const std::u16string& path) {
  std::lock_guard lock(m_mapLock);
  m_tempFiles.erase(path);
  m_tempFileCount.store(m_tempFiles.size());
  return 0;
}

std::unique_ptr<CTempFileRecord> CShellApp::TakeFromMap(const std::u16string& path) {
  std::lock_guard lock(m_mapLock);
  const auto it = m_tempFiles.find(path);
  if (it == m_tempFiles.end()) {
    return nullptr;
  }
  std::unique_ptr<CTempFileRecord> record = std::move(it->second);
  m_tempFiles.erase(it);
  m_tempFileCount.store(m_tempFiles.size());
  return record;
}

void CShellApp::MarkOpened(const std::u16string& path) {
  std::lock_guard lock(m_mapLock);
  const auto it = m_tempFiles.find(path);
  if (it == m_tempFiles.end()) {
    return;
  }
  FILETIME lastWrite{};
  if (const DWORD code = ReadLastWriteTime(path, lastWrite); code != 0) {
    ErrorLog(u"Unable to open file \"%s\", error 0x%08X", path.c_str(), code);
  } else {
    it->second->lastWrite = lastWrite;
  }
  it->second->monitored = true;
}

bool CShellApp::IsMonitored(const std::u16string& path) const {
  std::lock_guard lock(m_mapLock);
  const auto it = m_tempFiles.find(path);
  return it != m_tempFiles.end() && it->second->monitored;
}

DWORD CShellApp::ReleaseRecord(const std::u16string& path, std::unique_ptr<CTempFileRecord> record) {
  DWORD result = 0;
  if (!DeleteFileW(path.c_str())) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      ErrorLog("Unable to delete temporary file, error 0x%08X", code);
    }
  }
  if (record && record->source != 0) {
    const HSOURCE source = record->source;
    record->source = 0;
    if (const DWORD code = vorCloseSource(source); code != 0) {
      ErrorLog("Unable to close handle to data source, error 0x%08X", code);
      result = code;
    }
  }
  return result;
}

void CShellApp::SetWatchState(WatchState state) {
  {
    std::lock_guard watch(m_watchMutex);
    m_watch = state;
  }
  m_watchChanged.notify_all();
}

DWORD CShellApp::Run() {
  const HANDLE quit = m_quitEvent.load();
  const HANDLE change = FindFirstChangeNotificationW(basGetTempPath(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (change == INVALID_HANDLE_VALUE || change == 0) {
    const DWORD code = GetLastError();
    ErrorLog("Unable to find first change notification, error 0x%08X", code);
    SetWatchState(WatchState::kEnded);
    return code;
  }
  SetWatchState(WatchState::kWatching);
  const HANDLE handles[2] = {quit, change};
  DWORD result = 0;
  while (!ThreadStopRequested()) {
    const DWORD wait = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (wait == WAIT_OBJECT_0) {
      break;
    }
    if (wait == WAIT_FAILED) {
      // Waiting again would fail again at once, and the thread would spin.
      result = GetLastError();
      ErrorLog("Unable to wait for file changes, error 0x%08X", result);
      break;
    }
    if (wait != WAIT_OBJECT_0 + 1) {
      continue;
    }
    ScanChangedCopies();
    FindNextChangeNotification(change);
  }
  FindCloseChangeNotification(change);
  SetWatchState(WatchState::kEnded);
  return result;
}

void CShellApp::ScanChangedCopies() {
  std::unique_lock lock(m_mapLock);
  bool restart = true;
  // A stop ends the scan too: while a write back keeps failing and the user keeps answering
  // Yes, the scan would otherwise restart until the thread is abandoned.
  const HANDLE quit = m_quitEvent.load();
  while (restart && !ThreadStopRequested() && WaitForSingleObject(quit, 0) != WAIT_OBJECT_0) {
    restart = false;
    for (auto& [path, record] : m_tempFiles) {
      if (!record->monitored) {
        continue;
      }
      FILETIME lastWrite{};
      if (const DWORD code = ReadLastWriteTime(path, lastWrite); code != 0) {
        ErrorLog("Unable to open temporary file, error 0x%08X", code);
        continue;
      }
      if (SameTime(lastWrite, record->lastWrite)) {
        continue;
      }
      // The map may change while the question is open: work on copies and look the entry up
      // again afterwards.
      const std::u16string copyPath = path;
      const std::u16string devicePath = record->devicePath;
      const HWND owner = record->owner;
      const HSOURCE source = record->source;
      TraceLog(u"File \"%s\" has changed", copyPath.c_str());
      lock.unlock();
      AskAndWriteBack(copyPath, devicePath, owner, source, lastWrite);
      lock.lock();
      restart = true;
      break;
    }
  }
}

void CShellApp::AskAndWriteBack(const std::u16string& copyPath, const std::u16string& devicePath, HWND owner,
                                HSOURCE source, const FILETIME& lastWrite) {
  const HINSTANCE resources = GetModuleResourceHandle();
  // The user knows the file by its place on the phone; the copy's name is the module's own.
  const std::u16string question =
      FormatTextMessage(vorLoadString(resources, kWriteBackQuestionId), {ShownDevicePath(devicePath), PhoneLabel(source)});
  const std::u16string caption = vorLoadString(resources, kWriteBackCaptionId);
  if (vorMessageBoxW(owner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION, nullptr) != IDYES) {
    TraceLog("User does not want to store changed file");
    std::lock_guard lock(m_mapLock);
    if (const auto it = m_tempFiles.find(copyPath); it != m_tempFiles.end()) {
      it->second->lastWrite = lastWrite;
    }
    return;
  }
  const DWORD result = WriteBack(copyPath, source, devicePath);
  if (result == 0) {
    // The entry leaves the map only after its copy is deleted: whoever sees the count drop
    // (the shutdown query, the host about to exit) must not find the copy still on disk.
    std::lock_guard lock(m_mapLock);
    if (const auto it = m_tempFiles.find(copyPath); it != m_tempFiles.end()) {
      (void)ReleaseRecord(copyPath, std::move(it->second));  // a failed close is logged inside
      m_tempFiles.erase(it);
      m_tempFileCount.store(m_tempFiles.size());
    }
    return;
  }
  if (result == ERROR_SHARING_VIOLATION) {
    return;
  }
  WCHAR errorText[260] = {};
  if (vorGetItemTextW(VOR_ITEM_ERROR_TEXT, result, errorText, 260) != 0) {
    errorText[0] = 0;
  }
  errorText[259] = 0;
  const std::u16string message =
      FormatTextMessage(vorLoadString(resources, kWriteBackFailedId), {std::u16string_view(errorText)});
  vorMessageBoxW(0, message.c_str(), nullptr, MB_VOR_HELPLINK | MB_ICONERROR, nullptr);
}
