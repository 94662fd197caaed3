/*
 * Keeps folders and files as rows of a files table inside an image, and lists, reads, writes,
 * deletes and moves them there. A row is identified by source and path and also stores its
 * parent's path; a folder is a row with the directory attribute and no data, while the root is
 * answered without a query. Entry points take the image's lock and then call the Locked helpers,
 * which rely on it being held. The image's generation is bumped once a change has gone through.
 */
#include "suite/vormina/images/CImageFiles.h"

#include <algorithm>
#include <mutex>

#include "suite/vormina/ImageText.h"

namespace {

// The '!' matches the ESCAPE clause in SubtreeLocked and must itself be escaped. "50%_a" becomes
// "50!%!_a", so a name holding wildcards matches only itself.
std::string EscapeLike(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '!') {
      escaped.push_back('!');
    }
    escaped.push_back(c);
  }
  return escaped;
}

// Names compare as the files table does (COLLATE NOCASE: ASCII letters fold).
bool SameNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  // Non-ASCII letters must match byte for byte.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return fold(x) == fold(y);
         });
}

// The division drops the milliseconds, so two writes within the same second store the same time.
std::int64_t NowSeconds() {
  return WallClockMs() / 1000;
}

// Reads name, attributes, length(data) and modified from four columns starting at first.
SFileEntry EntryAt(const CSqliteStatement& row, int first) {
  // The order of the four columns is fixed by this line; each SELECT that feeds it must list them
  // the same way. The offset lets ListAll put the path in front.
  return SFileEntry{ImageTextToWide(row.ColumnText(first)), static_cast<DWORD>(row.ColumnInt(first + 1)),
                    static_cast<std::uint64_t>(row.ColumnInt(first + 2)), row.ColumnInt(first + 3)};
}

}  // namespace

// A missing row is not an error: the result is 0 with *found false, and *entry stays as it was. A
// code other than 0 means that the query itself failed.
DWORD CImageFiles::StatLocked(const CDevicePath& path, SFileEntry* entry, bool* found) {
  if (path.IsRoot()) {
    *entry = SFileEntry{u"", FILE_ATTRIBUTE_DIRECTORY, 0, 0};
    *found = true;
    return 0;
  }
  CSqliteStatement query;
  if (const DWORD code = m_image.Db().Prepare(
          "SELECT name, attributes, length(data), modified FROM files WHERE source=?1 AND path=?2", query)) {
    return code;
  }
  (void)query.BindInt(1, m_source);
  (void)query.BindText(2, path.ToImageText());
  bool hasRow = false;
  if (const DWORD code = query.Step(&hasRow)) {
    return code;
  }
  *found = hasRow;
  if (hasRow) {
    *entry = EntryAt(query, 0);
  }
  return 0;
}

DWORD CImageFiles::Stat(const CDevicePath& path, SFileEntry* entry, bool* found) {
  std::lock_guard guard(m_image.Lock());
  return StatLocked(path, entry, found);
}

// A parent that is a file counts as a missing path. For an item directly below the root this
// succeeds without a query.
DWORD CImageFiles::CheckParentLocked(const CDevicePath& path) {
  SFileEntry parent;
  bool found = false;
  if (const DWORD code = StatLocked(path.Parent(), &parent, &found)) {
    return code;
  }
  if (!found || !parent.IsFolder()) {
    return ERROR_PATH_NOT_FOUND;
  }
  return 0;
}

// Chooses between the two codes for a missing item: if "a" exists but "a\b.txt" does not, the file
// is not found; if "a" is missing too, the path is not found. A failed parent query also gives the
// path code.
DWORD CImageFiles::MissingLocked(const CDevicePath& path) {
  return CheckParentLocked(path) != 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
}

DWORD CImageFiles::List(const CDevicePath& folder, const std::u16string& pattern, std::vector<SFileEntry>& entries) {
  std::lock_guard guard(m_image.Lock());
  entries.clear();
  SFileEntry self;
  bool found = false;
  if (const DWORD code = StatLocked(folder, &self, &found)) {
    return code;
  }
  // A file given as the folder gets the same code as a folder that does not exist.
  if (!found || !self.IsFolder()) {
    return ERROR_PATH_NOT_FOUND;
  }
  CSqliteStatement query;
  if (const DWORD code = m_image.Db().Prepare(
          "SELECT name, attributes, length(data), modified FROM files WHERE source=?1 AND parent=?2 "
          "ORDER BY name COLLATE NOCASE",
          query)) {
    return code;
  }
  (void)query.BindInt(1, m_source);
  (void)query.BindText(2, folder.ToImageText());
  return query.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
    SFileEntry entry = EntryAt(row, 0);
    // The pattern is applied to the names here, not in the SQL, so the query returns the whole
    // folder and leaves the choice to MatchesPattern.
    if (MatchesPattern(entry.name, pattern)) {
      entries.push_back(std::move(entry));
    }
    return 0;
  });
}

DWORD CImageFiles::Read(const CDevicePath& path, std::vector<BYTE>& data) {
  std::lock_guard guard(m_image.Lock());
  CSqliteStatement query;
  if (const DWORD code =
          m_image.Db().Prepare("SELECT attributes, data FROM files WHERE source=?1 AND path=?2", query)) {
    return code;
  }
  (void)query.BindInt(1, m_source);
  (void)query.BindText(2, path.ToImageText());
  bool hasRow = false;
  if (const DWORD code = query.Step(&hasRow)) {
    return code;
  }
  if (!hasRow) {
    return MissingLocked(path);
  }
  // Checked before the data is fetched, because a folder's data column is NULL. Until the copy
  // below, the caller's vector is left alone.
  if ((query.ColumnInt(0) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  data = query.ColumnBlobCopy(1);
  return 0;
}

DWORD CImageFiles::Write(const CDevicePath& path, const std::vector<BYTE>& data) {
  return Create(path, &data);
}

DWORD CImageFiles::CreateFolder(const CDevicePath& path) {
  return Create(path, nullptr);
}

// The pointer decides the kind: null makes a folder, while a pointer to an empty vector makes a
// file of zero bytes.
DWORD CImageFiles::Create(const CDevicePath& path, const std::vector<BYTE>* data) {
  const bool folder = data == nullptr;
  std::lock_guard guard(m_image.Lock());
  // The root already exists as a folder, so creating it again and writing a file over it give
  // different codes.
  if (path.IsRoot()) {
    return folder ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED;
  }
  // The checks run in the same transaction as the insert, so the parent they saw is the one under
  // which the row is stored.
  CSqliteTransaction transaction(m_image.Db());
  if (const DWORD code = transaction.Begin()) {
    return code;
  }
  if (const DWORD code = CheckParentLocked(path)) {
    return code;
  }
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = StatLocked(path, &existing, &found)) {
    return code;
  }
  if (found && folder) {
    return ERROR_ALREADY_EXISTS;
  }
  // A file may replace a file but not a folder, whose children would otherwise be left below a
  // file.
  if (found && existing.IsFolder()) {
    return ERROR_ACCESS_DENIED;
  }
  // A file that exists keeps its row, name spelling and attributes; only its content and time
  // change. A folder never gets here when it exists.
  CSqliteStatement statement;
  if (const DWORD code = m_image.Db().Prepare(
          "INSERT INTO files(source, path, parent, name, attributes, data, modified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
          "ON CONFLICT(source, path) DO UPDATE SET data=excluded.data, modified=excluded.modified",
          statement)) {
    return code;
  }
  (void)statement.BindInt(1, m_source);
  (void)statement.BindText(2, path.ToImageText());
  (void)statement.BindText(3, path.Parent().ToImageText());
  (void)statement.BindText(4, WideToImageText(path.Name()));
  (void)statement.BindInt(5, folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  // NULL is what separates a folder from an empty file in this column; SubtreeLocked reads the
  // difference back as hasData.
  if (folder) {
    (void)statement.BindNull(6);
  } else if (const DWORD code = statement.BindBlob(6, data->data(), data->size())) {
    return code;
  }
  (void)statement.BindInt(7, NowSeconds());
  if (const DWORD code = statement.Run()) {
    return code;
  }
  if (const DWORD code = transaction.Commit()) {
    return code;
  }
  // Reached only after the commit, so an attempt that failed does not count as a change.
  m_image.BumpGeneration();
  return 0;
}

DWORD CImageFiles::DeleteFile(const CDevicePath& path) {
  std::lock_guard guard(m_image.Lock());
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = StatLocked(path, &existing, &found)) {
    return code;
  }
  if (!found) {
    return MissingLocked(path);
  }
  // Only the one row is deleted below, so removing a folder here would leave its contents without
  // a parent.
  if (existing.IsFolder()) {
    return ERROR_ACCESS_DENIED;
  }
  CSqliteStatement statement;
  // A single statement is atomic in SQLite by itself, so no transaction is opened.
  if (const DWORD code = m_image.Db().Prepare("DELETE FROM files WHERE source=?1 AND path=?2", statement)) {
    return code;
  }
  (void)statement.BindInt(1, m_source);
  (void)statement.BindText(2, path.ToImageText());
  if (const DWORD code = statement.Run()) {
    return code;
  }
  m_image.BumpGeneration();
  return 0;
}

// Collects the item itself and everything below it, in no fixed order. The backslash before the
// wildcard marks the boundary: "docs" takes in "docs\a.txt" but not "docs2".
DWORD CImageFiles::SubtreeLocked(const CDevicePath& path, std::vector<SRow>& rows) {
  CSqliteStatement query;
  if (const DWORD code = m_image.Db().Prepare(
          "SELECT path, parent, name, attributes, data, modified FROM files "
          "WHERE source=?1 AND (path=?2 OR path LIKE ?3 ESCAPE '!')",
          query)) {
    return code;
  }
  const std::string text = path.ToImageText();
  (void)query.BindInt(1, m_source);
  (void)query.BindText(2, text);
  (void)query.BindText(3, EscapeLike(text) + "\\%");
  return query.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
    // The blob and its NULL state are kept separately, since the bytes alone would not tell an
    // empty file from a folder.
    rows.push_back(SRow{row.ColumnText(0), row.ColumnText(1), row.ColumnText(2), row.ColumnInt(3),
                        row.ColumnBlobCopy(4), !row.ColumnIsNull(4), row.ColumnInt(5)});
    return 0;
  });
}

DWORD CImageFiles::Move(const CDevicePath& from, IDeviceFiles& target, const CDevicePath& to) {
  // Rows can be handed over only to another image; a target of any other kind is refused before
  // anything is read.
  auto* images = dynamic_cast<CImageFiles*>(&target);
  if (images == nullptr) {
    return ERROR_NOT_SAME_DEVICE;
  }
  return MoveInto(from, *images, to);
}

DWORD CImageFiles::MoveInto(const CDevicePath& from, CImageFiles& target, const CDevicePath& to) {
  if (from.IsRoot() || to.IsRoot()) {
    return ERROR_ACCESS_DENIED;
  }
  const bool sameImage = &m_image == &target.m_image;
  if (sameImage && m_source == target.m_source) {
    // A folder cannot go into itself.
    const auto& a = from.Components();
    const auto& b = to.Components();
    // The target lies inside the source when it has more components and begins with all of the
    // source's. Whole components are compared, so "docs2" is not inside "docs". Equal lengths
    // pass, which leaves room for a rename that changes only case.
    if (b.size() > a.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
          return SameNoCase(WideToImageText(x), WideToImageText(y));
        })) {
      return ERROR_INVALID_PARAMETER;
    }
  }
  // Lock both images in a fixed order so two moves in opposite directions cannot deadlock.
  CCriticalSection* first = &m_image.Lock();
  CCriticalSection* second = &target.m_image.Lock();
  // When both are the same image, this thread takes the same lock twice, so the lock type has to
  // allow that.
  if (second < first) {
    std::swap(first, second);
  }
  std::lock_guard firstGuard(*first);
  std::lock_guard secondGuard(*second);

  std::vector<SRow> rows;
  SFileEntry entry;
  bool found = false;
  if (const DWORD code = StatLocked(from, &entry, &found)) {
    return code;
  }
  if (!found) {
    return MissingLocked(from);
  }
  // The source is checked before the target, so a missing source is reported even when the target
  // folder is missing too.
  if (const DWORD code = target.CheckParentLocked(to)) {
    return code;
  }
  SFileEntry existing;
  bool exists = false;
  if (const DWORD code = target.StatLocked(to, &existing, &exists)) {
    return code;
  }
  // When only the case changes, the target lookup finds the source's own row, so exists is true
  // although nothing is in the way.
  const bool renameOnly = sameImage && m_source == target.m_source && SameNoCase(from.ToImageText(), to.ToImageText());
  if (exists && !renameOnly) {
    // A different spelling of the same name is a rename of case; anything else is taken.
    return ERROR_ALREADY_EXISTS;
  }
  // All rows, contents included, are in memory before anything is deleted; a move within one image
  // deletes first and inserts from this copy.
  if (const DWORD code = SubtreeLocked(from, rows)) {
    return code;
  }
  const std::string oldPrefix = from.ToImageText();
  const std::string newPrefix = to.ToImageText();
  // Cuts by length rather than by comparing text, so a stored spelling that differs in case still
  // works. Moving "a\b" to "c" turns "a\b\x.txt" into "c" plus "\x.txt".
  auto renamed = [&](const std::string& path) { return newPrefix + path.substr(oldPrefix.size()); };

  auto insertRows = [&](CImageFiles& into) -> DWORD {
    CSqliteStatement insert;
    if (const DWORD code = into.m_image.Db().Prepare(
            "INSERT INTO files(source, path, parent, name, attributes, data, modified) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            insert)) {
      return code;
    }
    for (const SRow& row : rows) {
      // Only the moved item has a path as long as the old prefix. It takes its parent and name
      // from the target; everything below keeps its name and has its parent path renamed.
      const bool top = row.path.size() == oldPrefix.size();
      (void)insert.BindInt(1, into.m_source);
      (void)insert.BindText(2, renamed(row.path));
      (void)insert.BindText(3, top ? to.Parent().ToImageText() : renamed(row.parent));
      (void)insert.BindText(4, top ? WideToImageText(to.Name()) : row.name);
      (void)insert.BindInt(5, row.attributes);
      if (row.hasData) {
        (void)insert.BindBlob(6, row.data.data(), row.data.size());
      } else {
        (void)insert.BindNull(6);
      }
      (void)insert.BindInt(7, row.modified);
      const DWORD code = insert.Run();
      // Reset before the code is looked at, so the prepared statement is ready for the next row's
      // values.
      insert.Reset();
      if (code != 0) {
        return code;
      }
    }
    return 0;
  };
  // Deletes exactly the rows that were read, by their stored paths, and not by pattern again.
  auto deleteRows = [&]() -> DWORD {
    CSqliteStatement remove;
    if (const DWORD code = m_image.Db().Prepare("DELETE FROM files WHERE source=?1 AND path=?2", remove)) {
      return code;
    }
    for (const SRow& row : rows) {
      (void)remove.BindInt(1, m_source);
      (void)remove.BindText(2, row.path);
      const DWORD code = remove.Run();
      remove.Reset();
      if (code != 0) {
        return code;
      }
    }
    return 0;
  };

  if (sameImage) {
    CSqliteTransaction transaction(m_image.Db());
    if (const DWORD code = transaction.Begin()) {
      return code;
    }
    // The old rows must go first: in a rename that changes only case, old and new paths count as
    // the same key and the insert would collide. If the insert then fails, the delete is not
    // committed either.
    if (const DWORD code = deleteRows()) {
      return code;
    }
    if (const DWORD code = insertRows(target)) {
      return code;
    }
    if (const DWORD code = transaction.Commit()) {
      return code;
    }
    m_image.BumpGeneration();
    return 0;
  }
  // Two files cannot share one transaction: copy first, then remove the original, and take
  // the copy back if the original cannot be removed, so nothing is lost either way.
  {
    CSqliteTransaction transaction(target.m_image.Db());
    if (const DWORD code = transaction.Begin()) {
      return code;
    }
    if (const DWORD code = insertRows(target)) {
      return code;
    }
    if (const DWORD code = transaction.Commit()) {
      return code;
    }
    // The copy is already committed, so the target has changed whatever happens to the source
    // afterwards.
    target.m_image.BumpGeneration();
  }
  CSqliteTransaction transaction(m_image.Db());
  // From here on a failure is held in code instead of being returned, so that the copy can be
  // taken back first.
  DWORD code = transaction.Begin();
  if (code == 0) {
    code = deleteRows();
  }
  if (code == 0) {
    code = transaction.Commit();
  }
  if (code != 0) {
    // Nothing stood at the target path before the copy and both locks are still held, so these
    // paths name only the copied rows. Errors in here are not reported; the caller gets the code
    // of the failure that led here.
    CSqliteTransaction undo(target.m_image.Db());
    if (undo.Begin() == 0) {
      CSqliteStatement remove;
      if (target.m_image.Db().Prepare("DELETE FROM files WHERE source=?1 AND path=?2", remove) == 0) {
        for (const SRow& row : rows) {
          (void)remove.BindInt(1, target.m_source);
          (void)remove.BindText(2, renamed(row.path));
          (void)remove.Run();
          remove.Reset();
        }
      }
      (void)undo.Commit();
    }
    return code;
  }
  m_image.BumpGeneration();
  return 0;
}

DWORD CImageFiles::ListAll(std::vector<std::pair<std::u16string, SFileEntry>>& entries) {
  std::lock_guard guard(m_image.Lock());
  entries.clear();
  CSqliteStatement query;
  if (const DWORD code = m_image.Db().Prepare(
          "SELECT path, name, attributes, length(data), modified FROM files WHERE source=?1 ORDER BY path", query)) {
    return code;
  }
  (void)query.BindInt(1, m_source);
  return query.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
    // Column 0 is the full path, so the entry's own columns start at 1.
    entries.emplace_back(ImageTextToWide(row.ColumnText(0)), EntryAt(row, 1));
    return 0;
  });
}
