#include "suite/vormina/images/CImageSession.h"

#include <time.h>

#include <algorithm>

#include "suite/vormina/CNotifier.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/images/Telephony.h"

namespace {

// Rows read per slice when a class is cached: the lock is let go and the stop request
// looked at between slices.
constexpr DWORD kCacheSlice = 256;
// A cached class is compared with the file at most this often. Asking the file costs a lock
// round trip (several microseconds), which a read of thousands of streams must not pay per
// stream; changes made through this process invalidate at once, changes by another process
// (the image tool) are seen within this time.
constexpr std::int64_t kCacheCheckIntervalMs = 20;

// The coarse clock is enough for that and costs less than the precise one.
std::int64_t SteadyMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

DWORD CImageSession::GetParameter(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD classId,
                                  DWORD parameterId, std::vector<BYTE>& value) {
  CPhoneImage& image = *m_source->Image();
  bool found = false;
  if (classId != SRCCLASS_GLOBAL) {
    if (const DWORD code = image.GetParam(m_source->RowId(), classId, parameterId, value, &found)) {
      return code;
    }
  }
  if (!found) {
    if (const DWORD code = image.GetParam(m_source->RowId(), kSourceWideClass, parameterId, value, &found)) {
      return code;
    }
  }
  if (parameterId == SRCPARAM_DISABLEDOPS && image.IsReadOnly()) {
    // A class of an image this process cannot write is read-only whatever the image says.
    if (!found) {
      value.assign(4, 0);
      found = true;
    }
    if (!value.empty()) {
      value[0] |= 0x1;
    }
  }
  return found ? 0 : VOR_E_UNSUPPORTED_PARAM;
}

DWORD CImageSession::SetParameter(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD classId,
                                  DWORD parameterId, const void* data, DWORD size) {
  const std::int64_t row = classId == SRCCLASS_GLOBAL ? kSourceWideClass : static_cast<std::int64_t>(classId);
  return m_source->Image()->SetParam(m_source->RowId(), row, parameterId, data, size);
}

DWORD CImageSession::StreamCount(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD classId, DWORD* count) {
  return telephony::StreamCount(*m_source->Image(), m_source->RowId(), classId, count);
}

DWORD CImageSession::EnsureClassCache(CSourceHandle& handle, DWORD capability, DWORD classId, SClassCache** cache) {
  CPhoneImage* image = m_image.get();
  const auto failed = m_failedFills.find(capability);
  if (failed != m_failedFills.end() && failed->second.classId == classId) {
    SFailedFill& fill = failed->second;
    const std::int64_t now = SteadyMs();
    if (now - fill.checkedMs >= kCacheCheckIntervalMs) {
      bool changed = false;
      (void)image->Refresh(&changed);
      fill.checkedMs = now;
    }
    if (fill.generation == image->Generation()) {
      return fill.code;
    }
    m_failedFills.erase(failed);
  }
  const DWORD code = FillClassCache(handle, capability, classId, cache);
  // A stop asked for, or memory short, is not the class's fault: the next read tries again.
  if (code != 0 && code != VOR_E_CANCELLED && code != ERROR_NOT_ENOUGH_MEMORY) {
    m_failedFills[capability] = SFailedFill{classId, image->Generation(), SteadyMs(), code};
  }
  return code;
}

DWORD CImageSession::FillClassCache(CSourceHandle& handle, DWORD capability, DWORD classId, SClassCache** cache) {
  const std::shared_ptr<CImageSource>& source = m_source;
  CPhoneImage* image = m_image.get();
  auto found = m_caches.find(capability);
  if (found != m_caches.end() && found->second.classId == classId) {
    SClassCache& existing = found->second;
    const std::int64_t now = SteadyMs();
    if (now - existing.checkedMs >= kCacheCheckIntervalMs) {
      bool changed = false;
      if (const DWORD code = image->Refresh(&changed)) {
        return code;
      }
      existing.checkedMs = now;
    }
    if (existing.generation == image->Generation()) {
      *cache = &existing;
      return 0;
    }
  }
  // The buffers of the old content are used again: a class read over and over then costs no
  // new memory.
  SClassCache filled;
  if (found != m_caches.end()) {
    filled.bytes = std::move(found->second.bytes);
    filled.spans = std::move(found->second.spans);
    filled.bytes.clear();
    filled.spans.clear();
    m_caches.erase(found);
  }
  bool changed = false;
  if (const DWORD code = image->Refresh(&changed)) {
    return code;
  }
  filled.classId = classId;
  filled.generation = image->Generation();
  filled.checkedMs = SteadyMs();
  DWORD count = 0;
  if (const DWORD code = image->StreamCount(source->RowId(), classId, &count)) {
    return code;
  }
  filled.spans.resize(count);
  CProgressScope progress(handle, capability);
  progress.Report(0, count);
  DWORD next = 0;
  for (;;) {
    if (handle.TakeTerminate()) {
      return VOR_E_CANCELLED;
    }
    DWORD visited = 0;
    const DWORD code = image->ReadClassStreams(
        source->RowId(), classId, next, kCacheSlice,
        [&](DWORD stream, const BYTE* data, std::size_t size) -> DWORD {
          if (stream >= filled.spans.size()) {
            return 0;  // written after the count was taken; the next check sees it
          }
          filled.spans[stream] = SClassCache::SSpan{filled.bytes.size(), size};
          filled.bytes.insert(filled.bytes.end(), data, data + size);
          next = stream + 1;
          return 0;
        },
        &visited);
    if (code != 0) {
      return code;
    }
    if (visited < kCacheSlice) {
      break;
    }
    if (next == visited && next < count) {
      // After the first slice the size of the whole class can be guessed well. Only a guess:
      // it never asks for more than a class of ordinary entries takes, and the buffer grows
      // as it must past that.
      constexpr std::size_t kMaxGuessBytes = 64u << 20;
      const std::size_t guess = filled.bytes.size() / visited * count + filled.bytes.size() / 8;
      filled.bytes.reserve(std::min(guess, kMaxGuessBytes));
    }
    progress.Report(next, count);
  }
  progress.Report(count, count);
  *cache = &m_caches.emplace(capability, std::move(filled)).first->second;
  return 0;
}

DWORD CImageSession::ReadStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) {
  const std::shared_ptr<CImageSource>& source = m_source;
  CPhoneImage& image = *m_image;
  if (telephony::IsLiveRead(classId)) {
    if (const DWORD code = telephony::Read(image, source->RowId(), classId, stream, scratch)) {
      return code;
    }
    *content = scratch.data();
    *size = scratch.size();
    return 0;
  }
  if (handle.CacheMode(capability) == VOR_CACHE_STREAM_BY_STREAM) {
    DWORD count = 0;
    if (const DWORD code = image.StreamCount(source->RowId(), classId, &count)) {
      return code;
    }
    if (stream >= count) {
      return VOR_E_NO_SUCH_STREAM;
    }
    bool found = false;
    if (const DWORD code = image.ReadStream(source->RowId(), classId, stream, scratch, &found)) {
      return code;
    }
    if (!found) {
      scratch.clear();
    }
    *content = scratch.data();
    *size = scratch.size();
    return 0;
  }
  SClassCache* cache = nullptr;
  if (const DWORD code = EnsureClassCache(handle, capability, classId, &cache)) {
    return code;
  }
  if (stream >= cache->spans.size()) {
    return VOR_E_NO_SUCH_STREAM;
  }
  const SClassCache::SSpan span = cache->spans[stream];
  *content = cache->bytes.data() + span.offset;
  *size = span.size;
  return 0;
}

DWORD CImageSession::CommitStream(CSourceHandle& /*handle*/, DWORD capability, DWORD classId, DWORD stream,
                                  const std::vector<BYTE>& data) {
  const std::shared_ptr<CImageSource>& source = m_source;
  CPhoneImage& image = *source->Image();
  if (telephony::IsLiveClass(classId)) {
    if (const DWORD code = telephony::Commit(image, source->RowId(), classId, stream, data)) {
      if (code == VOR_E_NO_SUCH_SOURCE) {
        source->SetAvailable(false);
      }
      return code;
    }
    if (classId == SRCCLASS_USSD) {
      CNotifier::Instance().Post(source->SourceId(), capability, classId, VOR_EVENT_DATA_CHANGED);
    } else {
      CNotifier::Instance().Wake();  // the call changed: the thread tells the watchers
    }
    return 0;
  }
  std::vector<BYTE> disabled;
  bool hasDisabled = false;
  if (const DWORD code = image.GetParam(source->RowId(), classId, SRCPARAM_DISABLEDOPS, disabled, &hasDisabled)) {
    return code;
  }
  if (hasDisabled && !disabled.empty() && (disabled[0] & 0x1) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  if (const DWORD code = image.WriteStream(source->RowId(), classId, stream, data.data(), data.size())) {
    if (code == VOR_E_NO_SUCH_SOURCE) {
      source->SetAvailable(false);  // its file is gone: nothing more can be stored there
    }
    return code;
  }
  CNotifier::Instance().Post(source->SourceId(), capability, classId, VOR_EVENT_DATA_CHANGED);
  return 0;
}
