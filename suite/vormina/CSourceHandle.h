// One opened data source (an HSOURCE) and what belongs to it: the selected class of each
// capability, cache modes, the class cache, pending stream writes, progress registrations
// and the request to stop the running operation.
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

#include "suite/vormina/images/CImageSource.h"
#include "suite/vormina/VorminaApi.h"

// The streams of one class as the image held them: all bytes in one buffer, and per stream
// number (0 .. count - 1) where its bytes are.
struct SClassCache {
  struct SSpan {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  DWORD classId = 0;
  std::uint64_t generation = 0;
  // When it was last compared with the image (monotonic clock, ms).
  std::int64_t checkedMs = 0;
  std::vector<BYTE> bytes;
  std::vector<SSpan> spans;
};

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
  CSourceHandle(HSOURCE value, std::shared_ptr<CImageSource> source)
      : m_value(value), m_source(std::move(source)), m_image(m_source->Image()) {}

  HSOURCE Value() const { return m_value; }
  const std::shared_ptr<CImageSource>& Source() const { return m_source; }
  // The image the handle was opened on. It stays the same for the handle's life, also when
  // the file is replaced meanwhile (later opens get the new one).
  CPhoneImage& Image() const { return *m_image; }

  // Re-entrant: progress callbacks run with it held and may call back on the same handle.
  std::recursive_mutex& Mutex() { return m_mutex; }

  // Guarded by Mutex().
  std::map<DWORD, DWORD> m_selected;      // capability -> class
  std::map<DWORD, DWORD> m_cacheModes;    // capability -> VOR_CACHE_*
  std::map<DWORD, SClassCache> m_caches;  // capability -> cache of its selected class
  std::map<std::pair<DWORD, DWORD>, SPendingStream> m_pending;  // (capability, stream)
  std::vector<SProgressRegistration> m_progress;

  // Set by vorTerminateSourceOp from any thread; the operation that sees it ends with 11006
  // and clears it.
  std::atomic<bool> m_terminate{false};

private:
  const HSOURCE m_value;
  const std::shared_ptr<CImageSource> m_source;
  const std::shared_ptr<CPhoneImage> m_image;
  std::recursive_mutex m_mutex;
};

class CHandleTable {
public:
  static CHandleTable& Instance();

  [[nodiscard]] HSOURCE Add(std::shared_ptr<CImageSource> source);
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
