#include "suite/vormina/images/ImageSchema.h"

#include <cstdio>
#include <cstring>

#include "suite/support/EventLog.h"
#include "suite/vormina/VorErrors.h"

namespace {

// Integers that stand for 32-bit identifiers (classes, parameters) are stored unsigned, as
// values 0 .. 4294967295.
constexpr const char* kSchema = R"SQL(
CREATE TABLE settings(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE sources(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  position INTEGER NOT NULL,
  parent INTEGER REFERENCES sources(id),
  uid_type INTEGER NOT NULL,
  uid_value INTEGER NOT NULL,
  uid_data BLOB NOT NULL DEFAULT x'',
  label TEXT NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  platform INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0);
CREATE TABLE capabilities(
  source INTEGER NOT NULL REFERENCES sources(id),
  capability INTEGER NOT NULL,
  value INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY(source, capability));
CREATE TABLE classes(
  source INTEGER NOT NULL REFERENCES sources(id),
  class INTEGER NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY(source, class));
CREATE TABLE params(
  source INTEGER NOT NULL REFERENCES sources(id),
  class INTEGER NOT NULL,
  param INTEGER NOT NULL,
  value BLOB NOT NULL,
  PRIMARY KEY(source, class, param));
CREATE TABLE streams(
  source INTEGER NOT NULL REFERENCES sources(id),
  class INTEGER NOT NULL,
  stream INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(source, class, stream)) WITHOUT ROWID;
CREATE TABLE files(
  source INTEGER NOT NULL REFERENCES sources(id),
  path TEXT NOT NULL COLLATE NOCASE,
  parent TEXT NOT NULL COLLATE NOCASE,
  name TEXT NOT NULL,
  attributes INTEGER NOT NULL,
  data BLOB,
  modified INTEGER NOT NULL,
  PRIMARY KEY(source, path));
CREATE INDEX files_by_parent ON files(source, parent);
CREATE TABLE sent_messages(
  id INTEGER PRIMARY KEY,
  source INTEGER NOT NULL REFERENCES sources(id),
  class INTEGER NOT NULL,
  stream INTEGER NOT NULL,
  data BLOB NOT NULL,
  sent INTEGER NOT NULL);
CREATE TABLE installed_apps(
  id INTEGER PRIMARY KEY,
  source INTEGER NOT NULL REFERENCES sources(id),
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  size INTEGER NOT NULL,
  data BLOB NOT NULL,
  value1 INTEGER NOT NULL, value2 INTEGER NOT NULL, value3 INTEGER NOT NULL, value4 INTEGER NOT NULL,
  installed INTEGER NOT NULL);
CREATE TABLE calls(
  id INTEGER PRIMARY KEY,
  source INTEGER NOT NULL REFERENCES sources(id),
  session INTEGER NOT NULL,
  direction TEXT NOT NULL,
  number TEXT NOT NULL,
  state INTEGER NOT NULL,
  start INTEGER,
  end INTEGER,
  changed_ms INTEGER NOT NULL);
CREATE TABLE ussd(
  source INTEGER NOT NULL REFERENCES sources(id),
  request TEXT NOT NULL,
  answer TEXT NOT NULL,
  PRIMARY KEY(source, request));
CREATE TABLE events(
  id INTEGER PRIMARY KEY,
  source INTEGER NOT NULL REFERENCES sources(id),
  kind TEXT NOT NULL,
  number TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  claimed INTEGER);
)SQL";

// Look-ups the live phone makes on every poll and call: the waiting rings of a source, its
// latest call, the next session number. Without them each is a scan of everything the image
// has ever seen, and a queue of rings costs the square of its length. They change nothing an
// older program reads, so images made before get them when first opened for writing.
constexpr const char* kIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS events_waiting ON events(source, id) WHERE kind='ring' AND claimed IS NULL;
CREATE INDEX IF NOT EXISTS calls_by_source ON calls(source, id);
CREATE INDEX IF NOT EXISTS calls_by_session ON calls(session);
)SQL";

constexpr const char* kTables[] = {"settings", "sources",        "capabilities", "classes", "params", "streams",
                                   "files",    "sent_messages", "installed_apps", "calls", "ussd",   "events"};

// SQLite's findings ("*** in database main *** Page 4: btreeInitPage() returns error code
// 11") run over several lines and mean nothing to the user; the user is told the image is
// damaged, and the findings go to the log for whoever repairs the file.
DWORD ReportDamage(DWORD code, const std::string& findings, std::string* message) {
  basLogEvent(3, "Phone image check: %s", findings.c_str());
  *message = "the image is damaged";
  return code == VOR_E_NOT_AN_IMAGE ? ERROR_FILE_CORRUPT : code;
}

}  // namespace

DWORD CreateImageSchema(const CSqliteDb& db) {
  // WAL lets the host read while the image tool writes; it is a property of the file, so it
  // is set once here and stays.
  std::int64_t ignored = 0;
  if (const DWORD code = db.QueryInt("PRAGMA journal_mode=WAL", &ignored)) {
    return code;
  }
  if (const DWORD code = ConfigureImageConnection(db)) {
    return code;
  }
  CSqliteTransaction transaction(db);
  if (const DWORD code = transaction.Begin()) {
    return code;
  }
  if (const DWORD code = db.Exec(kSchema)) {
    return code;
  }
  if (const DWORD code = db.Exec(kIndexes)) {
    return code;
  }
  char pragmas[128];
  std::snprintf(pragmas, sizeof pragmas, "PRAGMA application_id=%lld; PRAGMA user_version=%lld;",
                static_cast<long long>(kImageApplicationId), static_cast<long long>(kImageSchemaVersion));
  if (const DWORD code = db.Exec(pragmas)) {
    return code;
  }
  return transaction.Commit();
}

DWORD ConfigureImageConnection(const CSqliteDb& db) {
  sqlite3_busy_timeout(db.Get(), 5000);
  // A larger page cache keeps a class that is read again and again in memory (8 MiB at most,
  // taken only as pages are read).
  return db.Exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL; PRAGMA cache_size=-8192;");
}

DWORD CheckImage(const CSqliteDb& db, std::string* message) {
  std::int64_t applicationId = 0;
  if (const DWORD code = db.QueryInt("PRAGMA application_id", &applicationId)) {
    *message = code == VOR_E_NOT_AN_IMAGE ? "the file is not a phone image"
                                          : "the file cannot be read as a phone image (" + db.LastMessage() + ")";
    return code;
  }
  if (applicationId != kImageApplicationId) {
    *message = "the file is not a phone image";
    return VOR_E_NOT_AN_IMAGE;
  }
  std::int64_t version = 0;
  if (const DWORD code = db.QueryInt("PRAGMA user_version", &version)) {
    *message = "the image's version cannot be read (" + db.LastMessage() + ")";
    return code;
  }
  if (version != kImageSchemaVersion) {
    *message = "the image has format version " + std::to_string(version) + ", this program reads version " +
               std::to_string(kImageSchemaVersion);
    return VOR_E_IMAGE_VERSION;
  }
  // A truncated or damaged file often opens and tells its id; the page check finds the rest.
  CSqliteStatement check;
  if (const DWORD code = db.Prepare("PRAGMA quick_check", check)) {
    return ReportDamage(code, db.LastMessage(), message);
  }
  bool hasRow = false;
  if (const DWORD code = check.Step(&hasRow)) {
    return ReportDamage(code, db.LastMessage(), message);
  }
  if (!hasRow || check.ColumnText(0) != "ok") {
    return ReportDamage(ERROR_FILE_CORRUPT, hasRow ? check.ColumnText(0) : std::string("no check result"), message);
  }
  check.Reset();
  for (const char* table : kTables) {
    CSqliteStatement probe;
    const std::string sql = std::string("SELECT 1 FROM ") + table + " LIMIT 0";
    if (db.Prepare(sql, probe) != 0) {
      *message = std::string("the image lacks its table \"") + table + "\"";
      return ERROR_FILE_CORRUPT;
    }
  }
  return 0;
}

DWORD EnsureImageIndexes(const CSqliteDb& db) {
  return db.Exec(kIndexes);
}
