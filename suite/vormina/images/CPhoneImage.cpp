/*
 * Opens or creates a phone image as a SQLite database, keeps one connection with a few long-lived
 * statements, and serves reads and writes of sources, parameters, streams and settings from it.
 * Open and Create both end in PrepareStatements, which also records the first data_version as the
 * baseline for Refresh. Parameter, stream and setting writes take the same path: lock, CheckFile,
 * one upsert, then BumpGeneration. Commits of other connections reach the generation through
 * Refresh instead, so a caller that keeps copies needs both the call to Refresh and the comparison
 * of Generation(). The long-lived statements are shared by the threads, so they are bound, stepped
 * and reset under m_lock.
 */
#include "suite/vormina/images/CPhoneImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "suite/support/EventLog.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorErrors.h"

std::int64_t WallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// A file URI for SQLite: every byte but the unreserved ones and '/' percent-encoded, so a
// path with '?', '#' or '%' names the file it names.
std::string FileUri(const std::string& path, const char* query) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    // The cast keeps bytes above 0x7F positive where char is signed, so the shift and the mask
    // give table indexes from 0 to 15. Byte 0xC3 becomes %C3 and a space (0x20) becomes %20.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 0xF];
    }
  }
  return uri + "?" + query;
}

// Whether this process can change the file: the file itself, and the folder, where the
// database keeps its log and shared-memory files beside it.
bool CanWrite(const std::string& path) {
  if (::access(path.c_str(), W_OK) != 0) {
    return false;
  }
  const std::size_t slash = path.rfind('/');
  // A bare "a.img" lies in ".", "/a.img" in "/" and "/phones/a.img" in "/phones". The root is a
  // case of its own because cutting before its slash would leave an empty path, which access()
  // rejects.
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

// Close runs in this body, before the members' own destructors, so the four kept statements have
// to be emptied by hand first. SQLite does not fully close a connection that still has live
// statements.
CPhoneImage::~CPhoneImage() {
  // Statements before the connection, then the file's own descriptor.
  m_readStream = CSqliteStatement();
  m_readSlice = CSqliteStatement();
  m_streamCount = CSqliteStatement();
  m_dataVersionQuery = CSqliteStatement();
  m_db.Close();
  if (m_fileFd >= 0) {
    ::close(m_fileFd);
  }
}

DWORD CPhoneImage::OpenFileIdentity() {
  // O_PATH: closing a descriptor opened for reading would drop every POSIX lock this process
  // holds on the file, the locks of other connections to the same image among them (SQLite
  // relies on them to know whether another connection still uses the log); a path-only
  // descriptor leaves them alone and still answers fstat.
  m_fileFd = ::open(m_path.c_str(), O_PATH | O_CLOEXEC);
  if (m_fileFd < 0) {
    return ERROR_FILE_NOT_FOUND;
  }
  // The check captures this, so the object must stay at one address for as long as m_db can call
  // it. The class can be neither copied nor moved, and Open and Create hand it out by pointer.
  m_db.SetWriteCheck([this] { return CheckFile(); });
  return 0;
}

DWORD CPhoneImage::Checkpoint() {
  std::lock_guard guard(m_lock);
  if (CheckFile() != 0) {
    return 0;
  }
  CSqliteStatement statement;
  if (const DWORD code = m_db.Prepare("PRAGMA wal_checkpoint(TRUNCATE)", statement)) {
    return code;
  }
  // One row: busy, pages in the log, pages folded in.
  bool hasRow = false;
  if (const DWORD code = statement.Step(&hasRow)) {
    return code;
  }
  // SQLite reports a checkpoint held up by another connection in the first column of the row, not
  // as an error of the statement, so a successful Step alone does not mean the log was folded in.
  return hasRow && statement.ColumnInt(0) != 0 ? ERROR_SHARING_VIOLATION : 0;
}

DWORD CPhoneImage::CheckFile() const {
  if (m_readOnly) {
    return ERROR_ACCESS_DENIED;
  }
  struct stat own {};
  if (m_fileFd < 0 || ::fstat(m_fileFd, &own) != 0 || own.st_nlink == 0) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  // The descriptor follows the file itself, while the path can come to name another one. If the
  // image has inode 100 and a file with inode 200 is renamed over the path, fstat and stat
  // disagree and writes are refused. A stat that fails is no refusal by itself: the link count
  // above has already shown that the file still exists under some name.
  struct stat named {};
  if (::stat(m_path.c_str(), &named) == 0 && (named.st_dev != own.st_dev || named.st_ino != own.st_ino)) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  return 0;
}

DWORD CPhoneImage::Open(const std::string& path, std::unique_ptr<CPhoneImage>* image, std::string* message) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *message = "the file does not exist";
    return ERROR_FILE_NOT_FOUND;
  }
  std::unique_ptr<CPhoneImage> opened(new CPhoneImage());
  opened->m_path = path;
  opened->m_readOnly = !CanWrite(path);
  if (const DWORD code = opened->OpenFileIdentity()) {
    *message = "the file cannot be opened";
    return code;
  }
  // Read-only, the log of the image can be neither made nor folded in; read-only is tried
  // first with the log as it is, then as a file nobody changes (a read-only mount, a stored
  // backup of another user), where SQLite needs no log files at all.
  const char* const readOnlyModes[] = {"mode=ro", "mode=ro&immutable=1"};
  DWORD code = 0;
  // A writable image gets one attempt, a read-only one up to two. A failed open or setup goes on
  // to the next mode, but VOR_E_NOT_AN_IMAGE or VOR_E_IMAGE_VERSION from CheckImage ends the loop,
  // since another mode would read the same content. After the loop, code holds the result of the
  // last attempt made.
  for (std::size_t attempt = 0; attempt < (opened->m_readOnly ? 2u : 1u); ++attempt) {
    code = opened->m_readOnly
               ? opened->m_db.Open(FileUri(path, readOnlyModes[attempt]), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
               : opened->m_db.Open(path, SQLITE_OPEN_READWRITE);
    if (code != 0) {
      *message = "the file cannot be opened";
      continue;
    }
    code = ConfigureImageConnection(opened->m_db);
    if (code != 0) {
      *message =
          code == VOR_E_NOT_AN_IMAGE ? "the file is not a phone image" : "the file cannot be read as a phone image";
      continue;
    }
    code = CheckImage(opened->m_db, message);
    if (code == 0 || code == VOR_E_NOT_AN_IMAGE || code == VOR_E_IMAGE_VERSION) {
      break;
    }
  }
  if (code != 0) {
    return code;
  }
  if (!opened->m_readOnly) {
    // This code is a local of its own: a failure is logged and does not become the result of Open.
    if (const DWORD code = EnsureImageIndexes(opened->m_db)) {
      // The image still works, only slower with a long history of calls and rings.
      basLogEvent(3, "Phone image \"%s\": its indexes cannot be added, error 0x%08X", path.c_str(), code);
    }
  }
  if (const DWORD code = opened->PrepareStatements()) {
    *message = "the image cannot be read (" + opened->m_db.LastMessage() + ")";
    return code;
  }
  *image = std::move(opened);
  return 0;
}

DWORD CPhoneImage::Create(const std::string& path, std::unique_ptr<CPhoneImage>* image) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link at the path counts as existing even when its
  // target is gone.
  if (::lstat(path.c_str(), &info) == 0) {
    return ERROR_FILE_EXISTS;
  }
  std::unique_ptr<CPhoneImage> created(new CPhoneImage());
  created->m_path = path;
  if (const DWORD code = created->m_db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
    return code;
  }
  // Opening a path-only descriptor does not create anything, so this has to follow the database
  // open, which makes the file. Open can do it the other way round because there the file already
  // exists.
  if (const DWORD code = created->OpenFileIdentity()) {
    return code;
  }
  if (const DWORD code = CreateImageSchema(created->m_db)) {
    return code;
  }
  if (const DWORD code = created->PrepareStatements()) {
    return code;
  }
  *image = std::move(created);
  return 0;
}

DWORD CPhoneImage::PrepareStatements() {
  if (const DWORD code =
          m_db.Prepare("SELECT data FROM streams WHERE source=?1 AND class=?2 AND stream=?3", m_readStream)) {
    return code;
  }
  if (const DWORD code =
          m_db.Prepare("SELECT max(stream), min(stream) FROM streams WHERE source=?1 AND class=?2", m_streamCount)) {
    return code;
  }
  if (const DWORD code = m_db.Prepare("PRAGMA data_version", m_dataVersionQuery)) {
    return code;
  }
  // m_dataVersion is still -1 here, so this call only records the version; changed stays false and
  // is not looked at.
  bool changed = false;
  return Refresh(&changed);
}

DWORD CPhoneImage::Refresh(bool* changed) {
  std::lock_guard guard(m_lock);
  *changed = false;
  bool hasRow = false;
  const DWORD code = m_dataVersionQuery.Step(&hasRow);
  // The column is read before Reset, which drops the row. Without a row the old version is used,
  // so the comparison below finds no change.
  const std::int64_t version = hasRow ? m_dataVersionQuery.ColumnInt(0) : m_dataVersion;
  m_dataVersionQuery.Reset();
  if (code != 0) {
    return code;
  }
  // SQLite moves data_version only for commits of other connections, which is why the writes of
  // this object bump the generation themselves. Going from -1 to 3 is the first look and reports
  // nothing; going from 3 to 4 sets *changed and adds one to the generation.
  if (version != m_dataVersion) {
    if (m_dataVersion != -1) {
      *changed = true;
      BumpGeneration();
    }
    m_dataVersion = version;
  }
  return 0;
}

DWORD CPhoneImage::LoadSources(std::vector<SImageSourceInfo>& sources) {
  std::lock_guard guard(m_lock);
  sources.clear();
  CSqliteStatement query;
  if (const DWORD code = m_db.Prepare(
          "SELECT id, key, ifnull(parent, 0), uid_type, uid_value, uid_data, label, state, platform, status "
          "FROM sources ORDER BY position, id",
          query)) {
    return code;
  }
  if (const DWORD code = query.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
        SImageSourceInfo info;
        info.rowId = row.ColumnInt(0);
        info.key = row.ColumnText(1);
        info.parentRowId = row.ColumnInt(2);
        info.uniqueId.type = static_cast<BYTE>(row.ColumnInt(3));
        info.uniqueId.value = static_cast<DWORD>(row.ColumnInt(4));
        info.uniqueId.data = row.ColumnBlobCopy(5);
        info.label = ImageTextToWide(row.ColumnText(6));
        info.state = static_cast<DWORD>(row.ColumnInt(7));
        info.platform = static_cast<DWORD>(row.ColumnInt(8));
        info.status = static_cast<DWORD>(row.ColumnInt(9));
        sources.push_back(std::move(info));
        return 0;
      })) {
    return code;
  }
  CSqliteStatement capabilities;
  CSqliteStatement classes;
  if (const DWORD code = m_db.Prepare("SELECT capability, value FROM capabilities WHERE source=?1", capabilities)) {
    return code;
  }
  if (const DWORD code = m_db.Prepare("SELECT class FROM classes WHERE source=?1 ORDER BY position, class", classes)) {
    return code;
  }
  // Both statements are prepared once and run again for each source. SQLite refuses new bindings
  // on a statement that was stepped and not reset, hence the Reset after each walk. A source
  // without rows in these tables keeps an empty map or list.
  for (SImageSourceInfo& info : sources) {
    (void)capabilities.BindInt(1, info.rowId);
    if (const DWORD code = capabilities.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
          info.capabilities[static_cast<DWORD>(row.ColumnInt(0))] = static_cast<DWORD>(row.ColumnInt(1));
          return 0;
        })) {
      return code;
    }
    capabilities.Reset();
    (void)classes.BindInt(1, info.rowId);
    if (const DWORD code = classes.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
          info.classes.push_back(static_cast<DWORD>(row.ColumnInt(0)));
          return 0;
        })) {
      return code;
    }
    classes.Reset();
  }
  return 0;
}

DWORD CPhoneImage::GetParam(std::int64_t source, std::int64_t classId, DWORD param, std::vector<BYTE>& value,
                            bool* found) {
  std::lock_guard guard(m_lock);
  *found = false;
  CSqliteStatement query;
  if (const DWORD code = m_db.Prepare("SELECT value FROM params WHERE source=?1 AND class=?2 AND param=?3", query)) {
    return code;
  }
  (void)query.BindInt(1, source);
  (void)query.BindInt(2, classId);
  (void)query.BindInt(3, param);
  bool hasRow = false;
  if (const DWORD code = query.Step(&hasRow)) {
    return code;
  }
  // Without a row, value keeps what the caller had in it, so *found has to be looked at first.
  if (hasRow) {
    value = query.ColumnBlobCopy(0);
    *found = true;
  }
  return 0;
}

DWORD CPhoneImage::SetParam(std::int64_t source, std::int64_t classId, DWORD param, const void* data,
                            std::size_t size) {
  return UpsertBlob(
      "INSERT INTO params(source, class, param, value) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(source, class, param) DO UPDATE SET value=excluded.value",
      source, classId, param, data, size);
}

DWORD CPhoneImage::UpsertBlob(const char* sql, std::int64_t source, std::int64_t classId, DWORD key,
                              const void* data, std::size_t size) {
  std::lock_guard guard(m_lock);
  // A read-only image, or one whose file is gone, is refused here with a code that names the
  // cause, before any SQL is prepared. CheckFile takes no lock itself, so it can run under m_lock.
  if (const DWORD code = CheckFile()) {
    return code;
  }
  CSqliteStatement statement;
  if (const DWORD code = m_db.Prepare(sql, statement)) {
    return code;
  }
  (void)statement.BindInt(1, source);
  (void)statement.BindInt(2, classId);
  (void)statement.BindInt(3, key);
  if (const DWORD code = statement.BindBlob(4, data, size)) {
    return code;
  }
  // A single statement outside a transaction is its own transaction.
  if (const DWORD code = statement.Run()) {
    return code;
  }
  // Reached only when the statement succeeded, and still under m_lock. A failed write leaves the
  // generation alone, so copies that callers hold stay valid.
  BumpGeneration();
  return 0;
}

DWORD CPhoneImage::StreamCount(std::int64_t source, std::int64_t classId, DWORD* count) {
  std::lock_guard guard(m_lock);
  (void)m_streamCount.BindInt(1, source);
  (void)m_streamCount.BindInt(2, classId);
  bool hasRow = false;
  const DWORD code = m_streamCount.Step(&hasRow);
  // An aggregate query without GROUP BY gives one row even for a class without streams, with NULL
  // in both columns; -1 then makes the count 0. Streams 0, 1 and 5 give a highest of 5 and a count
  // of 6, and a highest of 65535 gives the largest count, 65536.
  const std::int64_t highest = (code == 0 && hasRow && !m_streamCount.ColumnIsNull(0)) ? m_streamCount.ColumnInt(0) : -1;
  const std::int64_t lowest = (code == 0 && hasRow && !m_streamCount.ColumnIsNull(1)) ? m_streamCount.ColumnInt(1) : 0;
  m_streamCount.Reset();
  *count = 0;
  if (code != 0) {
    return code;
  }
  // Stream numbers are 16 bits: a row outside 0 .. 65535 is damage, and the count it would
  // give must never size anything (callers keep a slot per stream).
  if (highest > kMaxStreamNumber || lowest < 0) {
    return ERROR_FILE_CORRUPT;
  }
  *count = static_cast<DWORD>(highest + 1);
  return 0;
}

DWORD CPhoneImage::ReadStream(std::int64_t source, std::int64_t classId, DWORD stream, std::vector<BYTE>& data,
                              bool* found) {
  std::lock_guard guard(m_lock);
  (void)m_readStream.BindInt(1, source);
  (void)m_readStream.BindInt(2, classId);
  (void)m_readStream.BindInt(3, stream);
  bool hasRow = false;
  const DWORD code = m_readStream.Step(&hasRow);
  *found = code == 0 && hasRow;
  if (*found) {
    data = m_readStream.ColumnBlobCopy(0);
  }
  // Reset also ends the read transaction the statement holds; left stepped, it could keep
  // Checkpoint from emptying the log. The bytes were copied above because column memory is not
  // valid after this.
  m_readStream.Reset();
  return code;
}

DWORD CPhoneImage::ReadClassStreams(std::int64_t source, std::int64_t classId, DWORD firstStream, DWORD maxRows,
                                    const StreamVisitor& visitor, DWORD* visited) {
  std::lock_guard guard(m_lock);
  *visited = 0;
  // Prepared on the first slice read rather than in PrepareStatements, then kept for later calls.
  if (!m_readSlice.IsValid()) {
    if (const DWORD code = m_db.Prepare(
            "SELECT stream, data FROM streams WHERE source=?1 AND class=?2 AND stream>=?3 ORDER BY stream LIMIT ?4",
            m_readSlice)) {
      return code;
    }
  }
  CSqliteStatement& query = m_readSlice;
  // The walk can end early, through a stream number out of range or a code from the visitor, so
  // the reset is tied to leaving the function. The next call can then bind again.
  struct SResetOnExit {
    CSqliteStatement& statement;
    ~SResetOnExit() { statement.Reset(); }
  } reset{query};
  (void)query.BindInt(1, source);
  (void)query.BindInt(2, classId);
  (void)query.BindInt(3, firstStream);
  (void)query.BindInt(4, maxRows);
  return query.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
    const std::int64_t stream = row.ColumnInt(0);
    if (stream < 0 || stream > 0xFFFF) {
      // Stream numbers are 16 bits; a row outside that range cannot be addressed.
      return ERROR_FILE_CORRUPT;
    }
    const auto* bytes = static_cast<const BYTE*>(row.ColumnBlob(1));
    // Counted before the visitor runs, so a row whose visitor ends the walk is included. With
    // streams 0, 1 and 5 and maxRows 2, the first slice visits 0 and 1; the next one, asked from
    // 2, visits 5 and counts 1. Fewer than maxRows with code 0 means that no later stream is
    // stored.
    ++*visited;
    return visitor(static_cast<DWORD>(stream), bytes, row.ColumnBytes(1));
  });
}

DWORD CPhoneImage::WriteStream(std::int64_t source, std::int64_t classId, DWORD stream, const void* data,
                               std::size_t size) {
  return UpsertBlob(
      "INSERT INTO streams(source, class, stream, data) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(source, class, stream) DO UPDATE SET data=excluded.data",
      source, classId, stream, data, size);
}

DWORD CPhoneImage::GetSetting(const std::string& name, std::string* value, bool* found) {
  std::lock_guard guard(m_lock);
  *found = false;
  CSqliteStatement query;
  if (const DWORD code = m_db.Prepare("SELECT value FROM settings WHERE name=?1", query)) {
    return code;
  }
  (void)query.BindText(1, name);
  bool hasRow = false;
  if (const DWORD code = query.Step(&hasRow)) {
    return code;
  }
  if (hasRow) {
    *value = query.ColumnText(0);
    *found = true;
  }
  return 0;
}

DWORD CPhoneImage::SetSetting(const std::string& name, const std::string& value) {
  std::lock_guard guard(m_lock);
  // The same steps as in UpsertBlob, written out because the key here is text and there is no
  // source or class to bind.
  if (const DWORD code = CheckFile()) {
    return code;
  }
  CSqliteStatement statement;
  if (const DWORD code = m_db.Prepare(
          "INSERT INTO settings(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value=excluded.value",
          statement)) {
    return code;
  }
  (void)statement.BindText(1, name);
  (void)statement.BindText(2, value);
  if (const DWORD code = statement.Run()) {
    return code;
  }
  BumpGeneration();
  return 0;
}

std::int64_t CPhoneImage::GetSettingInt(const std::string& name, std::int64_t fallback) {
  std::string text;
  bool found = false;
  if (GetSetting(name, &text, &found) != 0 || !found || text.empty()) {
    return fallback;
  }
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "250" gives 250, "0x10" gives 16 and "010" gives 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // The whole text has to be a number: "12ms" stops at the m and gives the fallback. Negative
  // values such as "-5" give it too, so a negative result can only come from the caller's own
  // fallback.
  if (end == nullptr || *end != '\0' || value < 0) {
    return fallback;
  }
  return value;
}
