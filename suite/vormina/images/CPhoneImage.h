// One phone image file opened by this process: its SQLite connection, the lock that
// serialises every use of it, and the queries on sources, parameters and streams.
//
// Every public function takes the image's lock for its whole run, so each is atomic with
// respect to the other threads of this process; each write is one transaction, so it is
// atomic for other processes too (the image tool, a second host). Nothing here calls back
// into the caller while holding the lock, except the row visitor of ReadClassStreams, which
// must not call into this image.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/images/SqliteDb.h"

// What an image says about one of its sources.
struct SImageSourceInfo {
  std::int64_t rowId = 0;
  std::string key;                    // the source's name inside the image ("phone", "sim")
  std::int64_t parentRowId = 0;       // 0: no parent
  VOR_UNIQUE_ID uniqueId;
  std::u16string label;
  DWORD state = 0;
  DWORD platform = 0;
  DWORD status = 0;
  std::map<DWORD, DWORD> capabilities;  // capability -> value of the capability test
  std::vector<DWORD> classes;           // in the image's order
};

class CPhoneImage {
public:
  ~CPhoneImage();
  CPhoneImage(const CPhoneImage&) = delete;
  CPhoneImage& operator=(const CPhoneImage&) = delete;

  // Opens an existing image and checks it (CheckImage). On failure *message says why in a
  // sentence for the user. An image this process cannot write (a read-only file or folder, a
  // read-only mount, another user's file) is opened read-only: everything reads, every write
  // is refused with ERROR_ACCESS_DENIED and the file stays as it is.
  [[nodiscard]] static DWORD Open(const std::string& path, std::unique_ptr<CPhoneImage>* image,
                                  std::string* message);
  // Creates a new, empty image; fails with ERROR_FILE_EXISTS when the path exists.
  [[nodiscard]] static DWORD Create(const std::string& path, std::unique_ptr<CPhoneImage>* image);

  const std::string& Path() const { return m_path; }
  bool IsReadOnly() const { return m_readOnly; }
  // Whether a write can reach the image's file: 0; ERROR_ACCESS_DENIED for a read-only image;
  // VOR_E_NO_SUCH_SOURCE (55) once the file was deleted (the data would go into a file nobody
  // can open again) or another file took its place at the path. A file moved with its folder
  // is still the image's file. Every write transaction on Db() runs it first.
  [[nodiscard]] DWORD CheckFile() const;
  // Folds the write-ahead log into the file and empties it, so the file alone holds every
  // commit. 0 also for a read-only image or a file that is gone (nothing to fold in);
  // ERROR_SHARING_VIOLATION while another connection keeps part of the log in use.
  [[nodiscard]] DWORD Checkpoint();
  // The connection, for callers that hold Lock() (the image tool, the telephony and file
  // system parts of the library).
  const CSqliteDb& Db() const { return m_db; }
  CCriticalSection& Lock() { return m_lock; }

  // Changes whenever this image's content may have changed: every commit made through this
  // object, and any commit by another connection seen by Refresh().
  std::uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }
  void BumpGeneration() { m_generation.fetch_add(1, std::memory_order_acq_rel); }
  // Looks whether another connection (process) has committed since the last look; if so,
  // bumps the generation and sets *changed.
  [[nodiscard]] DWORD Refresh(bool* changed);

  // Every source of the image in the image's order. On failure sources may hold only some.
  [[nodiscard]] DWORD LoadSources(std::vector<SImageSourceInfo>& sources);

  // *found is false (and the code 0) when the image holds no such parameter.
  [[nodiscard]] DWORD GetParam(std::int64_t source, std::int64_t classId, DWORD param, std::vector<BYTE>& value,
                               bool* found);
  [[nodiscard]] DWORD SetParam(std::int64_t source, std::int64_t classId, DWORD param, const void* data,
                               std::size_t size);

  // Streams of a class are numbered 0 .. count - 1; the count is one past the highest stored
  // number, so a number below it without a row is an empty stream. A class with a row
  // numbered outside 0 .. kMaxStreamNumber is damaged: ERROR_FILE_CORRUPT, count 0.
  static constexpr std::int64_t kMaxStreamNumber = 0xFFFF;
  [[nodiscard]] DWORD StreamCount(std::int64_t source, std::int64_t classId, DWORD* count);
  // *found false when no row holds the stream.
  [[nodiscard]] DWORD ReadStream(std::int64_t source, std::int64_t classId, DWORD stream, std::vector<BYTE>& data,
                                 bool* found);
  // Visits at most maxRows stored streams of a class numbered firstStream or higher, in
  // ascending order; *visited tells how many. The visitor gets the number and the bytes
  // (valid during the call) and returns 0 to go on, or a code that ends the walk and becomes
  // the result. Reading a large class in slices keeps the lock short and lets a caller
  // report progress and stop between slices.
  using StreamVisitor = std::function<DWORD(DWORD stream, const BYTE* data, std::size_t size)>;
  [[nodiscard]] DWORD ReadClassStreams(std::int64_t source, std::int64_t classId, DWORD firstStream, DWORD maxRows,
                                       const StreamVisitor& visitor, DWORD* visited);
  // Replaces the stream's content in one transaction.
  [[nodiscard]] DWORD WriteStream(std::int64_t source, std::int64_t classId, DWORD stream, const void* data,
                                  std::size_t size);

  // Settings of the image (simulation timings and the like). *found false when unset.
  [[nodiscard]] DWORD GetSetting(const std::string& name, std::string* value, bool* found);
  [[nodiscard]] DWORD SetSetting(const std::string& name, const std::string& value);
  // The setting as a number, fallback when unset or not a number.
  std::int64_t GetSettingInt(const std::string& name, std::int64_t fallback);

private:
  CPhoneImage() = default;
  [[nodiscard]] DWORD PrepareStatements();
  // Runs an INSERT ... ON CONFLICT whose parameters are source, class, key and the blob.
  [[nodiscard]] DWORD UpsertBlob(const char* sql, std::int64_t source, std::int64_t classId, DWORD key,
                                 const void* data, std::size_t size);

  std::string m_path;
  CSqliteDb m_db;
  CCriticalSection m_lock;
  std::atomic<std::uint64_t> m_generation{1};
  std::int64_t m_dataVersion = -1;
  bool m_readOnly = false;
  // The image's file (a path-only descriptor), kept to see whether it is still linked and
  // still the one at the path.
  int m_fileFd = -1;
  [[nodiscard]] DWORD OpenFileIdentity();
  // The statements of the hot paths, prepared once.
  CSqliteStatement m_readStream;
  CSqliteStatement m_readSlice;
  CSqliteStatement m_streamCount;
  CSqliteStatement m_dataVersionQuery;
};

// Milliseconds since 1970 (wall clock: comparable between processes).
std::int64_t WallClockMs();
