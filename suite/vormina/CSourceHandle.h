// One opened data source (an HSOURCE) and what belongs to it: the selected class of each
// capability, cache modes, pending stream writes, progress registrations, the request to
// stop the running operation, and the device's own session (IDeviceSession).
//
// Handle values carry a kind in the top byte and a serial below it; a value is never
// handed out twice in a row, so a closed or made-up value is not found and rejected.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/VorminaApi.h"

// Bytes written into a stream and not committed yet, for the class selected at the first write.
struct SPendingStream {
  DWORD classId = 0;
  std::vector<BYTE> data;
};

struct SProgressRegistration {
  DWORD number = 0;
  DWORD operation = 0;
  VORPROGRESSSTARTPROC start = nullptr;
  VORPROGRESSPROC progress = nullptr;
  VORPROGRESSENDPROC end = nullptr;
  void* context = nullptr;
};

class CSourceHandle {
public:
  CSourceHandle(HSOURCE value, std::shared_ptr<IDeviceSource> source, std::unique_ptr<IDeviceSession> session)
      : m_value(value), m_source(std::move(source)), m_session(std::move(session)) {}

  HSOURCE Value() const { return m_value; }
  const std::shared_ptr<IDeviceSource>& Source() const { return m_source; }
  // Used with Mutex() held.
  IDeviceSession& Session() const { return *m_session; }

  // Re-entrant: progress callbacks run with it held and may call back on the same handle.
  std::recursive_mutex& Mutex() { return m_mutex; }

  // Guarded by Mutex().
  std::map<DWORD, DWORD> m_selected;      // capability -> class
  std::map<DWORD, DWORD> m_cacheModes;    // capability -> VOR_CACHE_*
  std::map<std::pair<DWORD, DWORD>, SPendingStream> m_pending;  // (capability, stream)
  std::vector<SProgressRegistration> m_progress;
  // The content a size-only read saw (vorReadStream without a buffer): the reads of that
  // stream's content that follow get these bytes until they reach its end, so size and
  // content are one version even when the stream is committed anew in between.
  struct SSizedRead {
    bool valid = false;
    DWORD capability = 0;
    DWORD classId = 0;
    DWORD stream = 0;
    std::vector<BYTE> bytes;
  } m_sized;

  // Set by vorTerminateSourceOp from any thread; the operation that sees it ends with 11006
  // and clears it.
  std::atomic<bool> m_terminate{false};

  // The stop request, if one came: taken, and the operation answers 11006.
  bool TakeTerminate() {
    // A plain load first: the common case then costs no read-modify-write.
    return m_terminate.load(std::memory_order_relaxed) && m_terminate.exchange(false);
  }
  // The cache mode of a capability (VOR_CACHE_*). Guarded by Mutex().
  DWORD CacheMode(DWORD capability) const;

private:
  const HSOURCE m_value;
  const std::shared_ptr<IDeviceSource> m_source;
  const std::unique_ptr<IDeviceSession> m_session;
  std::recursive_mutex m_mutex;
};

class CHandleTable {
public:
  static CHandleTable& Instance();

  [[nodiscard]] HSOURCE Add(std::shared_ptr<IDeviceSource> source, std::unique_ptr<IDeviceSession> session);
  // Null for a value this table did not hand out or that is closed.
  std::shared_ptr<CSourceHandle> Find(HSOURCE value);
  // The removed handle, null when there was none.
  std::shared_ptr<CSourceHandle> Remove(HSOURCE value);
  // Every open handle on a source.
  std::vector<std::shared_ptr<CSourceHandle>> HandlesOf(DWORD sourceId);
  std::vector<std::shared_ptr<CSourceHandle>> All();
  std::size_t Count();

  static constexpr DWORD kKindMask = 0xFF000000u;
  static constexpr DWORD kSourceKind = 0x53000000u;

private:
  CHandleTable() = default;
  std::mutex m_mutex;
  std::map<HSOURCE, std::shared_ptr<CSourceHandle>> m_handles;
  DWORD m_serial = 0;
  // Bumped by every Remove: a thread's remembered last lookup is good only while it stands.
  std::atomic<std::uint64_t> m_removals{0};
};

// Tells the progress registrations of a handle that an operation on a capability starts
// (construction), how far it is (Report) and that it ended (destruction). Callbacks run on
// the calling thread with the handle's lock held.
class CProgressScope {
public:
  CProgressScope(CSourceHandle& handle, DWORD capability);
  ~CProgressScope();
  CProgressScope(const CProgressScope&) = delete;
  CProgressScope& operator=(const CProgressScope&) = delete;
  void Report(DWORD position, DWORD total);

private:
  // A copy, so a callback may register or unregister while the list is walked.
  std::vector<SProgressRegistration> Matching() const;
  CSourceHandle& m_handle;
  DWORD m_capability;
};
