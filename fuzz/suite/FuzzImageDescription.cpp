// Any text as a phone-image description. The parser refuses it with "NAME:LINE: why" (or
// "NAME: why" for a fault of the whole text) and leaves the caller's description alone, or
// accepts it. An accepted description is built into an image, which either appears whole and
// reads back as described, or is refused with a sentence and leaves no file behind.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/suite/FuzzScratch.h"
#include "platform/win/WinError.h"
#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/vormina/images/CImageFiles.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/DevicePath.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorIds.h"

namespace {

// lstat looks at the name itself, so a dangling symlink still counts as present; any failure of
// the call counts as absent.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// What the parser promises about anything it accepts, whatever the builder later makes of it.
void CheckParsed(const SImageDescription& description) {
  // The keys are gathered in a pass of their own, so that the next loop accepts a parent described
  // after its child. A failed insert means a duplicate key.
  std::set<std::string> keys;
  for (const SDescribedSource& source : description.sources) {
    FUZZ_CHECK(keys.insert(source.key).second);
  }
  for (const SDescribedSource& source : description.sources) {
    // A parent is optional, but when named it must be another source of the same description.
    FUZZ_CHECK(source.parent.empty() || (source.parent != source.key && keys.count(source.parent) == 1));
    std::set<DWORD> classes;
    for (const SDescribedClass& klass : source.classes) {
      FUZZ_CHECK(classes.insert(klass.classId).second);
      FUZZ_CHECK(source.capabilities.count(ClassCapability(klass.classId)) == 1);
      for (const auto& [stream, data] : klass.streams) {
        // This bound also keeps the "highest index + 1" sum in CheckBuilt in range: at most 0xFFFF
        // + 1 = 0x10000.
        FUZZ_CHECK(stream <= 0xFFFF);
      }
    }
  }
}

// Device paths as the image compares them: ASCII letters folded (the column is NOCASE).
std::string FoldedKey(const CDevicePath& path) {
  // Only A to Z change, so "\Foo" and "\foo" give one key while names that differ in the case of a
  // non-ASCII letter stay apart.
  std::string key = path.ToImageText();
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return key;
}

void CheckFiles(CPhoneImage& image, std::int64_t row, const SDescribedSource& source) {
  // The tree holds together: every entry stands in the root or in a folder, under its own name.
  {
    // The statements are declared after the guard and so are destroyed before it, while the lock
    // is still held. The enclosing block ends both before CImageFiles is used below.
    std::lock_guard guard(image.Lock());
    CSqliteStatement query;
    FUZZ_CHECK(image.Db().Prepare("SELECT path, parent, name FROM files WHERE source=?1", query) == 0);
    (void)query.BindInt(1, row);
    bool hasRow = false;
    while (query.Step(&hasRow) == 0 && hasRow) {
      CDevicePath path;
      FUZZ_CHECK(CDevicePath::Parse(ImageTextToWide(query.ColumnText(0)), &path) == 0 && !path.IsRoot());
      // The stored columns must agree with the path: "\a\b" needs the parent "\a" and the name
      // "b".
      FUZZ_CHECK(query.ColumnText(1) == path.Parent().ToImageText());
      FUZZ_CHECK(query.ColumnText(2) == WideToImageText(path.Name()));
    }
    CSqliteStatement orphans;
    // Counts the entries whose parent is neither the root nor a folder row of the same source.
    // Attribute bit 16 marks a folder, and the escaped '\\' reaches SQL as one backslash.
    FUZZ_CHECK(image.Db().Prepare("SELECT count(*) FROM files f WHERE f.source=?1 AND f.parent<>'\\' AND NOT EXISTS("
                                  "SELECT 1 FROM files p WHERE p.source=f.source AND p.path=f.parent AND "
                                  "(p.attributes & 16)<>0)",
                                  orphans) == 0);
    (void)orphans.BindInt(1, row);
    // count(*) yields a row even when nothing matches, so a missing row here is a failure and not
    // an empty result.
    FUZZ_CHECK(orphans.Step(&hasRow) == 0 && hasRow);
    FUZZ_CHECK(orphans.ColumnInt(0) == 0);
  }

  // The last line naming a path says what it is, unless a later entry lives below it.
  std::map<std::string, const SDescribedFile*> last;
  std::set<std::string> ancestors;
  for (const SDescribedFile& file : source.files) {
    CDevicePath path;
    FUZZ_CHECK(CDevicePath::Parse(ImageTextToWide(file.path), &path) == 0);
    // Assignment replaces an earlier entry with the same folded key, which leaves the last line in
    // force. The pointers refer into source.files, which must outlive the map.
    last[FoldedKey(path)] = &file;
    // For "\a\b\c" this adds "\a\b" and "\a" and stops at the root, which is not recorded.
    for (CDevicePath up = path.Parent(); !up.IsRoot(); up = up.Parent()) {
      ancestors.insert(FoldedKey(up));
    }
  }
  CImageFiles files(image, row);
  for (const auto& [key, file] : last) {
    // A path described as a file and later used as a folder, such as "\a" followed by "\a\b",
    // cannot be held to its own line, so its kind and data are not compared.
    if (ancestors.count(key) != 0) {
      continue;
    }
    CDevicePath path;
    (void)CDevicePath::Parse(ImageTextToWide(file->path), &path);
    SFileEntry entry;
    bool found = false;
    FUZZ_CHECK(files.Stat(path, &entry, &found) == 0 && found);
    FUZZ_CHECK(entry.IsFolder() == file->folder);
    if (!file->folder) {
      std::vector<BYTE> data;
      FUZZ_CHECK(files.Read(path, data) == 0);
      FUZZ_CHECK(data == file->data);
    }
  }
}

// Reopens the finished image from disk and compares it with the description, source by source. The
// image is closed on return, before the caller removes the files.
void CheckBuilt(const SImageDescription& description, const std::string& path) {
  std::unique_ptr<CPhoneImage> image;
  std::string message;
  FUZZ_CHECK(CPhoneImage::Open(path, &image, &message) == 0);
  std::vector<SImageSourceInfo> sources;
  FUZZ_CHECK(image->LoadSources(sources) == 0);
  // Must come before the loop below, which pairs both lists by index and so also requires the
  // image to return the sources in the order described.
  FUZZ_CHECK(sources.size() == description.sources.size());

  // Row ids are collected for all sources first, because a parent may stand later in the list than
  // its child.
  std::map<std::string, std::int64_t> rows;
  for (const SImageSourceInfo& info : sources) {
    rows[info.key] = info.rowId;
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SDescribedSource& described = description.sources[i];
    const SImageSourceInfo& info = sources[i];
    FUZZ_CHECK(info.key == described.key);
    // A source without a parent has the parent row 0; otherwise it is the row id the image gave to
    // the parent's key.
    FUZZ_CHECK(info.parentRowId == (described.parent.empty() ? 0 : rows.at(described.parent)));
    FUZZ_CHECK(info.label == ImageTextToWide(described.label));
    FUZZ_CHECK(info.uniqueId.type == described.uidType && info.uniqueId.value == described.uidValue);
    FUZZ_CHECK(info.uniqueId.data == described.uidData);
    FUZZ_CHECK(info.state == described.state && info.platform == described.platform &&
               info.status == described.status);
    FUZZ_CHECK(info.capabilities == described.capabilities);
    FUZZ_CHECK(info.classes.size() == described.classes.size());

    for (const auto& [param, value] : described.params) {
      std::vector<BYTE> stored;
      bool found = false;
      // Parameters described on the source and not on one of its classes are looked up under
      // kSourceWideClass.
      FUZZ_CHECK(image->GetParam(info.rowId, kSourceWideClass, param, stored, &found) == 0 && found);
      FUZZ_CHECK(stored == value);
    }
    for (std::size_t c = 0; c < described.classes.size(); ++c) {
      const SDescribedClass& klass = described.classes[c];
      FUZZ_CHECK(info.classes[c] == klass.classId);
      for (const auto& [param, value] : klass.params) {
        std::vector<BYTE> stored;
        bool found = false;
        FUZZ_CHECK(image->GetParam(info.rowId, klass.classId, param, stored, &found) == 0 && found);
        FUZZ_CHECK(stored == value);
      }
      DWORD count = 0;
      FUZZ_CHECK(image->StreamCount(info.rowId, klass.classId, &count) == 0);
      // The count is the highest stream index plus one, not the number of streams described:
      // streams 0 and 5 give 6, and no streams give 0.
      FUZZ_CHECK(count == (klass.streams.empty() ? 0 : klass.streams.rbegin()->first + 1));
      for (const auto& [stream, data] : klass.streams) {
        std::vector<BYTE> stored;
        bool found = false;
        FUZZ_CHECK(image->ReadStream(info.rowId, klass.classId, stream, stored, &found) == 0 && found);
        FUZZ_CHECK(stored == data);
      }
    }
    // A request answered twice keeps the later answer.
    std::map<std::string, std::string> ussd;
    for (const auto& [request, answer] : described.ussd) {
      ussd[request] = answer;
    }
    for (const auto& [request, answer] : ussd) {
      // The guard lasts for one pass of the loop, so it is released before CheckFiles takes the
      // same lock.
      std::lock_guard guard(image->Lock());
      CSqliteStatement query;
      FUZZ_CHECK(image->Db().Prepare("SELECT answer FROM ussd WHERE source=?1 AND request=?2", query) == 0);
      (void)query.BindInt(1, info.rowId);
      (void)query.BindText(2, request);
      bool hasRow = false;
      FUZZ_CHECK(query.Step(&hasRow) == 0 && hasRow);
      FUZZ_CHECK(query.ColumnText(0) == answer);
    }
    CheckFiles(*image, info.rowId, described);
  }
  std::map<std::string, std::string> settings;
  // As with the requests above, a name set twice is expected to hold its later value.
  for (const auto& [name, value] : description.settings) {
    settings[name] = value;
  }
  for (const auto& [name, value] : settings) {
    std::string stored;
    bool found = false;
    FUZZ_CHECK(image->GetSetting(name, &stored, &found) == 0 && found);
    FUZZ_CHECK(stored == value);
  }
}

}  // namespace

// Runs once before the first input. The final 0 passed to setenv leaves a XDG_STATE_HOME that is
// already set as it is.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep the library's log lines out of the user's own log when run by hand.
  ::setenv("XDG_STATE_HOME", fuzz_suite::ScratchFolder().c_str(), 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SImageDescription description;
  // A marker entry: after a refusal it must still be the only setting, which shows that the parser
  // did not touch the caller's description.
  description.settings.emplace_back("untouched", "on failure");
  std::string error;
  const DWORD code = ParseImageDescription(text, "fuzz", &description, &error);
  if (code != 0) {
    FUZZ_CHECK(code == ERROR_INVALID_DATA);
    // The prefix "fuzz:" takes five characters, so more than six means that at least two follow
    // the colon: a space and some text.
    FUZZ_CHECK(error.rfind("fuzz:", 0) == 0 && error.size() > 6);
    FUZZ_CHECK(description.settings.size() == 1 && description.sources.empty());
    return 0;
  }
  CheckParsed(description);

  const std::string path = fuzz_suite::ScratchFolder() + "/described.vorphone";
  // The path is the same for each input, so a file left from an earlier one would make the check
  // after a refusal see an image that this build did not make.
  std::remove(path.c_str());
  std::string why;
  const DWORD built = BuildImage(description, path, false, &why);
  // Holds whether the build succeeded or not: neither the working file nor its SQLite side files
  // may remain.
  FUZZ_CHECK(!Exists(path + ".partial") && !Exists(path + ".partial-wal") && !Exists(path + ".partial-shm"));
  if (built != 0) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(!Exists(path));
    return 0;
  }
  // No write-ahead log may stand beside a finished image, so its content does not depend on a
  // second file.
  FUZZ_CHECK(Exists(path) && !Exists(path + "-wal"));
  CheckBuilt(description, path);
  // The empty suffix removes the image itself. The side files may not exist, and the result of
  // remove is ignored.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::remove((path + suffix).c_str());
  }
  return 0;
}
