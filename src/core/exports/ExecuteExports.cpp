// shellExecuteW and shellExecuteA: opening a file of a phone or of the PC in its application.
//
// A phone's file is opened through a copy in the suite's temporary folder; the copy's record in
// the temporary-file map of CShellApp lets the monitor thread write a saved copy back to the
// phone. Whatever fails on the way is undone before the code is returned: no map entry, no
// copy and no duplicated source handle outlive a failed call.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/core/CShellApp.h"
#include "src/core/CTempFileRecord.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/NarrowText.h"
#include "suite/support/Support.h"
#include "suite/uibase/FileProcess.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"
#include "vorshell/vorShell.h"

namespace {

constexpr DWORD kCopyChunkBytes = 1024;
// A shell-execute result n (at most 32) becomes this + n.
constexpr DWORD kShellResultBase = 19950;

using CNarrowCopy = std::unique_ptr<char, FreeDeleter>;
using CWideText = std::unique_ptr<WCHAR, FreeDeleter>;

// Closes a PC file handle on every way out.
class CPcFile {
public:
  explicit CPcFile(HANDLE handle) : m_handle(handle) {}
  CPcFile(const CPcFile&) = delete;
  CPcFile& operator=(const CPcFile&) = delete;
  ~CPcFile() {
    if (IsValid()) {
      CloseHandle(m_handle);
    }
  }
  bool IsValid() const { return m_handle != 0 && m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

private:
  HANDLE m_handle;
};

// Closes a device file handle on every way out.
class CDeviceFile {
public:
  CDeviceFile(HSOURCE source, HANDLE handle) : m_source(source), m_handle(handle) {}
  CDeviceFile(const CDeviceFile&) = delete;
  CDeviceFile& operator=(const CDeviceFile&) = delete;
  ~CDeviceFile() {
    if (IsValid()) {
      fsCloseHandle(m_source, m_handle);
    }
  }
  bool IsValid() const { return m_handle != 0 && m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

private:
  HSOURCE m_source;
  HANDLE m_handle;
};

// Lets the suite's own tool take the file. 0 when it did; any other code means the module
// opens the file itself.
DWORD OfferToSuite(HSOURCE source, LPCWSTR operation, LPCWSTR file) {
  WCHAR* rawLocal = nullptr;
  if (const DWORD code = fsVOPath2Path(source, file, &rawLocal); code != 0) {
    ErrorLog("*: fsVOPath2Path() failed with 0x%08X...\n", code);
    return code;
  }
  const CWideText local(rawLocal);
  const CNarrowCopy narrowPath(basString2Ansi(local.get()));
  const CNarrowCopy narrowOperation(basString2Ansi(operation));
  if (!narrowPath || !narrowOperation) {
    ErrorLog("*: Unable to create UNICODE parameters for file name and command!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  DWORD sourceNumber = 0;
  if (const CSource* object = vorGetSourceObject(source); object != nullptr) {
    sourceNumber = object->GetNumber();
  }
  const FILEPROCESSA narrow{sizeof(FILEPROCESSA), sourceNumber, narrowPath.get(), narrowOperation.get()};
  const FILEPROCESSW wide{sizeof(FILEPROCESSW), sourceNumber, local.get(), operation};
  return FileProcess(&narrow, &wide);
}

// Opens the device file for reading. 0 or the code (logged).
DWORD OpenOnDevice(HSOURCE source, LPCWSTR devicePath, HANDLE* file) {
  *file = fsCreateFileW(source, devicePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL);
  if (*file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    ErrorLog("*: Unable to open file on device, error 0x%08X...\n", code);
    return code;
  }
  return 0;
}

// The device file into its copy, which this call has just made. 0 or the code of the step
// that failed (logged).
DWORD CopyFromDevice(HSOURCE source, const CDeviceFile& device, const CPcFile& copy) {
  if (fsGetFileSize(source, device.Get(), nullptr) == 0) {
    return 0;
  }
  BYTE buffer[kCopyChunkBytes];
  while (true) {
    DWORD read = 0;
    if (!fsReadFile(source, device.Get(), buffer, sizeof buffer, &read)) {
      const DWORD code = GetLastError();
      ErrorLog("*: Unable to read data from input file, error 0x%08X...\n", code);
      return code;
    }
    if (read == 0) {
      return 0;
    }
    DWORD written = 0;
    if (!WriteFile(copy.Get(), buffer, read, &written, nullptr)) {
      const DWORD code = GetLastError();
      ErrorLog("*: Unable to write data into temporary file, error 0x%08X...\n", code);
      return code;
    }
    if (written != read) {
      // A short copy would be opened as if it were the whole file, and saved back over it.
      ErrorLog("*: Unable to write data into temporary file, error 0x%08X...\n", ERROR_WRITE_FAULT);
      return ERROR_WRITE_FAULT;
    }
  }
}

// Takes the entry out of the map again and undoes the record: the copy is deleted and the
// duplicated source handle closed.
void Undo(CShellApp& app, const std::u16string& copyPath) {
  std::unique_ptr<CTempFileRecord> record = app.TakeFromMap(copyPath);
  (void)CShellApp::ReleaseRecord(copyPath, std::move(record));  // failures are logged inside
}

// Makes the copy of the device file and its entry in the map; copyPath comes back as the
// entry's key. Nothing is left behind on failure.
DWORD MakeCopy(CShellApp& app, HSOURCE source, LPCWSTR file, std::unique_ptr<CTempFileRecord> record,
               std::u16string& copyPath) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (const DWORD code = OpenOnDevice(source, file, &opened); code != 0) {
    return code;
  }
  const CDeviceFile device(source, opened);
  // The copy is a file this call makes: CREATE_NEW is O_CREAT | O_EXCL, which fails on any
  // existing entry and never follows a link, so a file left by someone else or a link planted
  // at the name is neither overwritten nor reused; the next number is taken instead.
  HANDLE created = INVALID_HANDLE_VALUE;
  const auto claim = [&](const std::u16string& candidate) -> DWORD {
    created = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, 0);
    return created != INVALID_HANDLE_VALUE ? 0 : GetLastError();
  };
  // A failed AddToMap stored nothing (the record is freed inside) and made no copy.
  if (const DWORD code = app.AddToMap(copyPath, std::move(record), claim); code != 0) {
    if (created != INVALID_HANDLE_VALUE) {
      CloseHandle(created);
    } else {
      ErrorLog("*: Unable to create temporary file, error 0x%08X...\n", code);
    }
    return code;
  }
  DWORD code = 0;
  {
    const CPcFile copy(created);
    code = CopyFromDevice(source, device, copy);
  }
  if (code != 0) {
    Undo(app, copyPath);
  }
  return code;
}

DWORD OpenDeviceFile(HSOURCE source, HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                     LPCWSTR directory) {
  // The copy takes the file's name only: whatever folders the device path names, the copy stays
  // in the temporary folder (basCreatePath refuses "", "." and ".." and turns '/' into '_').
  const std::u16string devicePath = WStr(file);
  const std::size_t slash = devicePath.rfind(u'\\');
  const std::u16string name = slash == std::u16string::npos ? devicePath : devicePath.substr(slash + 1);
  const CWideText rawCopyPath(basCreatePath(basGetTempPath(), name.c_str()));
  if (!rawCopyPath) {
    const DWORD code = GetLastError() == ERROR_INVALID_NAME ? ERROR_INVALID_NAME : ERROR_NOT_ENOUGH_MEMORY;
    ErrorLog("*: Unable to create path to temporary file!!!\n");
    return code;
  }
  auto record = std::make_unique<CTempFileRecord>();
  record->owner = owner;
  record->devicePath = devicePath;
  // The duplicate is made before the record goes into the map, so the record is complete
  // before the monitor thread can see it; on failure the record closes it.
  if (const DWORD code = vorDuplicateHandle(source, &record->source); code != 0) {
    record->source = 0;
    ErrorLog("*: Unable to duplicate handle to data source, error 0x%08X...\n", code);
    return code;
  }

  CShellApp& app = CShellApp::Instance();
  std::u16string copyPath = WStr(rawCopyPath.get());
  if (const DWORD code = MakeCopy(app, source, file, std::move(record), copyPath); code != 0) {
    return code;
  }
  app.MarkOpened(copyPath);
  const int shell = ShellExecuteW(owner, operation, copyPath.c_str(), parameters, directory, SW_SHOWNORMAL);
  if (shell <= 32) {
    Undo(app, copyPath);
    return kShellResultBase + static_cast<DWORD>(shell < 0 ? 0 : shell);
  }
  return 0;
}

DWORD OpenFileForEditing(DWORD source, HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                         LPCWSTR directory) {
  if (OfferToSuite(source, operation, file) == 0) {
    return 0;
  }
  if (source == 0) {
    // A PC file: the shell reports its own failures to the user, so the caller gets 0.
    (void)ShellExecuteW(owner, operation, file, parameters, directory, SW_SHOWNORMAL);
    return 0;
  }
  return OpenDeviceFile(source, owner, operation, file, parameters, directory);
}

}  // namespace

extern "C" {

DWORD shellExecuteW(DWORD source, HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                    LPCWSTR directory) {
  if (operation == nullptr || file == nullptr) {
    ErrorLog("*: Invalid parameter passed to shellExecuteW()!!!\n");
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellExecuteW", "shellExecuteW() ran out of memory",
                     [&] { return OpenFileForEditing(source, owner, operation, file, parameters, directory); });
}

DWORD shellExecuteA(DWORD source, HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory) {
  if (source == 0 || operation == nullptr || file == nullptr) {
    ErrorLog("*: Invalid parameter passed to shellExecuteA()!!!\n");
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellExecuteA", "shellExecuteA() ran out of memory", [&] {
    bool failedOperation = false;
    bool failedFile = false;
    bool failedParameters = false;
    bool failedDirectory = false;
    const CWideCopy wideOperation = MakeWideCopy(operation, &failedOperation);
    const CWideCopy wideFile = MakeWideCopy(file, &failedFile);
    const CWideCopy wideParameters = MakeWideCopy(parameters, &failedParameters);
    const CWideCopy wideDirectory = MakeWideCopy(directory, &failedDirectory);
    if (failedOperation || failedFile || failedParameters || failedDirectory) {
      ErrorLog("*: Unable to create UNICODE parameters for file name and command!!!\n");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    return shellExecuteW(source, owner, wideOperation.get(), wideFile.get(), wideParameters.get(),
                         wideDirectory.get());
  });
}

}  // extern "C"
