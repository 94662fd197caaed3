/*
 * Reads the numbered streams of one class from a device source into stream objects and keeps them
 * in an array sorted by number. ReadClass goes straight to ReadStreams, while SafeReadClass runs
 * FillCache first and then decodes through the same ReadStreams. Both steps select the class on
 * the source first, because the later count and cache calls name only the capability. Lookups and
 * changes go through LowerBound, which needs the array ascending and free of duplicate numbers.
 * Code that changes which stream sits under which number also calls NextChangeStamp.
 */
#include "src/phonebook/CClass.h"

#include <algorithm>
#include <new>

#include "platform/win/Tick.h"
#include "src/core/Log.h"
#include "src/device/CInputVorStream.h"
#include "src/phonebook/CCacheProgress2CSafeReadClassProgress.h"
#include "src/phonebook/CItemSlab.h"
#include "src/phonebook/CReadClassProgress2CSafeReadClassProgress.h"
#include "src/phonebook/ChangeStamp.h"
#include "src/phonebook/ClassCachedNotification.h"

namespace {

// Per-stream progress is reported at most this often, plus once at the end.
constexpr DWORD kProgressIntervalMs = 50;

// After these codes SafeReadClass neither tries the stream-by-stream fallback nor decodes; the
// code itself still goes back to the caller.
bool IsCachingStop(DWORD code) {
  return code == VOR_E_CANCELLED || code == VOR_E_NO_SUCH_CLASS || code == VOR_E_CACHE_STEP_END;
}

// The library's progress callbacks during the stream count and the cache fill. Start and end
// carry nothing the reader needs.
void OnProgressStart(void*, DWORD) {}
void OnProgressEnd(void*, DWORD) {}
// The library calls these from inside its own code: nothing may be thrown back into it.
void OnCountProgressCallback(void* context, DWORD value1, DWORD, DWORD, DWORD, DWORD) {
  try {
    static_cast<CClass::CCacheProgress*>(context)->OnCountProgress(value1);
  } catch (...) {
    LogInternalError("Phonebook", "CClass::OnCountProgress");
  }
}
void OnCacheProgressCallback(void* context, DWORD value1, DWORD value2, DWORD value3, DWORD value4,
                             DWORD value5) {
  try {
    static_cast<CClass::CCacheProgress*>(context)->OnCachePosition(value1, value2, value3, value4, value5);
  } catch (...) {
    LogInternalError("Phonebook", "CClass::OnCachePosition");
  }
}

// A progress registration that is removed on every way out.
class CProgressRegistration {
public:
  // The context is handed to the callbacks as a bare pointer, so the progress object must outlive
  // the registration. A number of 0 is taken as no registration, and the destructor then has
  // nothing to remove.
  CProgressRegistration(HSOURCE source, DWORD operation, VORPROGRESSPROC callback, void* context)
      : m_source(source),
        m_number(vorRegisterProgressNotifiaction(source, operation, &OnProgressStart, callback, &OnProgressEnd,
                                                 context)) {}
  ~CProgressRegistration() {
    if (m_number != 0) {
      vorUnregisterProgressNotification(m_source, m_number);
    }
  }
  // A copy would remove the same registration a second time.
  CProgressRegistration(const CProgressRegistration&) = delete;
  CProgressRegistration& operator=(const CProgressRegistration&) = delete;

private:
  HSOURCE m_source;
  DWORD m_number;
};

// Reads the stream count of the selected class of the capability.
DWORD ReadStreamCountParameter(HSOURCE source, DWORD capability, DWORD* count) {
  // `count` is written only on success, so a caller's starting value survives a failure. The class
  // must have been selected on the source before this call.
  DWORD value = 0;
  DWORD size = sizeof(value);
  const DWORD code = vorGetParameter(source, capability, SRCPARAM_STREAMCOUNT, &value, &size);
  if (code == 0) {
    *count = value;
  }
  return code;
}

}  // namespace

// The qualified call names the version that runs: during this destructor the subclass part is
// already gone, so an override could not be reached.
CClass::~CClass() { (void)CClass::FreeContent(); }

DWORD CClass::FreeContent() {
  DWORD result = 0;
  for (auto& [number, stream] : m_streams) {
    if (const DWORD code = stream->FreeContent(); code != 0) {
      ErrorLog("Unable to free stream content, error 0x%08X", code);
      // A later failure replaces an earlier one, so the result is the last code met.
      result = code;
    }
  }
  m_streams.clear();
  (void)NextChangeStamp();
  return result;
}

std::unique_ptr<CClassStream> CClass::CreateStreamObject(DWORD) { return nullptr; }

std::unique_ptr<CClassStream> CClass::ReadStreamObject(DWORD streamNumber, CInputStream& input, CMemBuffer& scratch,
                                                       DWORD& code) {
  std::unique_ptr<CClassStream> stream = CreateStreamObject(streamNumber);
  if (stream) {
    // A decoding error travels in `code` while the object is still returned, which lets
    // ReadStreams keep it with the not-read flag.
    code = stream->ProcessStream(input, scratch);
  }
  return stream;
}

// Failing to select or count the class ends the read at once. Errors of single streams are only
// remembered in `result` while the loop goes on.
DWORD CClass::ReadStreams(HSOURCE source, DWORD classId, CInputVorStream& input, CReadClassProgress* progress) {
  if (const DWORD code = vorSelectClass(source, m_capability, classId); code != 0) {
    ErrorLog("Unable to select 0x%08X class, error 0x%08X", classId, code);
    return code;
  }
  DWORD count = 0;
  if (const DWORD code = ReadStreamCountParameter(source, m_capability, &count); code != 0) {
    ErrorLog("Unable to obtain number of 0x%08X class streams, error 0x%08X", classId, code);
    return code;
  }
  // Stream ids have 16 bits: a larger count cannot be right, and reading it would make
  // billions of objects out of the same streams.
  if (count > kMaxClassStreams) {
    // Reached from 0x10001 streams on; exactly 0x10000 still fit, with indexes 0 to 0xFFFF.
    ErrorLog("Class 0x%08X reports %u streams, more than stream ids can address", classId, count);
    return ERROR_VOR_GENERIC;
  }
  if (progress != nullptr) {
    progress->OnCount(count);
  }

  DWORD result = 0;
  CMemBuffer scratch;
  // Starting at 0 makes the first finished stream report at once, unless the tick count itself is
  // still below 50.
  DWORD lastReport = 0;
  // The entries of the class are carved from slabs, one after the other.
  const CItemSlabScope slabs;
  for (DWORD i = 0; i < count; ++i) {
    std::unique_ptr<CClassStream> stream;
    DWORD code = input.Open(source, m_capability, i);
    if (code != 0) {
      ErrorLog("Unable to initialize stream %d, error 0x%08X", static_cast<int>(i), code);
      // An object is made even though there is nothing to decode, so that the stream can be added
      // with the not-read flag.
      stream = CreateStreamObject(i);
    } else {
      // The input keeps its buffer for the next stream; it is released after the loop.
      stream = ReadStreamObject(i, input, scratch, code);
      if (stream && code != 0) {
        ErrorLog("Stream processing failed with 0x%08X error", code);
      }
    }
    // CClass's own CreateStreamObject returns null, so without a subclass override each stream
    // ends up here.
    if (!stream) {
      ErrorLog("Unable to create stream object");
      result = ERROR_NOT_ENOUGH_MEMORY;
    } else {
      if (code != 0) {
        stream->AddFlags(STREAM_FLAG_NOT_READ);
        result = code;
      }
      // A number already in use returns 0, so a duplicate is dropped below without turning the
      // read into a failure.
      if (const DWORD added = AddStream(stream); added != 0) {
        ErrorLog("Unable to add stream into class, error 0x%08X", added);
        result = added;
      }
      // Not taken over (out of memory, or the number was in use already): it goes.
      if (stream) {
        (void)stream->FreeContent();
        stream.reset();
      }
    }
    // Any object made for the cancelled stream has been through AddStream by now; the streams read
    // before it stay in the class.
    if (result == VOR_E_CANCELLED) {
      TraceLog("Terminating loop on user request");
      break;
    }
    if (progress != nullptr) {
      const DWORD now = GetTickCount();
      // The second test covers the tick count wrapping round. With a last report at 0xFFFFFFF0 and
      // now at 0x10 the difference is 32 ms, below the interval, yet `now` is the smaller value
      // and the position is reported.
      if (now - lastReport >= kProgressIntervalMs || now < lastReport) {
        progress->OnPosition(i + 1);
        lastReport = now;
      }
    }
  }
  // Also runs after a cancelled loop, so a last position equal to the count does not prove that
  // all streams were read.
  if (progress != nullptr) {
    progress->OnPosition(count);
  }
  (void)scratch.Free();
  // One failed stream is enough to skip this call, although the streams that were added stay.
  if (result == 0) {
    OnReadComplete();
  }
  return result;
}

// Turns an allocation failure during the read into an error code. Streams added before it stay in
// the class.
DWORD CClass::ReadClass(HSOURCE source, DWORD classId, CReadClassProgress* progress) {
  try {
    CInputVorStream input;
    const DWORD code = ReadStreams(source, classId, input, progress);
    if (code != 0) {
      ErrorLog("ReadClass() failed with 0x%08X error", code);
    }
    (void)input.Close();
    return code;
  } catch (const std::bad_alloc&) {
    ErrorLog("ReadClass() failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CClass::FillCache(HSOURCE source, DWORD classId, bool invalidate, CCacheProgress* progress) {
  if (const DWORD code = vorSelectClass(source, m_capability, classId); code != 0) {
    ErrorLog("Unable to select 0x%08X class, error 0x%08X", classId, code);
    return code;
  }
  if (invalidate) {
    TraceLog("Invalidating 0x%08X class", classId);
    if (const DWORD code = vorCacheControl(source, m_capability, VOR_CACHE_INVALIDATE); code != 0) {
      ErrorLog("Invalidating failed with 0x%08X error", code);
      // Apart from a cancel, a failed invalidation is only logged and caching goes on.
      if (code == VOR_E_CANCELLED) {
        return code;
      }
    }
  }

  DWORD count = 0;
  DWORD code = 0;
  {
    // The registration ends with the count, before the cache pass gets its own.
    std::unique_ptr<CProgressRegistration> registration;
    if (progress != nullptr) {
      registration = std::make_unique<CProgressRegistration>(source, m_capability, &OnCountProgressCallback,
                                                             static_cast<void*>(progress));
    }
    code = ReadStreamCountParameter(source, m_capability, &count);
  }
  if (code != 0) {
    ErrorLog("Unable to obtain number of streams, error 0x%08X", code);
    return code;
  }
  if (progress != nullptr) {
    progress->OnCount(count);
  }
  // An empty class has nothing to cache and counts as success, so SafeReadClass carries on to
  // ReadStreams.
  if (count == 0) {
    return 0;
  }
  // Lives until the function returns, so it covers the whole cache pass below.
  std::unique_ptr<CProgressRegistration> registration;
  if (progress != nullptr) {
    registration = std::make_unique<CProgressRegistration>(source, m_capability, &OnCacheProgressCallback,
                                                           static_cast<void*>(progress));
  }
  // With no buffer the library reads the whole class into its cache and reports the size.
  DWORD size = 0;
  code = vorReadStream(source, m_capability, 0, 0, 0, nullptr, &size);
  if (code != 0) {
    ErrorLog("Unable to cache 0x%08X class, error 0x%08X", classId, code);
  }
  return code;
}

// The code from FillCache picks the path: 0 leads on to ReadStreams, a stop code ends the read,
// and any other error first tries the fallback. The same variable then carries the outcome of each
// later step.
DWORD CClass::SafeReadClass(HSOURCE source, DWORD classId, bool invalidate, CSafeReadClassProgress* progress) {
  try {
    CInputVorStream input;
    std::unique_ptr<CCacheProgress2CSafeReadClassProgress> cacheProgress;
    if (progress != nullptr) {
      // Without a caller's progress this stays null, and FillCache then registers no callbacks.
      cacheProgress = std::make_unique<CCacheProgress2CSafeReadClassProgress>(*progress);
    }
    DWORD code = FillCache(source, classId, invalidate, cacheProgress.get());

    bool resetMode = false;
    if (IsCachingStop(code)) {
      TraceLog("Class 0x%08X caching has been terminated by the user", classId);
    } else {
      if (code != 0) {
        // A failed query puts this back to 1, so only a source that answers 0 rules the fallback
        // out. The caching error then remains the result.
        DWORD fallback = 1;
        DWORD size = sizeof(fallback);
        if (vorGetParameter(source, m_capability, SRCPARAM_PERSTREAMFALLBACK, &fallback, &size) != 0) {
          fallback = 1;
        }
        if (fallback != 0) {
          // Replaces the caching error: when the source accepts the mode, `code` becomes 0 and the
          // streams are read; when it refuses, the refusal is the result.
          code = vorCacheControl(source, m_capability, VOR_CACHE_STREAM_BY_STREAM);
          resetMode = code == 0;
        }
      }
      if (code == 0) {
        std::unique_ptr<CReadClassProgress2CSafeReadClassProgress> readProgress;
        if (progress != nullptr) {
          readProgress = std::make_unique<CReadClassProgress2CSafeReadClassProgress>(*progress);
        }
        code = ReadStreams(source, classId, input, readProgress.get());
        if (code != 0) {
          ErrorLog("Unable to read 0x%08X class streams, error 0x%08X occured", classId, code);
        }
        // Runs after a failed read as well, so that the stream-by-stream mode does not stay on for
        // later use of the source.
        if (resetMode) {
          (void)vorCacheControl(source, m_capability, VOR_CACHE_NORMAL);
        }
      }
    }
    if (code != 0) {
      ErrorLog("SafeReadClass() failed with 0x%08X error", code);
    }
    (void)input.Close();
    // A single stream that could not be read makes `code` nonzero, and no notification goes out.
    if (code == 0) {
      NotifyClassCached(source, classId);
    }
    return code;
  } catch (const std::bad_alloc&) {
    ErrorLog("SafeReadClass() failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CClass::AddStream(std::unique_ptr<CClassStream>& stream) {
  if (!stream) {
    return ERROR_INVALID_PARAMETER;
  }
  try {
    const DWORD number = stream->GetStreamId();
    // The number comes from the stream itself, not from the caller. Streams arriving in ascending
    // order land at the end, so no slots have to move.
    auto where = LowerBound(number);
    if (where != m_streams.end() && where->first == number) {
      return 0;
    }
    m_streams.emplace(where, number, std::move(stream));
    (void)NextChangeStamp();
    return 0;
  } catch (const std::bad_alloc&) {
    ErrorLog("CClass::AddStream() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// The array is in order already, so a plain copy is enough. The pointers are borrowed and must not
// be used after the class has freed its streams.
DWORD CClass::GetSortedStreams(std::vector<CClassStream*>& streams) const {
  streams.clear();
  try {
    streams.reserve(m_streams.size());
    for (const auto& [number, stream] : m_streams) {
      streams.push_back(stream.get());
    }
    return 0;
  } catch (const std::bad_alloc&) {
    streams.clear();
    ErrorLog("CClass::GetSortedStreams() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

void CClass::GetStreamsInRange(std::vector<CClassStream*>& streams, DWORD low, DWORD high) const {
  streams.clear();
  if (low > high) {
    return;
  }
  // Both ends count: with 1, 4 and 7 held, low 2 and high 7 give 4 and 7.
  for (auto it = LowerBound(low); it != m_streams.end() && it->first <= high; ++it) {
    streams.push_back(it->second.get());
  }
}

std::unique_ptr<CClassStream> CClass::RemoveStream(DWORD streamNumber) {
  auto it = LowerBound(streamNumber);
  if (it == m_streams.end() || it->first != streamNumber) {
    return nullptr;
  }
  // Moved out first, because erasing the slot would destroy a stream it still owned.
  std::unique_ptr<CClassStream> stream = std::move(it->second);
  m_streams.erase(it);
  (void)NextChangeStamp();
  return stream;
}

// A null stream means removal. The stream's own id is neither checked nor set here, so the caller
// has to keep it equal to the number.
std::unique_ptr<CClassStream> CClass::SetStream(DWORD streamNumber, std::unique_ptr<CClassStream> stream) {
  if (!stream) {
    return RemoveStream(streamNumber);
  }
  auto where = LowerBound(streamNumber);
  (void)NextChangeStamp();
  if (where == m_streams.end() || where->first != streamNumber) {
    m_streams.emplace(where, streamNumber, std::move(stream));
    return nullptr;
  }
  std::unique_ptr<CClassStream> previous = std::move(where->second);
  where->second = std::move(stream);
  return previous;
}

void CClass::GetStreams(StreamMap& streams) const {
  streams.clear();
  for (const auto& [number, stream] : m_streams) {
    // The source is ascending, so the end is the right hint each time and no search of the map is
    // needed.
    streams.emplace_hint(streams.end(), number, stream.get());
  }
}

void CClass::SetStreamsModified(bool state, DWORD limit) {
  // The order lets the walk stop at the first number that reaches the limit; a limit of 0 touches
  // nothing.
  for (auto it = m_streams.begin(); it != m_streams.end() && it->first < limit; ++it) {
    it->second->SetModified(state);
  }
}

void CClass::ClearStream(CClassStream& stream) {
  // Keeps an entry that is already empty from being marked modified.
  if (stream.IsEmpty()) {
    return;
  }
  stream.SetModified(true);
  (void)stream.FreeContent();
}

CClassStream* CClass::FindStream(DWORD streamNumber) const {
  auto it = LowerBound(streamNumber);
  // LowerBound may land on the next higher number, so the number is compared before the stream is
  // handed out.
  return it == m_streams.end() || it->first != streamNumber ? nullptr : it->second.get();
}

// Binary search: with 1, 4 and 7 held, 5 gives the slot of 7 and 8 gives the end. Callers must
// test for the end before looking at the slot.
CClass::StreamSlots::iterator CClass::LowerBound(DWORD streamNumber) {
  return std::lower_bound(m_streams.begin(), m_streams.end(), streamNumber,
                          [](const StreamSlot& slot, DWORD number) { return slot.first < number; });
}

// The comparison must stay the same as in the version above, or lookups and inserts would disagree
// about positions.
CClass::StreamSlots::const_iterator CClass::LowerBound(DWORD streamNumber) const {
  return std::lower_bound(m_streams.begin(), m_streams.end(), streamNumber,
                          [](const StreamSlot& slot, DWORD number) { return slot.first < number; });
}

bool CClass::SwapStreams(DWORD first, DWORD second) {
  auto a = LowerBound(first);
  auto b = LowerBound(second);
  // Both numbers are checked before anything moves, so a false result leaves the class unchanged.
  if (a == m_streams.end() || a->first != first || b == m_streams.end() || b->first != second) {
    return false;
  }
  std::swap(a->second, b->second);
  (void)NextChangeStamp();
  // The slots keep their numbers and only the streams trade places, so each stream takes the id of
  // its new slot. After swapping 3 and 9, the stream that was under 9 sits under 3 with id 3.
  a->second->SetStreamId(first);
  b->second->SetStreamId(second);
  return true;
}
