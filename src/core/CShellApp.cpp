#include "src/core/CShellApp.h"

#include <cxxabi.h>

#include <atomic>
#include <mutex>

#include "platform/ui/Icons.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/core/ModuleResources.h"
#include "src/phonebook/CPhonebookVorData.h"
#include "src/phonebook/ClassCachedNotification.h"
#include "suite/resources/Resources.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"

namespace {
constexpr const char* kInitFunction = "CShellApp::Init";
constexpr const char* kFreeFunction = "CShellApp::Free";
}  // namespace

CShellApp::LibraryCalls CShellApp::DefaultLibraryCalls() { return LibraryCalls{&fsInitLibrary, &fsFreeLibrary}; }

namespace {
std::atomic<CShellApp*> g_instance{nullptr};
std::mutex g_instanceMutex;
}  // namespace

CShellApp& CShellApp::Instance() {
  if (CShellApp* const existing = g_instance.load(std::memory_order_acquire)) {
    return *existing;
  }
  std::lock_guard lock(g_instanceMutex);
  CShellApp* instance = g_instance.load(std::memory_order_relaxed);
  if (instance == nullptr) {
    instance = new CShellApp();
    g_instance.store(instance, std::memory_order_release);
  }
  return *instance;
}

bool CShellApp::DestroyInstance() {
  std::lock_guard lock(g_instanceMutex);
  CShellApp* const instance = g_instance.load(std::memory_order_acquire);
  if (instance == nullptr) {
    return true;
  }
  // A module the host never stopped may still have its monitor running, or copies open; its
  // object stays, so nothing that may still run is freed under it.
  if (instance->GetReferenceCount() != 0 || instance->HasThread()) {
    return false;
  }
  g_instance.store(nullptr, std::memory_order_release);
  delete instance;
  return true;
}

CShellApp::CShellApp() : CVOThread(u"vorShell.dll", u"CShellApp"), m_library(DefaultLibraryCalls()) {}

CShellApp::~CShellApp() = default;

void CShellApp::SetLibraryCalls(const LibraryCalls& calls) {
  std::lock_guard lock(m_initLock);
  m_library = calls;
}

LONG CShellApp::GetReferenceCount() const {
  std::lock_guard lock(m_initLock);
  return m_refCount;
}

DWORD CShellApp::GetStateFlags() const {
  std::lock_guard lock(m_initLock);
  return m_flags;
}

HANDLE CShellApp::GetQuitEvent() const { return m_quitEvent.load(); }

DWORD CShellApp::Init() {
  std::lock_guard lock(m_initLock);
  if (m_refCount++ != 0) {
    return 0;
  }
  DWORD result = ERROR_VOR_UNEXPECTED;
  try {
    result = InitLocked();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    LogInternalError(kModuleName, kInitFunction);
    result = ERROR_VOR_UNEXPECTED;
  }
  if (result != 0) {
    // Free sees the count at 1 and undoes whatever the start did; the start's failure is the
    // one the caller gets.
    (void)Free();
  }
  return result;
}

DWORD CShellApp::InitLocked() {
  if (const DWORD code = m_library.fsInit(); code != 0) {
    ErrorLog("Unable to initialize file system, error 0x%08X", code);
    return code;
  }
  m_flags |= kFlagFileSystemReady;

  // From now on the module's strings, icons and dialog templates come from the host.
  SetModuleResourceHandle(g_App.GetResourceModule());

  if (const DWORD code = ReadPhonebookData(); code != 0) {
    const DWORD freeCode = thePhbkData.Free();
    (void)freeCode;  // the read's failure is what the caller hears about
    ErrorLog("thePhbkData.Read() failed with 0x%08X error", code);
    return code;
  }
  m_flags |= kFlagPhonebookDataReady;
  // Class readers tell the host's main window when a class has been cached; sending window
  // messages is the user interface's part, so the module plugs it in while it runs.
  SetClassCachedSender(&SendMessageW);
  return 0;
}

DWORD CShellApp::ReadPhonebookData() {
  // The type icons are drawn when a list first shows them, not at every start.
  if (const DWORD code = thePhbkData.ReadDeferringIcons(); code != 0) {
    ErrorLog("*: CPhonebookVorData::Read() failed with 0x%08X error...\n", code);
    return code;
  }
  const HINSTANCE resources = GetModuleResourceHandle();
  const HICON downIcon = LoadIconW(resources, kDownIconId);
  if (downIcon == 0) {
    ErrorLog("*: Unable to load down icon!!!\n");
    return ERROR_VOR_GENERIC;
  }
  // Owned by the display data from here, so its Free releases it on every way out.
  thePhbkData.SetSortIcons(downIcon, 0);
  const HICON upIcon = LoadIconW(resources, kUpIconId);
  if (upIcon == 0) {
    ErrorLog("*: Unable to load up icon!!!\n");
    return ERROR_VOR_GENERIC;
  }
  thePhbkData.SetSortIcons(downIcon, upIcon);
  thePhbkData.SetTitle(4, vorLoadString(resources, kTitle4StringId));
  thePhbkData.SetExtraText(vorLoadString(resources, kExtraStringId));
  return 0;
}

DWORD CShellApp::Free() {
  std::lock_guard lock(m_initLock);
  if (m_refCount <= 0) {
    // Going below 0 would make the next Init count instead of starting, and report success
    // with nothing started.
    m_refCount = 0;
    WarningLog("shellFreeLibrary() called without a matching shellInitLibrary(), ignored");
    return 0;
  }
  if (m_refCount-- != 1) {
    return 0;
  }
  DWORD result = 0;
  try {
    if (const HANDLE quit = m_quitEvent.load(); quit != 0) {
      SetEvent(quit);
    }
    if (const DWORD code = Stop(); code != 0) {
      result = code;
    }
    ReleaseAllRecords(result);
    if ((m_flags & kFlagFileSystemReady) != 0) {
      if (const DWORD code = m_library.fsFree(); code != 0) {
        ErrorLog("Unable to free file system module, error 0x%08X", code);
        result = code;
      }
      m_flags &= ~kFlagFileSystemReady;
    }
    if ((m_flags & kFlagPhonebookDataReady) != 0) {
      SetClassCachedSender(nullptr);
      if (const DWORD code = thePhbkData.Free(); code != 0) {
        ErrorLog("thePhbkData.Free() failed with 0x%08X error", code);
        result = code;
      }
      m_flags &= ~kFlagPhonebookDataReady;
    }
    if (const HANDLE quit = m_quitEvent.exchange(0); quit != 0) {
      if (!CloseHandle(quit)) {
        result = GetLastError();
        ErrorLog("Unable to close handle to quit event, error 0x%08X", result);
      }
    }
    SetModuleResourceHandle(0);
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    LogInternalError(kModuleName, kFreeFunction);
    result = ERROR_VOR_UNEXPECTED;
  }
  return result;
}

void CShellApp::ReleaseAllRecords(DWORD& result) {
  std::lock_guard lock(m_mapLock);
  for (auto& [path, record] : m_tempFiles) {
    if (const DWORD code = ReleaseRecord(path, std::move(record)); code != 0) {
      ErrorLog("Unable to free temporary file, error 0x%08X", code);
      result = code;
    }
  }
  m_tempFiles.clear();
  m_tempFileCount.store(0);
}

int CShellApp::QueryShutdown() {
  if (GetTempFileCount() == 0) {
    return 1;
  }
  const std::u16string question = vorLoadString(GetModuleResourceHandle(), kShutdownQuestionId);
  const std::u16string caption = vorLoadString(GetModuleResourceHandle(), kShutdownCaptionId);
  // Closing drops the edits not yet stored: Enter must keep the host open.
  const int answer =
      vorMessageBoxW(0, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, nullptr);
  return answer == IDNO ? 0 : 1;
}
