/*
 * Turns a list of attached paths into the data blocks a drop target asks for. Attach fills m_files
 * and, for files on a phone, m_phoneFiles as well; PrepareFormats then opens the offer, and
 * retrieveData passes each Qt request to Render, which picks the renderer for the format. The
 * position in m_files links the formats: descriptor i and contents index i mean the same file, so
 * that list must keep its order once a target has seen it. Rendering a drop list also changes
 * state, because it deletes the temporary copies and writes them again before it lists the paths.
 */
#include "src/browse/folders/CFilesDataSource.h"

#include <QByteArray>
#include <QUrl>
#include <QVariant>

#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "platform/win/ErrnoToWinError.h"
#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/browse/folders/DeviceFolderWalk.h"
#include "src/browse/folders/DevicePaths.h"
#include "src/browse/folders/DragFormats.h"
#include "src/core/Log.h"
#include "suite/vormina/VorFileSystem.h"

namespace {

// The library's path buffers, in units.
constexpr DWORD kAttachPathUnits = 520;
constexpr DWORD kRenderPathUnits = 260;

// Writes the value low byte first, so 0x00000104 becomes 04 01 00 00. The caller must have sized
// the block already; nothing here checks that four bytes are left at the offset.
void PutDword(std::vector<BYTE>& block, std::size_t offset, DWORD value) {
  for (int i = 0; i < 4; ++i) {
    block[offset + i] = static_cast<BYTE>(value >> (8 * i));
  }
}

void PutUnit(std::vector<BYTE>& block, std::size_t offset, char16_t unit) {
  block[offset] = static_cast<BYTE>(unit & 0xFF);
  block[offset + 1] = static_cast<BYTE>(unit >> 8);
}

// Find data of a PC file, as a search of the device library would give it for a phone file.
DWORD PcFindData(const std::u16string& path, WIN32_FIND_DATAW& data) {
  std::error_code error;
  const std::filesystem::path local(ToUtf8(path));
  const std::filesystem::file_status status = std::filesystem::status(local, error);
  // A path whose status cannot be read for another reason, such as missing rights, is also
  // reported as not found.
  if (error || !std::filesystem::exists(status)) {
    return ERROR_FILE_NOT_FOUND;
  }
  data = WIN32_FIND_DATAW{};
  if (std::filesystem::is_directory(status)) {
    // The sizes of a folder stay 0 from the reset above.
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    return 0;
  }
  const std::uintmax_t size = std::filesystem::file_size(local, error);
  if (error) {
    return ErrnoToWinError(error.value());
  }
  data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  // The size is split into two 32-bit halves: a file of 0x100000005 bytes gives high 1 and low 5.
  data.nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size) >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  return 0;
}

// A file opened for reading, on the phone or on the PC, closed by its owner.
class CReadFile {
public:
  // A source of 0 means the PC; with any other value, each call goes to the device library with
  // that source. The handle must be closed by the side that opened it, which is why the source is
  // const.
  CReadFile(HSOURCE source) : m_source(source) {}
  ~CReadFile() {
    if (m_file == INVALID_HANDLE_VALUE) {
      return;
    }
    if (m_source != 0) {
      (void)fsCloseHandle(m_source, m_file);
    } else {
      (void)CloseHandle(m_file);
    }
  }
  CReadFile(const CReadFile&) = delete;
  CReadFile& operator=(const CReadFile&) = delete;

  // Call once per object: a second call would overwrite the first handle, and the destructor
  // closes just the one it finds.
  [[nodiscard]] DWORD Open(const std::u16string& path) {
    m_file = m_source != 0 ? fsCreateFileW(m_source, path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)
                           : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, 0);
    return m_file == INVALID_HANDLE_VALUE ? LastErrorOr(ERROR_VOR_GENERIC) : 0;
  }
  [[nodiscard]] DWORD Size(DWORD& low, DWORD& high) {
    // 0xFFFFFFFF is both the failure value and a valid low half, as for a file of 4294967295
    // bytes. Only the last error tells them apart, so it has to be cleared before the call.
    SetLastError(0);
    low = m_source != 0 ? fsGetFileSize(m_source, m_file, &high) : GetFileSize(m_file, &high);
    if (low == 0xFFFFFFFFu && GetLastError() != 0) {
      return GetLastError();
    }
    return 0;
  }
  [[nodiscard]] DWORD Read(BYTE* buffer, DWORD size) {
    DWORD done = 0;
    // One read may deliver less than was asked for, so the loop goes on behind what has arrived:
    // of 10 bytes, a first read of 6 leaves 4 to be read at buffer + 6. A size of 0 succeeds
    // without reading.
    while (done < size) {
      DWORD read = 0;
      const BOOL ok = m_source != 0 ? fsReadFile(m_source, m_file, buffer + done, size - done, &read)
                                    : ReadFile(m_file, buffer + done, size - done, &read, nullptr);
      if (!ok) {
        return LastErrorOr(ERROR_VOR_GENERIC);
      }
      if (read == 0) {
        // The file is shorter than its size said: what was promised cannot be delivered.
        return ERROR_HANDLE_EOF;
      }
      done += read;
    }
    return 0;
  }

private:
  // Keeps a failed call from being reported as 0, which the callers take for success.
  static DWORD LastErrorOr(DWORD fallback) {
    const DWORD code = GetLastError();
    return code != 0 ? code : fallback;
  }

  const HSOURCE m_source;
  HANDLE m_file = INVALID_HANDLE_VALUE;
};

}  // namespace

CFilesDataSource::CFilesDataSource() = default;

CFilesDataSource::~CFilesDataSource() {
  // Failures are logged by the deletion; a destructor has nobody to tell.
  (void)DeleteTemporaryFiles();
}

DWORD CFilesDataSource::Attach(const std::u16string& path) {
  try {
    SConvertedPath converted;
    if (const DWORD code = ConvertPcPath(path, kAttachPathUnits, converted); code != 0) {
      return code;
    }
    if (!converted.OnPhone()) {
      // A PC file or folder is handed out as it is: the drop target copies what it names.
      m_files.push_back(path);
      return 0;
    }
    const HSOURCE source = converted.source.GetHandle();
    const DWORD attributes = fsGetFileAttributesW(source, converted.path.c_str());
    DWORD result = 0;
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out before that bit is tested. An item whose attributes cannot be read is therefore attached
    // as a file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      result = AddDir(source, converted.path);
    } else {
      // The list keeps the PC form of the path, not the converted device path; each renderer
      // converts it again when it needs the phone.
      m_files.push_back(path);
      m_phoneFiles.push_back(path);
    }
    if (result == 0) {
      // Nothing sets this back to true, so PC files attached later do not bring the standard drop
      // list back.
      m_offersHDrop = false;
    }
    return result;
  } catch (const std::bad_alloc&) {
    ErrorLog("*: CFilesDataSource::Attach() ran out of memory!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Calls itself for each subfolder and collects the files in one flat list. Folders get no entry of
// their own, so an empty one adds nothing to the drag.
DWORD CFilesDataSource::AddDir(HSOURCE source, const std::u16string& folder) {
  return WalkDeviceFolder(source, folder, [&](const WIN32_FIND_DATAW& entry) -> DWORD {
    const std::u16string child = JoinDevicePath(folder, WStr(entry.cFileName));
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      const DWORD code = AddDir(source, child);
      if (code != 0) {
        ErrorLog("*: AddDir() failed with 0x%08X error...\n", code);
      }
      return code;
    }
    std::u16string local;
    // A file for which no local path can be had is left out, and 0 lets the walk go on to the next
    // entry.
    if (LocalPathOfDeviceFile(source, child, local) != 0) {
      return 0;
    }
    TraceLog(u"*: Adding \"%s\" into files data source...\n", local.c_str());
    m_files.push_back(local);
    m_phoneFiles.push_back(local);
    return 0;
  });
}

void CFilesDataSource::PrepareFormats() { m_prepared = true; }

// Worked out anew at each call, so a phone file attached after PrepareFormats still withdraws the
// standard drop list. The contents format is listed once, not once per file; the target learns the
// number of files from the descriptors.
QStringList CFilesDataSource::formats() const {
  QStringList list;
  if (!m_prepared) {
    return list;
  }
  list << MimeOfDragFormat(CF_VOR_FILEDESCRIPTOR) << MimeOfDragFormat(CF_VOR_FILECONTENTS)
       << MimeOfDragFormat(CF_VOR_PRIVATEHDROP);
  if (m_offersHDrop) {
    list << MimeOfDragFormat(CF_HDROP);
  }
  return list;
}

bool CFilesDataSource::hasFormat(const QString& mimeType) const {
  if (!m_prepared) {
    return false;
  }
  // The file index in the type is not asked for here; an index outside the list is refused later,
  // by RenderContents.
  const UINT format = DragFormatOfMime(mimeType, nullptr);
  return format != 0 && (format != CF_HDROP || m_offersHDrop);
}

QVariant CFilesDataSource::retrieveData(const QString& mimeType, QMetaType type) const {
  try {
    LONG index = 0;
    const UINT format = DragFormatOfMime(mimeType, &index);
    if (!hasFormat(mimeType)) {
      return QVariant();
    }
    SFormatRequest request;
    request.format = format;
    // Only the contents format refers to a single file; the others cover the whole list and get
    // -1.
    request.lindex = format == CF_VOR_FILECONTENTS ? index : -1;
    std::vector<BYTE> block;
    // Qt asks through a const function, but a drop list replaces the temporary copies of the
    // one before: rendering changes this object however it is reached.
    if (const_cast<CFilesDataSource*>(this)->Render(request, block) != 0) {
      return QVariant();
    }
    // For CF_HDROP the block itself is not passed on, but the rendering still decides the answer:
    // a failure, such as an empty file list, has already returned an invalid value above.
    if (format != CF_HDROP) {
      return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    }
    // The standard drop list is the desktop's list of file URLs, of the same paths.
    QList<QUrl> urls;
    for (const std::u16string& file : m_files) {
      urls << QUrl::fromLocalFile(QString::fromStdU16String(file));
    }
    // A caller that wants raw text gets the URLs as encoded lines, each ended by CR LF, the last
    // one too. Other callers get a list of QUrl values.
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString) {
      QByteArray text;
      for (const QUrl& url : urls) {
        text += url.toEncoded() + "\r\n";
      }
      return text;
    }
    QVariantList list;
    for (const QUrl& url : urls) {
      list << QVariant(url);
    }
    return list;
  } catch (...) {
    // No exception may leave this function, since its caller is Qt, which does not support
    // exceptions passing through it.
    LogInternalError(kModuleName, "CFilesDataSource::retrieveData");
    return QVariant();
  }
}

DWORD CFilesDataSource::Render(const SFormatRequest& request, std::vector<BYTE>& block) {
  block.clear();
  // No medium is handed in here: the block is the medium, so its fields read as empty.
  TraceLog("*: pStgMedium->tymed = 0x%08X...\n", TYMED_NULL);
  TraceLog("*: pStgMedium->hGlobal = 0x%08X...\n", 0u);
  TraceLog("*: pFormatEtc->tymed = 0x%08X...\n", request.tymed);
  TraceLog("*: pFormatEtc->lindex = 0x%08X...\n", static_cast<DWORD>(request.lindex));
  TraceLog("*: pFormatEtc->dwAspect = 0x%08X...\n", request.aspect);
  TraceLog("*: pFormatEtc->ptd = 0x%08X...\n", request.ptd);
  DWORD code = ERROR_VOR_GENERIC;
  try {
    const bool offered = m_prepared && (request.format != CF_HDROP || m_offersHDrop);
    // A format that is not on offer is turned into 0 and so ends in the default branch, like an
    // unknown one.
    switch (offered ? request.format : 0) {
      case CF_VOR_FILEDESCRIPTOR:
        code = RenderDescriptors(block);
        break;
      case CF_VOR_FILECONTENTS:
        code = RenderContents(request.lindex, block);
        break;
      case CF_HDROP:
      case CF_VOR_PRIVATEHDROP:
        code = RenderDropList(block);
        break;
      default:
        ErrorLog("*: Unknown format is requested...\n");
        code = ERROR_VOR_GENERIC;
        break;
    }
  } catch (const std::bad_alloc&) {
    ErrorLog("*: Unable to allocate global memory, error  0x%08X...\n", ERROR_NOT_ENOUGH_MEMORY);
    code = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (code != 0) {
    // A renderer may fail with the block partly filled, so it is emptied here for all of them.
    block.clear();
    SetLastError(code);
  }
  return code;
}

DWORD CFilesDataSource::RenderDescriptors(std::vector<BYTE>& block) {
  TraceLog("*: Going to render CFSTR_FILEDESCRIPTOR format...\n");
  const std::size_t count = m_files.size();
  // Keeps the size of the whole block within 32 bits; the division avoids an overflow in the check
  // itself.
  if (count > (std::numeric_limits<DWORD>::max() - kFileGroupHeaderSize) / kFileDescriptorSize) {
    ErrorLog("*: Unable to allocate global memory, error  0x%08X...\n", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  block.assign(kFileGroupHeaderSize + count * kFileDescriptorSize, 0);
  PutDword(block, 0, static_cast<DWORD>(count));
  DWORD result = 0;
  // A failing file does not stop the loop, so each failure gets logged. The last code is returned
  // all the same, and Render then discards the descriptors already written.
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string& file = m_files[i];
    SConvertedPath converted;
    if (const DWORD code = ConvertPcPath(file, kRenderPathUnits, converted); code != 0) {
      ErrorLog("*: Unable to translate path, error 0x%08X...\n", code);
      result = code;
      continue;
    }
    WIN32_FIND_DATAW data{};
    DWORD code = 0;
    if (converted.OnPhone()) {
      const HSOURCE source = converted.source.GetHandle();
      // The search serves as a lookup of this one path: the first hit fills the data and the
      // handle is closed at once.
      const HANDLE search = fsFindFirstFileW(source, converted.path.c_str(), &data);
      if (search == INVALID_HANDLE_VALUE) {
        code = GetLastError() != 0 ? GetLastError() : ERROR_VOR_GENERIC;
      } else {
        (void)fsFindClose(source, search);
      }
    } else {
      code = PcFindData(converted.path, data);
    }
    if (code != 0) {
      ErrorLog(u"*: Unable to obtain find data for \"%s\" file, error 0x%08X...\n", file.c_str(), code);
      result = code;
      continue;
    }
    const std::size_t at = kFileGroupHeaderSize + i * kFileDescriptorSize;
    // The flags tell the target which fields hold values; the others, such as the file times, stay
    // 0.
    PutDword(block, at + kFileDescriptorFlagsOffset, FD_ATTRIBUTES | FD_FILESIZE);
    PutDword(block, at + kFileDescriptorAttributesOffset, data.dwFileAttributes);
    PutDword(block, at + kFileDescriptorSizeHighOffset, data.nFileSizeHigh);
    PutDword(block, at + kFileDescriptorSizeLowOffset, data.nFileSizeLow);
    // The name field holds 260 units; a longer path is cut so that it stays terminated.
    const std::size_t units = std::min(file.size(), kFileDescriptorNameUnits - 1);
    // From a path of 300 units, 259 are copied, and the last unit of the field keeps the 0 written
    // by assign.
    for (std::size_t unit = 0; unit < units; ++unit) {
      PutUnit(block, at + kFileDescriptorNameOffset + 2 * unit, file[unit]);
    }
  }
  return result;
}

DWORD CFilesDataSource::RenderContents(LONG index, std::vector<BYTE>& block) {
  TraceLog("*: Going to render CFSTR_FILECONTENTS format...\n");
  if (index < 0 || static_cast<std::size_t>(index) >= m_files.size()) {
    ErrorLog("*: Unable to render file contents, error 0x%08X...\n", ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  SConvertedPath converted;
  if (const DWORD code = ConvertPcPath(m_files[static_cast<std::size_t>(index)], kRenderPathUnits, converted);
      code != 0) {
    ErrorLog("*: Unable to translate path, error 0x%08X...\n", code);
    return code;
  }
  // The file is closed by the destructor on each of the returns below.
  CReadFile file(converted.source.GetHandle());
  if (const DWORD code = file.Open(converted.path); code != 0) {
    ErrorLog("*: Unable to open file, error 0x%08X...\n", code);
    return code;
  }
  DWORD low = 0;
  DWORD high = 0;
  if (const DWORD code = file.Size(low, high); code != 0) {
    ErrorLog("*: Unable to obtain size of file, error 0x%08X...\n", code);
    return code;
  }
  // A high half other than 0 means 4 GiB or more. Past this check the low half is the full size.
  if (high != 0) {
    // One memory block cannot hold it.
    ErrorLog("*: Unable to allocate global memory for file content, error 0x%08X...\n", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  try {
    block.assign(low, 0);
  } catch (const std::bad_alloc&) {
    ErrorLog("*: Unable to allocate global memory for file content, error 0x%08X...\n", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // An empty file passes through here with size 0 and yields an empty block and success.
  if (const DWORD code = file.Read(block.data(), low); code != 0) {
    ErrorLog("*: Unable to read file content, error 0x%08X...\n", code);
    return code;
  }
  return 0;
}

DWORD CFilesDataSource::RenderDropList(std::vector<BYTE>& block) {
  TraceLog("*: Going to render CF_HDROP format...\n");
  // Deleting must come before the refresh: m_temporaryFiles names the same paths the refresh
  // writes, so the other order would remove the new copies. If a deletion fails, no refresh is
  // done and the rendering ends with that code.
  DWORD code = DeleteTemporaryFiles();
  const std::vector<std::u16string>& paths = m_files;
  if (!m_phoneFiles.empty() && code == 0) {
    // The copies of the last rendering are gone; the target must still find what it is given.
    code = RefreshLocalCopies();
    // Set even when the refresh failed, so that copies it did write are deleted by the next
    // rendering or the destructor.
    m_temporaryFiles = m_phoneFiles;
  }
  if (code != 0) {
    return code;
  }
  if (paths.empty()) {
    return ERROR_VOR_GENERIC;
  }
  // Counts one terminator per path and one more that ends the list. Paths of 5 and 3 units give 1
  // + 6 + 4 = 11 units, that is 22 bytes behind the header.
  std::size_t units = 1;
  for (const std::u16string& path : paths) {
    units += path.size() + 1;
  }
  block.assign(kDropFilesHeaderSize + 2 * units, 0);
  // The first field of the header is the offset at which the names begin.
  PutDword(block, 0, static_cast<DWORD>(kDropFilesHeaderSize));
  PutDword(block, 16, 1);  // wide names
  TraceLog("*: Number of temporary files: %u\n", static_cast<unsigned>(paths.size()));
  std::size_t at = kDropFilesHeaderSize;
  for (const std::u16string& path : paths) {
    TraceLog(u"*: Copying file name \"%s\" into allocated buffer...\n", path.c_str());
    for (const char16_t unit : path) {
      PutUnit(block, at, unit);
      at += 2;
    }
    at += 2;  // the terminator, already 0
  }
  return 0;
}

// The local path returned is not used; the call is made for the copy it leaves on the PC. The loop
// goes on after a failure, and the last code makes RenderDropList fail.
DWORD CFilesDataSource::RefreshLocalCopies() {
  DWORD result = 0;
  for (const std::u16string& path : m_phoneFiles) {
    SConvertedPath converted;
    std::u16string local;
    DWORD code = ConvertPcPath(path, kAttachPathUnits, converted);
    if (code == 0 && converted.OnPhone()) {
      code = LocalPathOfDeviceFile(converted.source.GetHandle(), converted.path, local);
    }
    if (code != 0) {
      ErrorLog("*: Unable to refresh local copy of file, error 0x%08X...\n", code);
      result = code;
    }
  }
  return result;
}

// Tries every copy even after a failure and returns the last code. The list is emptied in any
// case, so a file that could not be deleted is not tried again unless a later drop list names it.
DWORD CFilesDataSource::DeleteTemporaryFiles() {
  DWORD result = 0;
  for (const std::u16string& path : m_temporaryFiles) {
    if (DeleteFileW(path.c_str())) {
      continue;
    }
    // A copy the drop target moved away is gone already, which is all this wants.
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      continue;
    }
    ErrorLog("*: Unable to delete file, error 0x%08X...\n", code);
    result = code;
  }
  m_temporaryFiles.clear();
  return result;
}
