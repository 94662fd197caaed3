/*
 * Opens the phone images of a folder one after another and runs SQLite's truncating WAL checkpoint
 * on them. CheckpointImages gathers the paths first, then hands them to Checkpoint, which uses a
 * connection of its own and turns the outcome into a code and a message. The first failure ends
 * the run, so the images after it keep their logs.
 */
#include "src/phonebook/tools/ImageCheckpoint.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/win/WinError.h"
#include "suite/vormina/images/ImageSchema.h"

namespace {

struct SCloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// 0, or ERROR_BUSY when a reader kept part of the log in use, or ERROR_INVALID_DATA.
DWORD Checkpoint(const std::string& path, std::string* problem) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite usually hands back a handle even when the open fails, and that one has to be closed
  // too; null means there was no memory for it.
  std::unique_ptr<sqlite3, SCloseDb> db(raw);
  if (opened != SQLITE_OK) {
    *problem = "\"" + path + "\" cannot be opened: " + (raw != nullptr ? sqlite3_errmsg(raw) : "no memory");
    return ERROR_INVALID_DATA;
  }
  // Lets the checkpoint wait up to five seconds for other connections before it reports busy.
  sqlite3_busy_timeout(db.get(), 5000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement, nullptr) != SQLITE_OK) {
    *problem = "\"" + path + "\" cannot be checkpointed: " + sqlite3_errmsg(db.get());
    return ERROR_INVALID_DATA;
  }
  // One row: busy, pages in the log, pages checkpointed.
  const int stepped = sqlite3_step(statement);
  const bool busy = stepped == SQLITE_ROW && sqlite3_column_int(statement, 0) != 0;
  // Finalized before any return below: sqlite3_close refuses to close a connection that still has
  // a statement.
  sqlite3_finalize(statement);
  if (stepped != SQLITE_ROW) {
    *problem = "\"" + path + "\" cannot be checkpointed: " + sqlite3_errmsg(db.get());
    return ERROR_INVALID_DATA;
  }
  if (busy) {
    *problem = "\"" + path + "\" is being read; its log cannot be folded in";
    return ERROR_BUSY;
  }
  return 0;
}

}  // namespace

DWORD CheckpointImages(const std::string& folder, std::string* problem) {
  std::error_code error;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(error) && name.size() > std::char_traits<char>::length(kImageFileSuffix) &&
        name.ends_with(kImageFileSuffix)) {
      paths.push_back(entry.path().string());
    }
  }
  if (error) {
    *problem = "the phones folder \"" + folder + "\" cannot be listed: " + error.message();
    return ERROR_PATH_NOT_FOUND;
  }
  // Directory order is unspecified; sorted, the images are worked through in the same order on
  // each run.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    if (const DWORD code = Checkpoint(path, problem)) {
      return code;
    }
  }
  return 0;
}
