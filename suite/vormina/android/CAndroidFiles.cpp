/*
 * Serves a phone's shared storage as a device file system by turning each device path into one
 * under /sdcard and handing the work to adb. Lookups go through folder listings: Stat lists the
 * parent and searches it, and the checks before a change build on Stat. File contents travel
 * through a temporary local file, while making, deleting and renaming run as shell commands
 * through Change. Listings are kept in the shared CAndroidSource, so whatever alters the storage
 * has to forget them afterwards, or the next check would answer from the old state.
 */
#include "suite/vormina/android/CAndroidFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/support/UnicodeText.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/android/DeviceShell.h"

namespace {

constexpr const char* kStorage = "/sdcard";

std::string Utf8(const std::u16string& text) {
  std::string out;
  vor::text::AppendUtf16AsUtf8(out, text.data(), text.size());
  return out;
}

// The name in UTF-16, false when it is not valid UTF-8 (it could not be named back).
bool Wide(const std::string& name, std::u16string* wide) {
  wide->clear();
  vor::text::AppendUtf8AsUtf16(*wide, name.data(), name.size());
  // Converting back and comparing catches whatever the decoder altered: a name passes only if its
  // UTF-16 form yields the very same bytes again.
  return Utf8(*wide) == name;
}

// Folds A to Z only: 'Q' becomes 'q', while a letter outside ASCII stays as it is, so names that
// differ in the case of such a letter count as different.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool LessIgnoringCase(const SFileEntry& a, const SFileEntry& b) {
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char16_t x, char16_t y) { return Folded(x) < Folded(y); });
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
  // The sizes are compared first because this form of std::equal reads as many units from b as a
  // has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

SFileEntry RootFolder() { return SFileEntry{CAndroidFiles::kRootName, FILE_ATTRIBUTE_DIRECTORY, 0, 0}; }

// A file of this process's own for one transfer, removed with the object.
class CTransferFile {
public:
  CTransferFile() {
    std::string path = (std::filesystem::temp_directory_path() / "vorshell-adb-XXXXXX").string();
    // mkstemp fills in the X's and creates the file, so the name is taken at once. The descriptor
    // is not needed, since the transfer and the streams open the file by its path.
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) {
      ::close(fd);
      // Set only on success: an empty Path() is how callers learn that no file could be made, and
      // the destructor then has nothing to unlink.
      m_path = path;
    }
  }
  ~CTransferFile() {
    if (!m_path.empty()) {
      ::unlink(m_path.c_str());
    }
  }
  // A copy would unlink the file while the other object still uses it.
  CTransferFile(const CTransferFile&) = delete;
  CTransferFile& operator=(const CTransferFile&) = delete;
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

}  // namespace

bool CAndroidFiles::PhonePath(const CDevicePath& path, std::string* phonePath) {
  const std::vector<std::u16string>& components = path.Components();
  if (components.empty() || components[0] != kRootName) {
    return false;
  }
  std::string text = kStorage;
  // The components {kRootName, "DCIM", "a.jpg"} give /sdcard/DCIM/a.jpg. kRootName alone gives
  // /sdcard, so callers that must not act on the storage root check the number of components
  // themselves.
  for (std::size_t i = 1; i < components.size(); ++i) {
    text += '/';
    text += Utf8(components[i]);
  }
  *phonePath = text;
  return true;
}

DWORD CAndroidFiles::ListPhoneFolder(const std::string& phoneFolder, std::vector<SFileEntry>& entries) {
  entries.clear();
  if (m_source->CachedListing(phoneFolder, entries)) {
    return 0;
  }
  CAdbDevice device = m_source->Device();
  std::vector<SAdbDirEntry> listed;
  if (const DWORD code = device.List(phoneFolder, listed)) {
    return code;
  }
  std::size_t unnamed = 0;
  for (const SAdbDirEntry& item : listed) {
    SFileEntry entry;
    // One such name does not fail the folder: it is counted for the log line below and the rest is
    // still listed.
    if (!Wide(item.name, &entry.name) || !CDevicePath::IsValidName(entry.name)) {
      ++unnamed;
      continue;
    }
    const bool folder = S_ISDIR(item.mode);
    entry.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (item.name.front() == '.') {
      entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    entry.size = folder ? 0 : item.size;
    entry.modified = item.modified;
    entries.push_back(std::move(entry));
  }
  if (unnamed != 0) {
    basLogEvent(6, "%zu names in %s on Android phone %s cannot stand in a device path and are not shown", unnamed,
                phoneFolder.c_str(), m_source->Serial().c_str());
  }
  // A failed List has returned by now, so an error is not kept as if it were an empty folder.
  m_source->KeepListing(phoneFolder, entries);
  return 0;
}

DWORD CAndroidFiles::Change(const std::string& command) {
  CAdbDevice device = m_source->Device();
  std::string out;
  const DWORD code = device.Run(command, out);
  // Also after a failure: the command may have done part of its work.
  m_source->ForgetListings();
  return code;
}

// A missing entry is a success with *found false; a nonzero code means the parent could not be
// listed. Looking up DCIM\a.jpg below kRootName lists /sdcard/DCIM and searches it for a.jpg.
DWORD CAndroidFiles::Stat(const CDevicePath& path, SFileEntry* entry, bool* found) {
  *found = false;
  if (path.IsRoot()) {
    *entry = SFileEntry{u"", FILE_ATTRIBUTE_DIRECTORY, 0, 0};
    *found = true;
    return 0;
  }
  if (path.Components().size() == 1) {
    if (path.Components()[0] == kRootName) {
      *entry = RootFolder();
      *found = true;
    }
    return 0;
  }
  std::string parent;
  if (!PhonePath(path.Parent(), &parent)) {
    return 0;
  }
  std::vector<SFileEntry> entries;
  const DWORD code = ListPhoneFolder(parent, entries);
  if (code != 0) {
    return code;
  }
  // Shared storage does not tell case apart; an exact match wins.
  const std::u16string name = path.Name();
  const SFileEntry* match = nullptr;
  for (const SFileEntry& candidate : entries) {
    if (candidate.name == name) {
      match = &candidate;
      break;
    }
    // The first match by folded case is only a candidate and the loop goes on, since an exact one
    // may follow: with "Photo" listed before "photo", asking for "photo" gives the second.
    if (match == nullptr && EqualIgnoringCase(candidate.name, name)) {
      match = &candidate;
    }
  }
  if (match != nullptr) {
    *entry = *match;
    *found = true;
  }
  return 0;
}

// Answers ERROR_PATH_NOT_FOUND for a missing entry and for a file alike, but passes a listing
// failure on unchanged, so trouble with adb is not mistaken for a wrong path.
DWORD CAndroidFiles::RequireFolder(const CDevicePath& folder) {
  SFileEntry entry;
  bool found = false;
  if (const DWORD code = Stat(folder, &entry, &found)) {
    return code;
  }
  return found && entry.IsFolder() ? 0 : ERROR_PATH_NOT_FOUND;
}

DWORD CAndroidFiles::List(const CDevicePath& folder, const std::u16string& pattern, std::vector<SFileEntry>& entries) {
  entries.clear();
  std::vector<SFileEntry> all;
  if (folder.IsRoot()) {
    all.push_back(RootFolder());
  } else {
    std::string phoneFolder;
    if (!PhonePath(folder, &phoneFolder)) {
      return ERROR_PATH_NOT_FOUND;
    }
    if (const DWORD code = ListPhoneFolder(phoneFolder, all)) {
      return code;
    }
    // The sync protocol lists a missing folder as an empty one.
    if (all.empty() && folder.Components().size() > 1) {
      // The parent's listing tells the two apart: an empty folder has an entry there, a missing
      // one has none.
      if (const DWORD code = RequireFolder(folder)) {
        return code;
      }
    }
  }
  // The pattern is applied after the whole folder was fetched, so the listing that is kept serves
  // later calls with other patterns too.
  for (SFileEntry& entry : all) {
    if (MatchesPattern(entry.name, pattern)) {
      entries.push_back(std::move(entry));
    }
  }
  std::sort(entries.begin(), entries.end(), LessIgnoringCase);
  return 0;
}

DWORD CAndroidFiles::Read(const CDevicePath& path, std::vector<BYTE>& data) {
  std::string phonePath;
  if (!PhonePath(path, &phonePath) || path.Components().size() < 2) {
    return ERROR_ACCESS_DENIED;  // the roots are folders
  }
  CTransferFile local;
  if (local.Path().empty()) {
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  CAdbDevice device = m_source->Device();
  // The parent is looked up only after this failure, which spares a successful read the extra
  // listing.
  if (const DWORD code = device.Pull(phonePath, local.Path())) {
    if (code == ERROR_FILE_NOT_FOUND) {
      // A missing folder on the way is the path's fault, as Windows reports it.
      return RequireFolder(path.Parent()) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    return code;
  }
  std::ifstream file(local.Path(), std::ios::binary);
  if (!file) {
    return ERROR_READ_FAULT;
  }
  data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return file.bad() ? ERROR_READ_FAULT : 0;
}

DWORD CAndroidFiles::PlaceToMake(const CDevicePath& path, DWORD refusal, std::string* phonePath, SFileEntry* existing,
                                 bool* found) {
  if (!PhonePath(path, phonePath) || path.Components().size() < 2) {
    return refusal;
  }
  // The folder comes first because Stat reports a missing entry the same way whether its folder
  // exists or not.
  if (const DWORD code = RequireFolder(path.Parent())) {
    return code;
  }
  return Stat(path, existing, found);
}

DWORD CAndroidFiles::Write(const CDevicePath& path, const std::vector<BYTE>& data) {
  std::string phonePath;
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = PlaceToMake(path, ERROR_ACCESS_DENIED, &phonePath, &existing, &found)) {
    return code;
  }
  if (found && existing.IsFolder()) {
    return ERROR_ACCESS_DENIED;
  }
  CTransferFile local;
  if (local.Path().empty()) {
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  {
    // The enclosing block closes the stream, and so flushes it, before Push opens the file by
    // name.
    std::ofstream file(local.Path(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!file) {
      return ERROR_WRITE_FAULT;
    }
  }
  CAdbDevice device = m_source->Device();
  const DWORD code = device.Push(local.Path(), phonePath, data.size());
  // Done whatever Push returned, since a broken transfer may still have changed the folder.
  m_source->ForgetListings();
  return code;
}

DWORD CAndroidFiles::CreateFolder(const CDevicePath& path) {
  std::string phonePath;
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = PlaceToMake(path, ERROR_ALREADY_EXISTS, &phonePath, &existing, &found)) {
    return code;
  }
  if (found) {
    return ERROR_ALREADY_EXISTS;
  }
  // Without -p, mkdir makes just the last component and fails if something has appeared there
  // since the check.
  return Change(DeviceCommand({"mkdir", "--", phonePath}));
}

DWORD CAndroidFiles::DeleteFile(const CDevicePath& path) {
  std::string phonePath;
  if (!PhonePath(path, &phonePath) || path.Components().size() < 2) {
    return ERROR_ACCESS_DENIED;
  }
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = Stat(path, &existing, &found)) {
    return code;
  }
  if (!found) {
    return RequireFolder(path.Parent()) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  if (existing.IsFolder()) {
    return ERROR_ACCESS_DENIED;
  }
  // With -f a missing file is no error to rm, so only the Stat above can report one.
  return Change(DeviceCommand({"rm", "-f", "--", phonePath}));
}

DWORD CAndroidFiles::Move(const CDevicePath& from, IDeviceFiles& target, const CDevicePath& to) {
  auto* other = dynamic_cast<CAndroidFiles*>(&target);
  // Two objects for the same phone pass, as the serial decides and not the object's address.
  if (other == nullptr || other->Serial() != Serial()) {
    return ERROR_NOT_SAME_DEVICE;
  }
  std::string fromPath;
  std::string toPath;
  if (!PhonePath(from, &fromPath) || from.Components().size() < 2 || !PhonePath(to, &toPath) ||
      to.Components().size() < 2) {
    return ERROR_ACCESS_DENIED;
  }
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = Stat(from, &existing, &found)) {
    return code;
  }
  if (!found) {
    return RequireFolder(from.Parent()) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  if (const DWORD code = RequireFolder(to.Parent())) {
    return code;
  }
  // Stat ignores case, so when a.txt is renamed to A.txt it finds the source itself here; the
  // comparison below lets that case through to mv.
  if (const DWORD code = Stat(to, &existing, &found)) {
    return code;
  }
  // mv would move into an existing folder or replace a file; Windows refuses both. A change
  // of case alone is a rename of the same entry.
  if (found && !EqualIgnoringCase(from.ToWide(), to.ToWide())) {
    return ERROR_ALREADY_EXISTS;
  }
  return Change(DeviceCommand({"mv", "--", fromPath, toPath}));
}
