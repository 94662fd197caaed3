// The device file-system functions: the files of a source's device (IDeviceFiles).
#include "suite/vormina/VorFileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/win/LastError.h"
#include "suite/vormina/CFileHandles.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/JavaApp.h"
#include "suite/vormina/LocalMirror.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaInit.h"

namespace {

// Upper bound, in UTF-16 units, that BoundedWide gets for every path string a caller passes in,
// device path, search pattern or PC path alike.
constexpr std::size_t kMaxPathUnits = 32768;
// The largest application a phone is given; a larger one is refused as too large.
constexpr std::size_t kMaxAppBytes = 64u << 20;

// Guards g_initCount. fsFreeLibrary also holds it while the providers flush, so an fsInitLibrary
// on another thread cannot raise the count until that flush has ended.
std::mutex g_initMutex;
// Read and changed by fsInitLibrary and fsFreeLibrary alone. The file functions do not look at it:
// it decides when the providers flush, not whether a call is allowed.
unsigned g_initCount = 0;

// Turns a handle into a shared reference to its source, so the source object stays alive for the
// whole call even if another thread closes the handle meanwhile. On a bad handle *object is left
// as it was.
DWORD SourceOf(HSOURCE source, std::shared_ptr<IDeviceSource>* object) {
  std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
  if (!handle) {
    return ERROR_INVALID_HANDLE;
  }
  *object = handle->Source();
  return 0;
}

// Null is refused here, before BoundedWide has to read the text; the verdict on the syntax is left
// to CDevicePath::Parse and its code is passed on unchanged.
DWORD ParsePath(LPCWSTR text, CDevicePath* path) {
  if (text == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  return CDevicePath::Parse(BoundedWide(text, kMaxPathUnits), path);
}

// The handle is checked first: a bad handle wins over a bad path.
DWORD SourceAndPath(HSOURCE source, LPCWSTR text, std::shared_ptr<IDeviceSource>* object, CDevicePath* path) {
  if (const DWORD code = SourceOf(source, object)) {
    return code;
  }
  return ParsePath(text, path);
}

// A file handle is only good together with an open source: null when either is not.
std::shared_ptr<SOpenFile> OpenFileOf(HSOURCE source, HANDLE fileHandle) {
  if (!CHandleTable::Instance().Find(source)) {
    return nullptr;
  }
  return CFileHandles::Instance().FindFile(fileHandle);
}

// Each operation opens device access of its own and drops it on return. An open file does not hold
// on to it: SOpenFile keeps the source instead, and fsCloseHandle calls this again when it has
// something to store.
DWORD FilesOf(const std::shared_ptr<IDeviceSource>& source, std::unique_ptr<IDeviceFiles>* files) {
  return source->OpenFiles(files);
}

// Takes seconds since 1970 and moves them to the FILETIME epoch before scaling. For example 0
// becomes 116444736000000000 ticks, split into high 0x019DB1DE and low 0xD53E8000. Times before
// 1601 have no valid result, as the sum would be negative and wrap in the unsigned cast.
FILETIME ToFileTime(std::int64_t seconds) {
  // 100-ns steps since 1601.
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + 11644473600ll) * 10000000ull;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void FillFindData(const SFileEntry& entry, WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = entry.attributes;
  // The entry's modified time serves for all three times.
  data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = ToFileTime(entry.modified);
  // The 64-bit size is split into halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
  data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(entry.size);
  // Long names are cut to 259 units. The structure was zeroed above, so the unit after the copied
  // ones is already the terminator; copying MAX_PATH units would leave the name without one.
  const std::size_t count = std::min<std::size_t>(entry.name.size(), MAX_PATH - 1);
  std::memcpy(data->cFileName, entry.name.data(), count * sizeof(WCHAR));
}

// Loads a file of the PC, not of the device, for fsInstallJavaAppW. The type and size are checked
// with stat before anything is read, so an unsuitable file costs no memory.
DWORD ReadPcFile(const std::string& path, std::vector<BYTE>& content) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  }
  // A folder, pipe or device node is answered like a missing file and is never opened; st_size
  // would say nothing useful about it, and opening a pipe could block.
  if (!S_ISREG(info.st_mode)) {
    return ERROR_FILE_NOT_FOUND;
  }
  // The limit is 67108864 bytes; a file of exactly that size still passes.
  if (static_cast<std::uint64_t>(info.st_size) > kMaxAppBytes) {
    // Said as it is: the file may well be an application, only not one a phone takes.
    return ERROR_FILE_TOO_LARGE;
  }
  std::ifstream file(path, std::ios::binary);
  // stat has just found the file, so a failure to open it is reported as missing permission.
  if (!file) {
    return ERROR_ACCESS_DENIED;
  }
  content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    return ERROR_READ_FAULT;
  }
  return 0;
}

}  // namespace

extern "C" {

DWORD fsInitLibrary() {
  return GuardedCall("fsInitLibrary", []() -> DWORD {
    // Started before the lock is taken and before the count goes up: if starting throws, the count
    // is unchanged and no matching fsFreeLibrary is owed.
    EnsureVorminaStarted();
    std::lock_guard guard(g_initMutex);
    ++g_initCount;
    return 0;
  });
}

DWORD fsFreeLibrary() {
  return GuardedCall("fsFreeLibrary", []() -> DWORD {
    std::lock_guard guard(g_initMutex);
    // An unmatched call is the caller's fault; the count never goes below 0.
    if (g_initCount == 0) {
      return ERROR_INVALID_FUNCTION;
    }
    // Calls nest: init, init, free, free takes the count through 1, 2, 1, 0, and only the second
    // free flushes. A later fsInitLibrary starts again from 1, with another flush at its end.
    if (--g_initCount == 0) {
      // The last user is done: what it stored is made final in the devices' files.
      for (const std::shared_ptr<IDeviceProvider>& provider : CSourceRegistry::Instance().Providers()) {
        provider->Flush();
      }
    }
    return 0;
  });
}

// Opens a file by taking its whole content into memory. fsReadFile and fsWriteFile work on that
// buffer, and the device is written to in fsCloseHandle, so a newly created file is not on the
// device until its handle is closed. Each handle has a buffer of its own: changes made through one
// are not seen through another that is open on the same path.
HANDLE fsCreateFileW(HSOURCE source, LPCWSTR devicePath, DWORD access, DWORD shareMode, void* security,
                     DWORD disposition, DWORD attributes) {
  return GuardedValueCall<HANDLE>("fsCreateFileW", INVALID_HANDLE_VALUE, [&](HANDLE& result) -> DWORD {
    std::shared_ptr<IDeviceSource> object;
    CDevicePath path;
    if (const DWORD code = SourceAndPath(source, devicePath, &object, &path)) {
      return code;
    }
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    // Only the GENERIC_READ and GENERIC_WRITE bits count. Access 0, which Windows accepts for
    // querying attributes, is refused here.
    if (!read && !write) {
      return ERROR_INVALID_PARAMETER;
    }
    // The root is a folder and gets the same answer as any other folder below. It is turned away
    // before device access is opened and before Parent() is needed.
    if (path.IsRoot()) {
      return ERROR_ACCESS_DENIED;
    }
    std::unique_ptr<IDeviceFiles> filesOwner;
    if (const DWORD code = FilesOf(object, &filesOwner)) {
      return code;
    }
    IDeviceFiles& files = *filesOwner;
    SFileEntry entry;
    bool exists = false;
    if (const DWORD code = files.Stat(path, &entry, &exists)) {
      return code;
    }
    if (exists && entry.IsFolder()) {
      return ERROR_ACCESS_DENIED;
    }
    SFileEntry parent;
    bool parentExists = false;
    if (const DWORD code = files.Stat(path.Parent(), &parent, &parentExists)) {
      return code;
    }
    // The parent is checked for every disposition, so callers can tell the cases apart: a missing
    // folder gives ERROR_PATH_NOT_FOUND, a missing file in an existing folder gives
    // ERROR_FILE_NOT_FOUND when it had to exist.
    if (!parentExists || !parent.IsFolder()) {
      return ERROR_PATH_NOT_FOUND;
    }
    auto file = std::make_shared<SOpenFile>();
    // The open file shares ownership of its source, so the source object lasts at least as long as
    // the file, whatever happens to the handle it was opened with.
    file->source = object;
    file->path = path;
    file->canRead = read;
    file->canWrite = write;
    // Each case settles two things: whether the present content is loaded, and whether the file
    // counts as modified from the start. The second makes fsCloseHandle store the file even if
    // nothing is ever written, which is how an empty file comes to exist.
    switch (disposition) {
      case CREATE_NEW:
        if (exists) {
          return ERROR_FILE_EXISTS;
        }
        file->modified = true;
        break;
      case CREATE_ALWAYS:
        file->modified = true;  // stored (empty, or with what is written) when closed
        break;
      case OPEN_EXISTING:
      case TRUNCATE_EXISTING:
        if (!exists) {
          return ERROR_FILE_NOT_FOUND;
        }
        // Truncating skips the read, so the buffer starts empty; the old content stays on the
        // device until the close replaces it.
        if (disposition == TRUNCATE_EXISTING) {
          if (!write) {
            return ERROR_INVALID_PARAMETER;
          }
          file->modified = true;
        } else if (const DWORD code = files.Read(path, file->data)) {
          return code;
        }
        break;
      case OPEN_ALWAYS:
        if (exists) {
          if (const DWORD code = files.Read(path, file->data)) {
            return code;
          }
        } else {
          file->modified = true;
        }
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
    // Reached with read-only access by CREATE_NEW, CREATE_ALWAYS, and OPEN_ALWAYS on a missing
    // file. fsCloseHandle stores nothing for a file without write access, so such a file would
    // otherwise seem created and never appear. No handle exists yet, so there is nothing to undo.
    if (!write && file->modified) {
      return ERROR_INVALID_PARAMETER;  // creating needs write access
    }
    result = CFileHandles::Instance().AddFile(std::move(file));
    return 0;
  });
}

BOOL fsReadFile(HSOURCE source, HANDLE fileHandle, void* buffer, DWORD size, DWORD* read) {
  return GuardedValueCall<BOOL>("fsReadFile", FALSE, [&](BOOL& result) -> DWORD {
    if (read != nullptr) {
      *read = 0;
    }
    std::shared_ptr<SOpenFile> file = OpenFileOf(source, fileHandle);
    if (!file) {
      return ERROR_INVALID_HANDLE;
    }
    if (buffer == nullptr && size != 0) {
      return ERROR_INVALID_PARAMETER;
    }
    // Position and content change together under this lock, so two threads reading through one
    // handle get consecutive pieces, not the same one twice. Reads and writes share the one
    // position.
    std::lock_guard guard(file->mutex);
    if (!file->canRead) {
      return ERROR_ACCESS_DENIED;
    }
    // The position is capped at the size before subtracting, so the unsigned difference cannot
    // wrap. With 100 bytes and position 90, a request for 20 copies 10 and moves to 100; the next
    // read succeeds with 0 bytes, which is how the caller sees the end of the file.
    const std::size_t available = file->data.size() - std::min(file->position, file->data.size());
    const std::size_t count = std::min<std::size_t>(size, available);
    // A request for 0 bytes may come with a null buffer, which memcpy must not be given.
    if (count != 0) {
      std::memcpy(buffer, file->data.data() + file->position, count);
    }
    file->position += count;
    if (read != nullptr) {
      *read = static_cast<DWORD>(count);
    }
    result = TRUE;
    return 0;
  });
}

BOOL fsWriteFile(HSOURCE source, HANDLE fileHandle, const void* data, DWORD size, DWORD* written) {
  return GuardedValueCall<BOOL>("fsWriteFile", FALSE, [&](BOOL& result) -> DWORD {
    if (written != nullptr) {
      *written = 0;
    }
    std::shared_ptr<SOpenFile> file = OpenFileOf(source, fileHandle);
    if (!file) {
      return ERROR_INVALID_HANDLE;
    }
    if (data == nullptr && size != 0) {
      return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard guard(file->mutex);
    if (!file->canWrite) {
      return ERROR_ACCESS_DENIED;
    }
    // An open file may grow to 268435456 bytes (four times kMaxAppBytes), the limit included. The
    // check comes before the resize, so a refused write changes neither content nor position.
    if (file->position + size > kMaxAppBytes * 4) {
      return ERROR_DISK_FULL;
    }
    // The buffer only ever grows here. With 100 bytes, writing 20 at position 40 replaces the
    // middle and keeps the tail; at position 90 it extends the content to 110.
    if (file->position + size > file->data.size()) {
      file->data.resize(file->position + size);
    }
    if (size != 0) {
      std::memcpy(file->data.data() + file->position, data, size);
    }
    file->position += size;
    // Set for a write of 0 bytes too, so that alone makes fsCloseHandle store the file.
    file->modified = true;
    if (written != nullptr) {
      *written = size;
    }
    result = TRUE;
    return 0;
  });
}

DWORD fsGetFileSize(HSOURCE source, HANDLE fileHandle, DWORD* sizeHigh) {
  constexpr DWORD kInvalidFileSize = 0xFFFFFFFFu;
  return GuardedValueCall<DWORD>("fsGetFileSize", kInvalidFileSize, [&](DWORD& result) -> DWORD {
    std::shared_ptr<SOpenFile> file = OpenFileOf(source, fileHandle);
    if (!file) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(file->mutex);
    // The size of the buffer, so it includes what was written through this handle and is not yet
    // on the device.
    const std::uint64_t size = file->data.size();
    if (sizeHigh != nullptr) {
      *sizeHigh = static_cast<DWORD>(size >> 32);
    }
    result = static_cast<DWORD>(size);
    // A low half of 0xFFFFFFFF is also the failure value. As with the Windows function, the caller
    // then asks for the last error, which must be 0 for a real size.
    SetLastError(0);
    return 0;
  });
}

// Closing is the step that stores the file, so its result matters: FALSE can mean that the written
// data did not reach the device.
BOOL fsCloseHandle(HSOURCE source, HANDLE fileHandle) {
  return GuardedValueCall<BOOL>("fsCloseHandle", FALSE, [&](BOOL& result) -> DWORD {
    if (!CHandleTable::Instance().Find(source)) {
      return ERROR_INVALID_HANDLE;
    }
    // The handle is removed before the content is stored, so it is gone even when storing fails
    // and the close cannot be repeated with it.
    std::shared_ptr<SOpenFile> file = CFileHandles::Instance().RemoveFile(fileHandle);
    if (!file) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(file->mutex);
    // A file opened for writing but never changed is not sent back to the device.
    if (file->canWrite && file->modified) {
      std::unique_ptr<IDeviceFiles> filesOwner;
      // The path belongs to the source the file was opened on, so that source is used, not the one
      // behind the handle passed in.
      if (const DWORD code = FilesOf(file->source, &filesOwner)) {
        return code;
      }
      IDeviceFiles& files = *filesOwner;
      if (const DWORD code = files.Write(file->path, file->data)) {
        return code;
      }
    }
    result = TRUE;
    return 0;
  });
}

DWORD fsGetFileAttributesW(HSOURCE source, LPCWSTR devicePath) {
  return GuardedValueCall<DWORD>("fsGetFileAttributesW", INVALID_FILE_ATTRIBUTES, [&](DWORD& result) -> DWORD {
    std::shared_ptr<IDeviceSource> object;
    CDevicePath path;
    if (const DWORD code = SourceAndPath(source, devicePath, &object, &path)) {
      return code;
    }
    std::unique_ptr<IDeviceFiles> filesOwner;
    if (const DWORD code = FilesOf(object, &filesOwner)) {
      return code;
    }
    IDeviceFiles& files = *filesOwner;
    SFileEntry entry;
    bool found = false;
    if (const DWORD code = files.Stat(path, &entry, &found)) {
      return code;
    }
    if (!found) {
      // The parent is looked up only to choose the code: a missing name in an existing folder is
      // ERROR_FILE_NOT_FOUND, anything else ERROR_PATH_NOT_FOUND.
      SFileEntry parent;
      bool parentFound = false;
      (void)files.Stat(path.Parent(), &parent, &parentFound);
      return parentFound && parent.IsFolder() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    result = entry.attributes;
    return 0;
  });
}

BOOL fsDeleteFileW(HSOURCE source, LPCWSTR devicePath) {
  return GuardedValueCall<BOOL>("fsDeleteFileW", FALSE, [&](BOOL& result) -> DWORD {
    std::shared_ptr<IDeviceSource> object;
    CDevicePath path;
    if (const DWORD code = SourceAndPath(source, devicePath, &object, &path)) {
      return code;
    }
    std::unique_ptr<IDeviceFiles> filesOwner;
    if (const DWORD code = FilesOf(object, &filesOwner)) {
      return code;
    }
    IDeviceFiles& files = *filesOwner;
    // Open files are not consulted. A handle still open on this path keeps its buffer and, if
    // modified, writes the file again when it is closed.
    if (const DWORD code = files.DeleteFile(path)) {
      return code;
    }
    result = TRUE;
    return 0;
  });
}

// The two handles may name the same source or different ones. The origin is checked completely
// before the target, so its error wins when both are bad.
BOOL fsMoveFileW(HSOURCE fromSource, LPCWSTR fromPath, HSOURCE toSource, LPCWSTR toPath) {
  return GuardedValueCall<BOOL>("fsMoveFileW", FALSE, [&](BOOL& result) -> DWORD {
    std::shared_ptr<IDeviceSource> from;
    std::shared_ptr<IDeviceSource> to;
    CDevicePath source;
    CDevicePath target;
    if (const DWORD code = SourceAndPath(fromSource, fromPath, &from, &source)) {
      return code;
    }
    if (const DWORD code = SourceAndPath(toSource, toPath, &to, &target)) {
      return code;
    }
    std::unique_ptr<IDeviceFiles> fromFilesOwner;
    if (const DWORD code = FilesOf(from, &fromFilesOwner)) {
      return code;
    }
    IDeviceFiles& fromFiles = *fromFilesOwner;
    // Both sides get their own access object, even for one and the same source, and both must live
    // until Move returns, since it works through references to them.
    std::unique_ptr<IDeviceFiles> toFilesOwner;
    if (const DWORD code = FilesOf(to, &toFilesOwner)) {
      return code;
    }
    IDeviceFiles& toFiles = *toFilesOwner;
    if (const DWORD code = fromFiles.Move(source, toFiles, target)) {
      return code;
    }
    result = TRUE;
    return 0;
  });
}

BOOL fsCreateDirectoryW(HSOURCE source, LPCWSTR devicePath) {
  return GuardedValueCall<BOOL>("fsCreateDirectoryW", FALSE, [&](BOOL& result) -> DWORD {
    std::shared_ptr<IDeviceSource> object;
    CDevicePath path;
    if (const DWORD code = SourceAndPath(source, devicePath, &object, &path)) {
      return code;
    }
    std::unique_ptr<IDeviceFiles> filesOwner;
    if (const DWORD code = FilesOf(object, &filesOwner)) {
      return code;
    }
    IDeviceFiles& files = *filesOwner;
    // Neither the parent nor an existing entry of that name is checked here; CreateFolder's code
    // decides.
    if (const DWORD code = files.CreateFolder(path)) {
      return code;
    }
    result = TRUE;
    return 0;
  });
}

// Lists the whole folder at once and keeps the result in the search object. fsFindNextFileW walks
// that stored list without asking the device again, so later changes in the folder do not show up
// in a running search.
HANDLE fsFindFirstFileW(HSOURCE source, LPCWSTR pattern, WIN32_FIND_DATAW* findData) {
  return GuardedValueCall<HANDLE>("fsFindFirstFileW", INVALID_HANDLE_VALUE, [&](HANDLE& result) -> DWORD {
    if (pattern == nullptr || findData == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<IDeviceSource> object;
    if (const DWORD code = SourceOf(source, &object)) {
      return code;
    }
    // The folder part is a device path; the last part may hold '*' and '?'.
    const std::u16string text = BoundedWide(pattern, kMaxPathUnits);
    // Split at the last backslash: "\a\*.jpg" gives folder "\a" and pattern "*.jpg". Text without
    // a backslash has no folder part and is refused.
    const std::size_t slash = text.rfind(u'\\');
    if (slash == std::u16string::npos) {
      return ERROR_BAD_PATHNAME;
    }
    std::u16string namePattern = text.substr(slash + 1);
    // A pattern ending in a backslash, such as "\a\", lists everything in that folder.
    if (namePattern.empty()) {
      namePattern = u"*";
    }
    CDevicePath folder;
    // For "\*" the backslash is at index 0 and the text before it is empty, so the root is named
    // explicitly.
    if (const DWORD code = CDevicePath::Parse(slash == 0 ? std::u16string(u"\\") : text.substr(0, slash), &folder)) {
      return code;
    }
    auto search = std::make_shared<SOpenSearch>();
    search->sourceId = object->GetNumber();
    std::unique_ptr<IDeviceFiles> filesOwner;
    if (const DWORD code = FilesOf(object, &filesOwner)) {
      return code;
    }
    IDeviceFiles& files = *filesOwner;
    if (const DWORD code = files.List(folder, namePattern, search->entries)) {
      return code;
    }
    // No match is an error and not an empty search, so no handle is made and the caller has none
    // to close.
    if (search->entries.empty()) {
      return ERROR_FILE_NOT_FOUND;
    }
    FillFindData(search->entries[0], findData);
    // Entry 0 has just been handed out; fsFindNextFileW continues with entry 1.
    search->next = 1;
    result = CFileHandles::Instance().AddSearch(std::move(search));
    return 0;
  });
}

BOOL fsFindNextFileW(HSOURCE source, HANDLE searchHandle, WIN32_FIND_DATAW* findData) {
  return GuardedValueCall<BOOL>("fsFindNextFileW", FALSE, [&](BOOL& result) -> DWORD {
    if (findData == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    if (!CHandleTable::Instance().Find(source)) {
      return ERROR_INVALID_HANDLE;
    }
    std::shared_ptr<SOpenSearch> search = CFileHandles::Instance().FindSearch(searchHandle);
    if (!search) {
      return ERROR_INVALID_HANDLE;
    }
    // The normal end of a listing. findData is left untouched and the search handle stays open
    // until fsFindClose.
    if (search->next >= search->entries.size()) {
      return ERROR_NO_MORE_FILES;
    }
    FillFindData(search->entries[search->next++], findData);
    result = TRUE;
    return 0;
  });
}

BOOL fsFindClose(HSOURCE source, HANDLE searchHandle) {
  return GuardedValueCall<BOOL>("fsFindClose", FALSE, [&](BOOL& result) -> DWORD {
    if (!CHandleTable::Instance().Find(source)) {
      return ERROR_INVALID_HANDLE;
    }
    if (!CFileHandles::Instance().RemoveSearch(searchHandle)) {
      return ERROR_INVALID_HANDLE;
    }
    result = TRUE;
    return 0;
  });
}

// Translates a PC path. Inside the local mirror it yields the device path and an opened source
// handle, which then belongs to the caller; elsewhere it yields the text unchanged and leaves
// *source at 0.
DWORD fsPath2VOPathW(LPCWSTR path, HSOURCE* source, WCHAR* buffer, DWORD bufferLength, DWORD reserved) {
  return GuardedCall("fsPath2VOPathW", [&]() -> DWORD {
    if (path == nullptr || source == nullptr || buffer == nullptr || bufferLength == 0) {
      return ERROR_INVALID_PARAMETER;
    }
    *source = 0;
    const std::u16string text = BoundedWide(path, kMaxPathUnits);
    bool inMirror = false;
    DWORD sourceId = 0;
    CDevicePath device;
    if (const DWORD code = CLocalMirror::Parse(WideToImageText(text), &inMirror, &sourceId, &device)) {
      return code;
    }
    const std::u16string out = inMirror ? device.ToWide() : text;
    // Room for the terminator is needed: 12 units take a bufferLength of 13. This is checked
    // before the source is opened, so a short buffer leaves no handle open behind the caller's
    // back.
    if (out.size() + 1 > bufferLength) {
      return ERROR_INSUFFICIENT_BUFFER;
    }
    HSOURCE opened = 0;
    if (inMirror) {
      if (const DWORD code = vorOpenSource(&opened, sourceId)) {
        return code;
      }
    }
    // Nothing after vorOpenSource can fail, so the outputs are filled only when the call is
    // certain to succeed.
    std::memcpy(buffer, out.data(), out.size() * sizeof(WCHAR));
    buffer[out.size()] = u'\0';
    *source = opened;
    return 0;
  });
}

DWORD fsVOPath2Path(HSOURCE source, LPCWSTR devicePath, WCHAR** localPath) {
  return GuardedCall("fsVOPath2Path", [&]() -> DWORD {
    if (localPath == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    *localPath = nullptr;
    std::shared_ptr<IDeviceSource> object;
    CDevicePath path;
    if (const DWORD code = SourceAndPath(source, devicePath, &object, &path)) {
      return code;
    }
    std::string local;
    if (const DWORD code = CLocalMirror::LocalPath(object->GetNumber(), path, &local)) {
      return code;
    }
    // What exists on the phone is there in the mirror too, for programs that take the path.
    std::unique_ptr<IDeviceFiles> filesOwner;
    if (const DWORD code = FilesOf(object, &filesOwner)) {
      return code;
    }
    IDeviceFiles& files = *filesOwner;
    SFileEntry entry;
    bool found = false;
    if (const DWORD code = files.Stat(path, &entry, &found)) {
      return code;
    }
    // A path that does not exist on the device is no error: nothing is made in the mirror, and the
    // caller still gets the local path the file would have.
    if (found && entry.IsFolder()) {
      if (const DWORD code = CLocalMirror::MakeFolder(local)) {
        return code;
      }
    } else if (found) {
      // The content is read from the device on every call; no earlier copy in the mirror is looked
      // at.
      std::vector<BYTE> data;
      if (const DWORD code = files.Read(path, data)) {
        return code;
      }
      if (const DWORD code = CLocalMirror::WriteCopy(local, data)) {
        return code;
      }
    }
    const std::u16string wide = ImageTextToWide(local);
    // Allocated with malloc and handed over to the caller, so it has to be released with the
    // matching free, not delete. Until it is filled, *localPath stays null, as it does on every
    // failure.
    auto* text = static_cast<WCHAR*>(std::malloc((wide.size() + 1) * sizeof(WCHAR)));
    if (text == nullptr) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(text, wide.data(), wide.size() * sizeof(WCHAR));
    text[wide.size()] = u'\0';
    *localPath = text;
    return 0;
  });
}

DWORD fsInstallJavaAppW(HSOURCE source, LPCWSTR appPath, DWORD value1, DWORD value2, DWORD value3, DWORD value4) {
  return GuardedCall("fsInstallJavaAppW", [&]() -> DWORD {
    std::shared_ptr<IDeviceSource> object;
    if (const DWORD code = SourceOf(source, &object)) {
      return code;
    }
    if (appPath == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    DWORD supported = 0;
    // A failed query and a clear no are treated alike.
    if (object->TestCapability(CAPABILITY_FILESYSTEM, &supported) != 0 || supported == 0) {
      return ERROR_NOT_SUPPORTED;
    }
    const std::string path = WideToImageText(BoundedWide(appPath, kMaxPathUnits));
    // The source is first offered the path itself. Only ERROR_CALL_NOT_IMPLEMENTED leads on to the
    // steps below; any other code, success included, is final. The size limit and the format check
    // below therefore apply only to sources that take the content as bytes.
    if (const DWORD code = object->InstallApplicationFile(path); code != ERROR_CALL_NOT_IMPLEMENTED) {
      return code;
    }
    std::vector<BYTE> content;
    if (const DWORD code = ReadPcFile(path, content)) {
      return code;
    }
    // The kind is judged by the content, not by the file name, and an empty one means the content
    // was not recognised.
    const std::string kind = JavaAppKind(content);
    if (kind.empty()) {
      return ERROR_BAD_FORMAT;
    }
    const std::size_t slash = path.rfind('/');
    SDeviceApplication application;
    // "/home/apps/game.jar" gives "game.jar"; a path without a slash is already the name.
    application.name = slash == std::string::npos ? path : path.substr(slash + 1);
    application.kind = kind;
    // Moved, not copied, as it may hold up to 64 MiB; JavaAppKind had to see it before this point.
    application.content = std::move(content);
    // The four values go to the source as the caller gave them; nothing here checks or interprets
    // them.
    application.values[0] = value1;
    application.values[1] = value2;
    application.values[2] = value3;
    application.values[3] = value4;
    return object->InstallApplication(application);
  });
}

}  // extern "C"
