/*
 * Implements a device's file tree as rows of an SQLite table, one row per file or folder, keyed by
 * source and path, with the parent's path stored beside it. The public methods take the image's
 * lock and then call the helpers ending in Locked, which take none themselves. Changes check the
 * parent and any existing row first, and raise the image's generation only after the database has
 * accepted them. Move works on a whole subtree and may span two images, so it is the one method
 * that holds two locks.
 */
#include "suite/vormina/CImageFiles.h"

#include <algorithm>
#include <mutex>

#include "suite/vormina/ImageText.h"

namespace {

// Makes a text match itself in a LIKE pattern with '!' as the escape character. The '!' must be
// escaped too: "50%_a!" becomes "50!%!_a!!".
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
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return fold(x) == fold(y);
         });
}

std::int64_t NowSeconds() {
  return WallClockMs() / 1000;
}

}  // namespace

// The caller must hold the image's lock. The root has no row to look up, so its folder entry is
// made up here; for a missing path the result is 0 with found set to false and the entry
// untouched. The size comes from length(data), so the content is not copied out.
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
    entry->name = ImageTextToWide(query.ColumnText(0));
    entry->attributes = static_cast<DWORD>(query.ColumnInt(1));
    entry->size = static_cast<std::uint64_t>(query.ColumnInt(2));
    entry->modified = query.ColumnInt(3);
  }
  return 0;
}

DWORD CImageFiles::Stat(const CDevicePath& path, SFileEntry* entry, bool* found) {
  std::lock_guard guard(m_image.Lock());
  return StatLocked(path, entry, found);
}

// Succeeds only if the parent exists and is a folder; a file in that place gives the same error as
// nothing at all. For a top-level item the parent is the root, which StatLocked reports as a
// folder without a query.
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

// Lists direct children only, by matching the parent column. The list is cleared first, but an
// error part way leaves the entries read so far in it, so the result counts only when 0 is
// returned.
DWORD CImageFiles::List(const CDevicePath& folder, const std::u16string& pattern, std::vector<SFileEntry>& entries) {
  std::lock_guard guard(m_image.Lock());
  entries.clear();
  SFileEntry self;
  bool found = false;
  if (const DWORD code = StatLocked(folder, &self, &found)) {
    return code;
  }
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
  for (;;) {
    bool hasRow = false;
    if (const DWORD code = query.Step(&hasRow)) {
      return code;
    }
    if (!hasRow) {
      return 0;
    }
    SFileEntry entry{ImageTextToWide(query.ColumnText(0)), static_cast<DWORD>(query.ColumnInt(1)),
                     static_cast<std::uint64_t>(query.ColumnInt(2)), query.ColumnInt(3)};
    // The pattern is applied to the converted name here and not in the SQL, so the query always
    // reads every child of the folder.
    if (MatchesPattern(entry.name, pattern)) {
      entries.push_back(std::move(entry));
    }
  }
}

// The output is assigned only on success, so a failed read leaves the caller's buffer as it was.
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
    // The second lookup only picks the error: a missing or non-folder parent gives path not found,
    // a good parent gives file not found.
    return CheckParentLocked(path) != 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  }
  if ((query.ColumnInt(0) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  data = query.ColumnBlobCopy(1);
  return 0;
}

// Replaces the whole content or creates the file; there is no partial write. The parent must
// already exist, and a folder of that name is refused.
DWORD CImageFiles::Write(const CDevicePath& path, const std::vector<BYTE>& data) {
  std::lock_guard guard(m_image.Lock());
  if (path.IsRoot()) {
    return ERROR_ACCESS_DENIED;
  }
  // The checks and the insert share one transaction, so they see the same state of the table, and
  // an early return leaves before anything is committed.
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
  if (found && existing.IsFolder()) {
    return ERROR_ACCESS_DENIED;
  }
  CSqliteStatement statement;
  // On an existing path only data and modified are updated, so the file keeps its stored spelling
  // and attributes. The archive attribute bound below therefore applies to new files only.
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
  (void)statement.BindInt(5, FILE_ATTRIBUTE_ARCHIVE);
  if (const DWORD code = statement.BindBlob(6, data.data(), data.size())) {
    return code;
  }
  (void)statement.BindInt(7, NowSeconds());
  if (const DWORD code = statement.Run()) {
    return code;
  }
  if (const DWORD code = transaction.Commit()) {
    return code;
  }
  // Raised after the commit, so a failed write does not announce a change.
  m_image.BumpGeneration();
  return 0;
}

// Creates one level only, since the parent must already be there. An existing file of that name
// blocks it just as a folder does.
DWORD CImageFiles::CreateFolder(const CDevicePath& path) {
  std::lock_guard guard(m_image.Lock());
  if (path.IsRoot()) {
    return ERROR_ALREADY_EXISTS;
  }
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
  if (found) {
    return ERROR_ALREADY_EXISTS;
  }
  CSqliteStatement statement;
  // The data column is NULL for a folder, while a file holds a blob, possibly empty. Move keeps
  // this difference through hasData.
  if (const DWORD code = m_image.Db().Prepare(
          "INSERT INTO files(source, path, parent, name, attributes, data, modified) VALUES(?1, ?2, ?3, ?4, ?5, NULL, ?6)",
          statement)) {
    return code;
  }
  (void)statement.BindInt(1, m_source);
  (void)statement.BindText(2, path.ToImageText());
  (void)statement.BindText(3, path.Parent().ToImageText());
  (void)statement.BindText(4, WideToImageText(path.Name()));
  (void)statement.BindInt(5, FILE_ATTRIBUTE_DIRECTORY);
  (void)statement.BindInt(6, NowSeconds());
  if (const DWORD code = statement.Run()) {
    return code;
  }
  if (const DWORD code = transaction.Commit()) {
    return code;
  }
  m_image.BumpGeneration();
  return 0;
}

// Removes files only. Refusing folders keeps rows below them from losing their parent. The delete
// is a single statement, which SQLite applies completely or not at all, so there is no explicit
// transaction.
DWORD CImageFiles::DeleteFile(const CDevicePath& path) {
  std::lock_guard guard(m_image.Lock());
  SFileEntry existing;
  bool found = false;
  if (const DWORD code = StatLocked(path, &existing, &found)) {
    return code;
  }
  if (!found) {
    return CheckParentLocked(path) != 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  }
  if (existing.IsFolder()) {
    return ERROR_ACCESS_DENIED;
  }
  CSqliteStatement statement;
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

// Collects the item itself and, for a folder, everything below it at any depth. Rows are appended,
// so the caller passes an empty vector, and the caller must hold the image's lock.
DWORD CImageFiles::SubtreeLocked(const CDevicePath& path, std::vector<SRow>& rows) {
  CSqliteStatement query;
  if (const DWORD code = m_image.Db().Prepare(
          "SELECT path, parent, name, attributes, data, modified FROM files "
          "WHERE source=?1 AND (path=?2 OR path LIKE ?3 ESCAPE '!')",
          query)) {
    return code;
  }
  // The separator before '%' keeps siblings out: for "A_1" the pattern is "A!_1\%", which matches
  // "A_1\x" but neither "A_12" nor "AB1\x".
  const std::string text = path.ToImageText();
  (void)query.BindInt(1, m_source);
  (void)query.BindText(2, text);
  (void)query.BindText(3, EscapeLike(text) + "\\%");
  for (;;) {
    bool hasRow = false;
    if (const DWORD code = query.Step(&hasRow)) {
      return code;
    }
    if (!hasRow) {
      return 0;
    }
    rows.push_back(SRow{query.ColumnText(0), query.ColumnText(1), query.ColumnText(2), query.ColumnInt(3),
                        query.ColumnBlobCopy(4), !query.ColumnIsNull(4), query.ColumnInt(5)});
  }
}

// Moves or renames a file or folder with its contents, within a source, between sources or between
// images. The target path must be free, apart from a change of letter case, and its parent must
// exist. Attributes and modified times travel with the rows.
DWORD CImageFiles::Move(const CDevicePath& from, CImageFiles& target, const CDevicePath& to) {
  if (from.IsRoot() || to.IsRoot()) {
    return ERROR_ACCESS_DENIED;
  }
  const bool sameImage = &m_image == &target.m_image;
  if (sameImage && m_source == target.m_source) {
    // A folder cannot go into itself.
    const auto& a = from.Components();
    const auto& b = to.Components();
    // Whole components are compared, so moving A\B to a\b\C is refused while A\B to A\Bee\C is
    // not. A path of equal length passes here and is settled by the checks on the target further
    // down.
    if (b.size() > a.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
          return SameNoCase(WideToImageText(x), WideToImageText(y));
        })) {
      return ERROR_INVALID_PARAMETER;
    }
  }
  // Lock both images in a fixed order so two moves in opposite directions cannot deadlock.
  CCriticalSection* first = &m_image.Lock();
  CCriticalSection* second = &target.m_image.Lock();
  // The lower address is locked first, whichever side is the source. Within one image both
  // pointers are equal and the lock is taken twice, which relies on it being re-entrant.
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
    return CheckParentLocked(from) != 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  }
  if (const DWORD code = target.CheckParentLocked(to)) {
    return code;
  }
  SFileEntry existing;
  bool exists = false;
  if (const DWORD code = target.StatLocked(to, &existing, &exists)) {
    return code;
  }
  // Within one source a target that differs only in ASCII case finds the item's own row, so its
  // existence must not count as a conflict.
  const bool renameOnly = sameImage && m_source == target.m_source && SameNoCase(from.ToImageText(), to.ToImageText());
  if (exists && !renameOnly) {
    // A different spelling of the same name is a rename of case; anything else is taken.
    return ERROR_ALREADY_EXISTS;
  }
  // The whole subtree, contents included, is held in memory before any change, because the
  // same-image branch deletes the rows before inserting them again.
  if (const DWORD code = SubtreeLocked(from, rows)) {
    return code;
  }
  const std::string oldPrefix = from.ToImageText();
  const std::string newPrefix = to.ToImageText();
  // Swaps the leading part by length, not by text, so a stored spelling that differs in case still
  // works. With A\B moved to C\New, A\B\x.txt loses its first 3 characters and becomes
  // C\New\x.txt.
  auto renamed = [&](const std::string& path) { return newPrefix + path.substr(oldPrefix.size()); };

  // Writes the collected rows under their new paths. It opens no transaction, so the caller must
  // have begun one on the image of into.
  auto insertRows = [&](CImageFiles& into) -> DWORD {
    CSqliteStatement insert;
    if (const DWORD code = into.m_image.Db().Prepare(
            "INSERT INTO files(source, path, parent, name, attributes, data, modified) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            insert)) {
      return code;
    }
    for (const SRow& row : rows) {
      // Rows below the moved item have longer paths, so equal length marks the item itself. Only
      // that row takes the new name and the new parent; the others keep their names and have their
      // parent path rewritten.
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
      // Reset comes before the result is tested, so the statement is ready for the next row and is
      // not left active on failure.
      insert.Reset();
      if (code != 0) {
        return code;
      }
    }
    return 0;
  };
  // Deletes exactly the paths that were collected, not a pattern, so a row that was not copied
  // cannot be removed.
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
    // The old rows go first, since a rename that changes only case would otherwise collide with
    // the item's own key. The shared transaction keeps the gap between the two steps from being
    // committed.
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
    // The block ends this transaction before the original is touched. From here until the delete
    // commits, the item exists in both images.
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
    target.m_image.BumpGeneration();
  }
  CSqliteTransaction transaction(m_image.Db());
  // The code is carried through the three steps instead of returning early, so a failure in any of
  // them reaches the removal of the copy below.
  DWORD code = transaction.Begin();
  if (code == 0) {
    code = deleteRows();
  }
  if (code == 0) {
    code = transaction.Commit();
  }
  if (code != 0) {
    CSqliteTransaction undo(target.m_image.Db());
    if (undo.Begin() == 0) {
      CSqliteStatement remove;
      // The target path was found free while both locks were held, so the renamed paths name rows
      // this move inserted. Results are ignored here because the caller gets the error that
      // stopped the move.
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

// Returns each stored row of the source with its full path, and makes up no entry for the root as
// StatLocked does. Ordering by path puts a folder ahead of its contents, since a prefix sorts
// before longer texts. As in List, entries are complete only when the result is 0.
DWORD CImageFiles::ListAll(std::vector<std::pair<std::u16string, SFileEntry>>& entries) {
  std::lock_guard guard(m_image.Lock());
  entries.clear();
  CSqliteStatement query;
  if (const DWORD code = m_image.Db().Prepare(
          "SELECT path, name, attributes, length(data), modified FROM files WHERE source=?1 ORDER BY path", query)) {
    return code;
  }
  (void)query.BindInt(1, m_source);
  for (;;) {
    bool hasRow = false;
    if (const DWORD code = query.Step(&hasRow)) {
      return code;
    }
    if (!hasRow) {
      return 0;
    }
    entries.emplace_back(ImageTextToWide(query.ColumnText(0)),
                         SFileEntry{ImageTextToWide(query.ColumnText(1)), static_cast<DWORD>(query.ColumnInt(2)),
                                    static_cast<std::uint64_t>(query.ColumnInt(3)), query.ColumnInt(4)});
  }
}
