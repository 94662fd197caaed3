// The module's one application object: start-up and tear-down behind shellInitLibrary and
// shellFreeLibrary, the shutdown query, and the map of temporary copies of device files that
// are open for editing in PC applications.
//
// Locks: the init lock (re-entrant) guards the reference count and the whole of Init and Free;
// the map lock guards the temporary-file map and the records in it. Order: the init lock
// before the map lock; the monitor thread takes only the map lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"
#include "src/core/CVOThread.h"
#include "src/core/CTempFileRecord.h"
#include "suite/vormina/VorminaApi.h"

class CShellApp : public CVOThread {
public:
  static constexpr DWORD kFlagFileSystemReady = 0x1;
  static constexpr DWORD kFlagPhonebookDataReady = 0x2;

  // String and icon resources of the module's start-up and of the shutdown question.
  static constexpr UINT kDownIconId = 188;
  static constexpr UINT kUpIconId = 187;
  static constexpr UINT kTitle4StringId = 818;
  static constexpr UINT kExtraStringId = 819;
  static constexpr UINT kShutdownQuestionId = 414;
  static constexpr UINT kShutdownCaptionId = 545;

  // The libraries start-up and tear-down call; the device file-system library unless a test
  // says otherwise.
  struct LibraryCalls {
    DWORD (*fsInit)();
    DWORD (*fsFree)();
  };
  static LibraryCalls DefaultLibraryCalls();

  // The one instance, made on first use (no work runs while the library loads).
  static CShellApp& Instance();
  // Frees the instance when the module is unloaded (a host that loads and unloads the module
  // again and again must not keep an object per load). Only a stopped object is freed: with
  // starts not balanced by stops, or its monitor still running, it stays and false is returned.
  // A later Instance() makes a new one.
  static bool DestroyInstance();

  // Counts the call; the first one starts the device file-system library, takes the host's
  // resource module and reads the shared phonebook display data. A failed start is undone
  // (the count is back where it was) and its code returned; 0xFFFFFFFF for an unexpected
  // exception.
  [[nodiscard]] DWORD Init();
  // Uncounts the call; the one that balances the first Init tears down. A call without a
  // matching Init changes nothing, logs a warning and returns 0. Returns the last failure of
  // the tear-down, or 0.
  [[nodiscard]] DWORD Free();
  // 1 when the host may shut down; with copies still open, the user is asked and "No" gives 0.
  int QueryShutdown();

  // The temporary-file map. AddToMap makes `path` unique ("name[1].ext", "name[2].ext", ...)
  // and stores the record under it; from then on the map owns the record.
  [[nodiscard]] DWORD AddToMap(std::u16string& path, std::unique_ptr<CTempFileRecord> record);
  // The same, where a name free in the map must also be claimed on disk: `claim` is called
  // (under the map lock) with each candidate and returns 0 when it made the file,
  // ERROR_FILE_EXISTS to go on to the next number, or another code that ends the call.
  using NameClaim = std::function<DWORD(const std::u16string& path)>;
  [[nodiscard]] DWORD AddToMap(std::u16string& path, std::unique_ptr<CTempFileRecord> record,
                               const NameClaim& claim);
  [[nodiscard]] DWORD RemoveFromMap(const std::u16string& path);
  // Takes the record out of the map; null when the path is not in it.
  std::unique_ptr<CTempFileRecord> TakeFromMap(const std::u16string& path);
  // Called once the copy is handed to its application: remembers its last write time and
  // starts watching it.
  void MarkOpened(const std::u16string& path);
  bool IsMonitored(const std::u16string& path) const;
  std::size_t GetTempFileCount() const { return m_tempFileCount.load(); }
  // Deletes the copy, closes the duplicated data-source handle and frees the record; 0 or the
  // code of the handle's close (a failed delete is logged only, a missing copy is no failure).
  [[nodiscard]] static DWORD ReleaseRecord(const std::u16string& path, std::unique_ptr<CTempFileRecord> record);

  LONG GetReferenceCount() const;
  DWORD GetStateFlags() const;
  HANDLE GetQuitEvent() const;

  void SetLibraryCalls(const LibraryCalls& calls);

protected:
  // The file-change monitor of the temporary folder.
  DWORD Run() override;

private:
  CShellApp();
  ~CShellApp() override;

  [[nodiscard]] DWORD InitLocked();
  [[nodiscard]] DWORD ReadPhonebookData();
  void ReleaseAllRecords(DWORD& result);
  // Under the map lock: asks about every watched copy that was saved since last seen.
  void ScanChangedCopies();
  void AskAndWriteBack(const std::u16string& copyPath, const std::u16string& devicePath, HWND owner, HSOURCE source,
                       const FILETIME& lastWrite);

  DWORD m_flags = 0;
  mutable CCriticalSection m_initLock;
  LONG m_refCount = 0;
  std::map<std::u16string, std::unique_ptr<CTempFileRecord>> m_tempFiles;
  // The map's size, readable without the lock (the shutdown query takes none).
  std::atomic<std::size_t> m_tempFileCount{0};
  mutable CCriticalSection m_mapLock;
  std::atomic<HANDLE> m_quitEvent{0};
  LibraryCalls m_library;
  // Whether the monitor watches the temporary folder yet: a copy is handed to its
  // application only once it does, so a save made at once is not missed.
  enum class WatchState { kStarting, kWatching, kEnded };
  std::mutex m_watchMutex;
  std::condition_variable m_watchChanged;
  WatchState m_watch = WatchState::kEnded;
  void SetWatchState(WatchState state);
};
