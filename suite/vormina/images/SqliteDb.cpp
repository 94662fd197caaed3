/*
 * Wraps SQLite's C calls so that failures come back as system error codes. A connection is opened
 * first and then prepares statements; a statement is bound, stepped and read by column, and needs
 * a reset before it is bound for another run. A transaction sits on a connection, asks its write
 * check before taking the write lock, and rolls back on destruction unless its commit succeeded.
 * Moving a handle nulls the source, so one handle has one owner that releases it.
 */
#include "suite/vormina/images/SqliteDb.h"

#include "suite/vormina/VorErrors.h"

// The low byte of an extended code is its primary code, so both kinds share one switch.
// SQLITE_IOERR_READ is 266, and 266 & 0xFF gives 10, which is SQLITE_IOERR.
DWORD SqliteToError(int sqliteCode) {
  switch (sqliteCode & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return 0;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_SHARING_VIOLATION;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
      return ERROR_FILE_CORRUPT;
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return VOR_E_NOT_AN_IMAGE;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN:
      return ERROR_FILE_NOT_FOUND;
    case SQLITE_IOERR:
      // The unmasked code is needed here to tell reads apart. Other I/O failures, such as a failed
      // sync or lock, count as write faults.
      return (sqliteCode == SQLITE_IOERR_READ || sqliteCode == SQLITE_IOERR_SHORT_READ) ? ERROR_READ_FAULT
                                                                                        : ERROR_WRITE_FAULT;
    case SQLITE_TOOBIG:
      return ERROR_ARITHMETIC_OVERFLOW;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
      return ERROR_INVALID_DATA;
    case SQLITE_RANGE:
    case SQLITE_MISUSE:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_INTERRUPT:
      return VOR_E_CANCELLED;
    default:
      return ERROR_VOR_GENERIC;
  }
}

CSqliteStatement::~CSqliteStatement() {
  sqlite3_finalize(m_statement);
}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept {
  // Without this test a self-move would finalize the very statement it is meant to keep.
  if (this != &other) {
    sqlite3_finalize(m_statement);
    m_statement = other.m_statement;
    other.m_statement = nullptr;
  }
  return *this;
}

DWORD CSqliteStatement::BindInt(int index, std::int64_t value) {
  return SqliteToError(sqlite3_bind_int64(m_statement, index, value));
}

DWORD CSqliteStatement::BindText(int index, std::string_view text) {
  return SqliteToError(
      sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

DWORD CSqliteStatement::BindBlob(int index, const void* data, std::size_t size) {
  // A zero-length blob must still be a blob, not NULL: columns are NOT NULL.
  static const BYTE kEmpty = 0;
  return SqliteToError(sqlite3_bind_blob64(m_statement, index, size == 0 ? &kEmpty : data, size, SQLITE_TRANSIENT));
}

DWORD CSqliteStatement::BindNull(int index) {
  return SqliteToError(sqlite3_bind_null(m_statement, index));
}

DWORD CSqliteStatement::Step(bool* hasRow) {
  const int rc = sqlite3_step(m_statement);
  *hasRow = rc == SQLITE_ROW;
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
    return 0;
  }
  return SqliteToError(rc);
}

DWORD CSqliteStatement::Run() {
  bool hasRow = false;
  // Rows are stepped over rather than left pending, because a write statement is complete only
  // once SQLite reports it done.
  do {
    if (const DWORD code = Step(&hasRow)) {
      return code;
    }
  } while (hasRow);
  return 0;
}

void CSqliteStatement::Reset() {
  // The result is dropped because sqlite3_reset repeats the failure of the last step, which Step
  // has already returned. It also keeps the bindings, hence the separate clearing; a parameter not
  // bound again is then NULL.
  sqlite3_reset(m_statement);
  sqlite3_clear_bindings(m_statement);
}

std::int64_t CSqliteStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(m_statement, column);
}

std::string CSqliteStatement::ColumnText(int column) const {
  // The text must be fetched before its length: the fetch may convert the value to UTF-8, and the
  // byte count has to be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
  if (text == nullptr) {
    return {};
  }
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

bool CSqliteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

const void* CSqliteStatement::ColumnBlob(int column) const {
  return sqlite3_column_blob(m_statement, column);
}

std::size_t CSqliteStatement::ColumnBytes(int column) const {
  return static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column));
}

std::vector<BYTE> CSqliteStatement::ColumnBlobCopy(int column) const {
  const auto* data = static_cast<const BYTE*>(ColumnBlob(column));
  const std::size_t size = ColumnBytes(column);
  // SQLite gives a null pointer for an empty blob as well as for NULL, so both yield an empty
  // vector. ColumnIsNull tells them apart.
  if (data == nullptr || size == 0) {
    return {};
  }
  return std::vector<BYTE>(data, data + size);
}

CSqliteDb::~CSqliteDb() {
  Close();
}

CSqliteDb& CSqliteDb::operator=(CSqliteDb&& other) noexcept {
  if (this != &other) {
    Close();
    m_db = other.m_db;
    other.m_db = nullptr;
    m_writeCheck = std::move(other.m_writeCheck);
  }
  return *this;
}

DWORD CSqliteDb::Open(const std::string& path, int flags) {
  Close();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the detailed code and must be
    // closed. The handle is null when SQLite could not allocate it, and then rc is all there is.
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close(db);
    return SqliteToError(extended);
  }
  sqlite3_extended_result_codes(db, 1);
  m_db = db;
  return 0;
}

void CSqliteDb::Close() {
  if (m_db != nullptr) {
    // Statements are owned elsewhere and finalized first; close_v2 copes if one is late.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
}

DWORD CSqliteDb::Prepare(std::string_view sql, CSqliteStatement& statement) const {
  sqlite3_stmt* raw = nullptr;
  // With no tail pointer, text after the first statement is ignored; Exec is the call for several
  // statements. The caller's statement is replaced only on success.
  const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                    nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return SqliteToError(rc);
  }
  statement = CSqliteStatement(raw);
  return 0;
}

DWORD CSqliteDb::Exec(const char* sql) const {
  return SqliteToError(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

// A query without rows succeeds with 0, so it looks the same as a stored 0. On failure *value is
// left untouched.
DWORD CSqliteDb::QueryInt(const char* sql, std::int64_t* value) const {
  CSqliteStatement statement;
  if (const DWORD code = Prepare(sql, statement)) {
    return code;
  }
  bool hasRow = false;
  if (const DWORD code = statement.Step(&hasRow)) {
    return code;
  }
  *value = hasRow ? statement.ColumnInt(0) : 0;
  return 0;
}

std::int64_t CSqliteDb::LastInsertRowId() const {
  return sqlite3_last_insert_rowid(m_db);
}

int CSqliteDb::Changes() const {
  return sqlite3_changes(m_db);
}

std::string CSqliteDb::LastMessage() const {
  if (m_db == nullptr) {
    return {};
  }
  const char* message = sqlite3_errmsg(m_db);
  return message != nullptr ? message : "";
}

CSqliteTransaction::~CSqliteTransaction() {
  if (m_open) {
    (void)m_db.Exec("ROLLBACK");
  }
}

DWORD CSqliteTransaction::Begin() {
  // The check comes before BEGIN, so a refused write does not take the image's write lock.
  if (const DWORD code = m_db.CheckWrite()) {
    return code;
  }
  if (const DWORD code = m_db.Exec("BEGIN IMMEDIATE")) {
    return code;
  }
  // Set only after BEGIN has succeeded. Otherwise a Begin refused because a transaction is already
  // running on the connection would make this object's destructor roll back that other
  // transaction.
  m_open = true;
  return 0;
}

DWORD CSqliteTransaction::Commit() {
  if (const DWORD code = m_db.Exec("COMMIT")) {
    // A failed COMMIT may leave the transaction open (SQLITE_BUSY); the destructor rolls back.
    return code;
  }
  m_open = false;
  return 0;
}
