// RAII owners of a SQLite connection and its prepared statements, with SQLite's result codes
// turned into the system's 32-bit error codes.
//
// Nothing here throws: every call that can fail returns the code and leaves the object
// usable (a failed step resets nothing; a failed open leaves the connection closed).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

// ERROR_* / VOR_E_* for a SQLite result code (primary or extended); 0 for SQLITE_OK,
// SQLITE_ROW and SQLITE_DONE.
[[nodiscard]] DWORD SqliteToError(int sqliteCode);

class CSqliteStatement {
public:
  CSqliteStatement() = default;
  explicit CSqliteStatement(sqlite3_stmt* statement) : m_statement(statement) {}
  ~CSqliteStatement();
  CSqliteStatement(const CSqliteStatement&) = delete;
  CSqliteStatement& operator=(const CSqliteStatement&) = delete;
  CSqliteStatement(CSqliteStatement&& other) noexcept : m_statement(other.m_statement) {
    other.m_statement = nullptr;
  }
  CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;

  bool IsValid() const { return m_statement != nullptr; }
  sqlite3_stmt* Get() const { return m_statement; }

  // Binding starts at index 1 as in SQLite. Texts and blobs are copied by SQLite.
  [[nodiscard]] DWORD BindInt(int index, std::int64_t value);
  [[nodiscard]] DWORD BindText(int index, std::string_view text);
  [[nodiscard]] DWORD BindBlob(int index, const void* data, std::size_t size);
  [[nodiscard]] DWORD BindNull(int index);

  // One step: *hasRow tells whether a row is there. A failure is the mapped code.
  [[nodiscard]] DWORD Step(bool* hasRow);
  // Steps until done, for statements that return no rows.
  [[nodiscard]] DWORD Run();
  // Steps through the rows, calling row(*this) for each; row returns a code. Stops at the
  // first failed step or non-zero code from row and returns it; 0 after the last row. The
  // statement is not reset.
  template <typename RowFn>
  [[nodiscard]] DWORD ForEachRow(RowFn&& row) {
    for (;;) {
      bool hasRow = false;
      if (const DWORD code = Step(&hasRow)) {
        return code;
      }
      if (!hasRow) {
        return 0;
      }
      if (const DWORD code = row(*this)) {
        return code;
      }
    }
  }
  // Makes the statement ready to run again and forgets the bindings.
  void Reset();

  std::int64_t ColumnInt(int column) const;
  std::string ColumnText(int column) const;
  bool ColumnIsNull(int column) const;
  // The blob's bytes stay valid until the next step, reset or column call of this statement.
  const void* ColumnBlob(int column) const;
  std::size_t ColumnBytes(int column) const;
  std::vector<BYTE> ColumnBlobCopy(int column) const;

private:
  sqlite3_stmt* m_statement = nullptr;
};

class CSqliteDb {
public:
  CSqliteDb() = default;
  ~CSqliteDb();
  CSqliteDb(const CSqliteDb&) = delete;
  CSqliteDb& operator=(const CSqliteDb&) = delete;
  CSqliteDb(CSqliteDb&& other) noexcept : m_db(other.m_db), m_writeCheck(std::move(other.m_writeCheck)) {
    other.m_db = nullptr;
  }
  CSqliteDb& operator=(CSqliteDb&& other) noexcept;

  // flags: SQLITE_OPEN_* (READWRITE, CREATE, READONLY). The connection is opened without
  // shared cache and with extended result codes.
  [[nodiscard]] DWORD Open(const std::string& path, int flags);
  void Close();
  bool IsOpen() const { return m_db != nullptr; }
  sqlite3* Get() const { return m_db; }

  [[nodiscard]] DWORD Prepare(std::string_view sql, CSqliteStatement& statement) const;
  // Runs one or more statements that return no rows.
  [[nodiscard]] DWORD Exec(const char* sql) const;
  // The first column of the first row of a one-value query (a PRAGMA, a count).
  [[nodiscard]] DWORD QueryInt(const char* sql, std::int64_t* value) const;
  std::int64_t LastInsertRowId() const;
  int Changes() const;
  // SQLite's message for the last failure of this connection (empty when none).
  std::string LastMessage() const;

  // A check run before every write transaction (and by owners before single-statement
  // writes): 0 lets the write go on, any other code is the write's result. The owner of a
  // file uses it to refuse writes that could not reach the file any more.
  using WriteCheck = std::function<DWORD()>;
  void SetWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }
  [[nodiscard]] DWORD CheckWrite() const { return m_writeCheck ? m_writeCheck() : 0; }

private:
  sqlite3* m_db = nullptr;
  WriteCheck m_writeCheck;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when destroyed without Commit. IMMEDIATE takes the
// write lock at the start, so a busy image fails (or waits out the busy time-out) before any
// work is done rather than at commit.
class CSqliteTransaction {
public:
  explicit CSqliteTransaction(const CSqliteDb& db) : m_db(db) {}
  ~CSqliteTransaction();
  CSqliteTransaction(const CSqliteTransaction&) = delete;
  CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

  [[nodiscard]] DWORD Begin();
  [[nodiscard]] DWORD Commit();

private:
  const CSqliteDb& m_db;
  bool m_open = false;
};
