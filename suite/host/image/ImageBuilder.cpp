/*
 * Turns an image description into a SQLite phone image, built under a temporary name and moved to
 * its destination when complete. One transaction writes the settings, then a row for each source,
 * then what hangs off those rows: parents, capabilities, parameters, classes with their streams,
 * USSD answers and the file tree. Result codes are passed up, 0 meaning success, and the first
 * nonzero one returned by a write ends the work before the commit. The temporary file is then
 * deleted, so the destination is touched only by a finished image.
 */
#include "suite/host/image/ImageBuilder.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/DevicePath.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/ItemTexts.h"
#include "suite/vormina/VorErrors.h"

namespace {

// Runs one parameterised statement, the parent UPDATE included. Numbers bind by position from ?1,
// while texts and blobs carry their own index, which must lie after the numbers. The sources row,
// for example, passes seven numbers for ?1 to ?7, texts for 8 and 9 and a blob for 10.
DWORD Insert(const CSqliteDb& db, const char* sql, const std::vector<std::int64_t>& numbers,
             const std::vector<std::pair<int, std::string>>& texts = {},
             const std::vector<std::pair<int, const std::vector<BYTE>*>>& blobs = {}) {
  CSqliteStatement statement;
  if (const DWORD code = db.Prepare(sql, statement)) {
    return code;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    (void)statement.BindInt(static_cast<int>(i + 1), numbers[i]);
  }
  for (const auto& [index, text] : texts) {
    (void)statement.BindText(index, text);
  }
  for (const auto& [index, blob] : blobs) {
    // A null pointer stores SQL NULL; this is how a folder's row gets no data, while a file passes
    // its vector even when that is empty.
    if (blob == nullptr) {
      (void)statement.BindNull(index);
    } else if (const DWORD code = statement.BindBlob(index, blob->data(), blob->size())) {
      return code;
    }
  }
  return statement.Run();
}

// The key under which the image's files table finds a path: its column folds ASCII letters.
std::string FoldedPath(const CDevicePath& path) {
  std::string text = path.ToImageText();
  for (char& c : text) {
    // Bytes outside A to Z stay as they are, so "\Photos\A.JPG" becomes "\photos\a.jpg" but
    // accented letters keep their case.
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// Sets *error only for problems in the file list. For other failures it stays empty, and the
// caller builds the sentence from the code and the database's last message.
DWORD WriteContent(CPhoneImage& image, const SImageDescription& description, std::string* error) {
  const CSqliteDb& db = image.Db();
  CSqliteTransaction transaction(db);
  if (const DWORD code = transaction.Begin()) {
    return code;
  }
  for (const auto& [name, value] : description.settings) {
    if (const DWORD code = Insert(db, "INSERT OR REPLACE INTO settings(name, value) VALUES(?1, ?2)", {}, {{1, name}, {2, value}})) {
      return code;
    }
  }
  std::map<std::string, std::int64_t> rows;
  std::int64_t position = 0;
  for (const SDescribedSource& source : description.sources) {
    // Ids are handed out here as 1, 2, 3 in description order, and the same number serves as the
    // source's position.
    const std::int64_t row = ++position;
    rows[source.key] = row;
    if (const DWORD code = Insert(db,
                                  "INSERT INTO sources(id, position, uid_type, uid_value, state, platform, status, key, "
                                  "label, uid_data) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                                  {row, row, source.uidType, source.uidValue, source.state, source.platform,
                                   source.status},
                                  {{8, source.key}, {9, source.label}}, {{10, &source.uidData}})) {
      return code;
    }
  }
  // A second pass, because a source may name a parent that is described after it; by now every
  // source has its row id.
  for (const SDescribedSource& source : description.sources) {
    const std::int64_t row = rows[source.key];
    if (!source.parent.empty()) {
      if (const DWORD code = Insert(db, "UPDATE sources SET parent=?2 WHERE id=?1", {row, rows[source.parent]})) {
        return code;
      }
    }
    for (const auto& [capability, value] : source.capabilities) {
      if (const DWORD code =
              Insert(db, "INSERT INTO capabilities(source, capability, value) VALUES(?1, ?2, ?3)", {row, capability, value})) {
        return code;
      }
    }
    for (const auto& [param, value] : source.params) {
      if (const DWORD code = Insert(db, "INSERT INTO params(source, class, param, value) VALUES(?1, ?2, ?3, ?4)",
                                    {row, kSourceWideClass, param}, {}, {{4, &value}})) {
        return code;
      }
    }
    std::int64_t classPosition = 0;
    for (const SDescribedClass& klass : source.classes) {
      if (const DWORD code = Insert(db, "INSERT INTO classes(source, class, position) VALUES(?1, ?2, ?3)",
                                    {row, klass.classId, ++classPosition})) {
        return code;
      }
      for (const auto& [param, value] : klass.params) {
        if (const DWORD code = Insert(db, "INSERT INTO params(source, class, param, value) VALUES(?1, ?2, ?3, ?4)",
                                      {row, klass.classId, param}, {}, {{4, &value}})) {
          return code;
        }
      }
      for (const auto& [stream, data] : klass.streams) {
        if (const DWORD code = Insert(db, "INSERT INTO streams(source, class, stream, data) VALUES(?1, ?2, ?3, ?4)",
                                      {row, klass.classId, stream}, {}, {{4, &data}})) {
          return code;
        }
      }
    }
    for (const auto& [request, answer] : source.ussd) {
      if (const DWORD code = Insert(db, "INSERT OR REPLACE INTO ussd(source, request, answer) VALUES(?1, ?2, ?3)", {row},
                                    {{2, request}, {3, answer}})) {
        return code;
      }
    }
    // Folders a file lives in are made as needed, so a description may list files only. A
    // path is either a file or a folder: a file with entries below it, or a folder replaced
    // by a file, would leave a tree the file system cannot show (and lose what was written).
    // Paths are compared as the image compares them, without regard to ASCII case.
    std::map<std::string, bool> made;  // folded path -> is a folder
    // Divided down from milliseconds to seconds and taken once, so all entries of a source share
    // one modification time.
    const std::int64_t now = WallClockMs() / 1000;
    auto makeEntry = [&](const CDevicePath& path, bool folder, const std::vector<BYTE>* data) -> DWORD {
      return Insert(db,
                    "INSERT OR REPLACE INTO files(source, attributes, modified, path, parent, name, data) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                    {row, folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE, now},
                    {{4, path.ToImageText()}, {5, path.Parent().ToImageText()}, {6, WideToImageText(path.Name())}},
                    {{7, data}});
    };
    for (const SDescribedFile& file : source.files) {
      CDevicePath path;
      // The root is refused along with unparsable paths: it is the point where the walk over
      // parents stops, and no row is written for it.
      if (CDevicePath::Parse(ImageTextToWide(file.path), &path) != 0 || path.IsRoot()) {
        *error = "\"" + file.path + "\" is not a device path (a device path starts with \\ and has no empty, \".\" or \"..\" part)";
        return ERROR_BAD_PATHNAME;
      }
      // Listing a path twice as the same kind is accepted. After "\a\b.txt" has made "\a", an
      // explicit folder "\A" passes, but a file "\A" is refused.
      const auto kind = made.find(FoldedPath(path));
      if (kind != made.end() && kind->second != file.folder) {
        *error = "\"" + file.path + "\" is described as a file and as a folder";
        return ERROR_INVALID_DATA;
      }
      std::vector<CDevicePath> missing;
      // Climbs from the nearest parent towards the root. For "\a\b\c.txt" with only "\a" made, it
      // collects "\a\b", finds "\a" and stops.
      for (CDevicePath parent = path.Parent(); !parent.IsRoot(); parent = parent.Parent()) {
        const auto above = made.find(FoldedPath(parent));
        if (above == made.end()) {
          missing.push_back(parent);
          continue;
        }
        if (!above->second) {
          *error = "\"" + file.path + "\" lies below \"" + parent.ToImageText() + "\", which is a file";
          return ERROR_INVALID_DATA;
        }
        // Nothing higher needs a look: an entry is recorded only after all its ancestors, so a
        // known folder has known folders above it.
        break;
      }
      // The list runs from deepest to outermost, so going backwards writes each folder after its
      // parent.
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (const DWORD code = makeEntry(*it, true, nullptr)) {
          return code;
        }
        made.emplace(FoldedPath(*it), true);
      }
      if (const DWORD code = makeEntry(path, file.folder, file.folder ? nullptr : &file.data)) {
        return code;
      }
      made.emplace(FoldedPath(path), file.folder);
    }
  }
  return transaction.Commit();
}

}  // namespace

DWORD BuildImage(const SImageDescription& description, const std::string& path, bool replace, std::string* error) {
  if (!replace && ::access(path.c_str(), F_OK) == 0) {
    *error = "\"" + path + "\" exists already";
    return ERROR_FILE_EXISTS;
  }
  const std::string partial = path + ".partial";
  // Clears what an interrupted build may have left, so that the new database does not meet an old
  // file or log. Usually there is nothing to delete, hence the ignored results.
  std::remove(partial.c_str());
  std::remove((partial + "-wal").c_str());
  std::remove((partial + "-shm").c_str());
  DWORD code = 0;
  {
    // Owned by this inner block, so the image object is destroyed before the file is renamed.
    std::unique_ptr<CPhoneImage> image;
    code = CPhoneImage::Create(partial, &image);
    if (code != 0) {
      *error = "\"" + partial + "\" cannot be created: " + ErrorText(code);
    } else {
      std::string why;
      code = WriteContent(*image, description, &why);
      // The message is composed here because the database's last message can be read only while
      // the image object exists.
      if (code != 0) {
        *error = why.empty() ? "the image cannot be written: " + ErrorText(code) + " (" + image->Db().LastMessage() + ")"
                             : why;
      } else {
        // Fold the log into the file so the image is one file when it is renamed.
        (void)image->Db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
      }
    }
  }
  // The partial file is in the destination's own directory, so the rename stays within one
  // directory and replaces an existing file in a single step. Whatever the cause of a failure, it
  // is reported as access denied.
  if (code == 0 && std::rename(partial.c_str(), path.c_str()) != 0) {
    *error = "\"" + path + "\" cannot be written";
    code = ERROR_ACCESS_DENIED;
  }
  // After a successful rename the partial name is already gone; after a failure this removes the
  // unfinished image.
  std::remove(partial.c_str());
  std::remove((partial + "-wal").c_str());
  std::remove((partial + "-shm").c_str());
  // Log files beside the destination belong to the image just replaced, and SQLite would look at
  // them when opening the new one. On failure they stay, since the old image is still in place and
  // may need them.
  if (code == 0) {
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
  }
  return code;
}
