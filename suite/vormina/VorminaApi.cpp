// The device-access functions over phone images.
#include "suite/vormina/VorminaApi.h"

#include <algorithm>
#include <time.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/win/LastError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/CNotifier.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/SourceIcons.h"
#include "suite/vormina/images/Telephony.h"
#include "suite/vormina/VorminaInit.h"

namespace {

// A pending stream may not grow past this: records are small, and a runaway writer must
// not take the process's memory.
constexpr std::size_t kMaxStreamBytes = 64u << 20;
constexpr std::size_t kMaxParameterBytes = 1u << 20;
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

DWORD CopyOut(const void* value, std::size_t valueSize, void* buffer, DWORD* size) {
  if (valueSize > 0xFFFFFFFFu) {
    return ERROR_ARITHMETIC_OVERFLOW;
  }
  const DWORD needed = static_cast<DWORD>(valueSize);
  if (buffer == nullptr) {
    *size = needed;
    return 0;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  if (needed != 0) {
    std::memcpy(buffer, value, needed);
  }
  *size = needed;
  return 0;
}

DWORD CopyOutDword(DWORD value, void* buffer, DWORD* size) {
  return CopyOut(&value, sizeof value, buffer, size);
}

// The selected class of a capability on a handle; 11004 when none usable is selected.
DWORD SelectedClass(const CSourceHandle& handle, DWORD capability, DWORD* classId) {
  const auto found = handle.m_selected.find(capability);
  if (found == handle.m_selected.end() || found->second == SRCCLASS_GLOBAL) {
    return VOR_E_NO_SUCH_CLASS;
  }
  *classId = found->second;
  return 0;
}

DWORD CacheMode(const CSourceHandle& handle, DWORD capability) {
  const auto found = handle.m_cacheModes.find(capability);
  return found == handle.m_cacheModes.end() ? VOR_CACHE_NORMAL : found->second;
}

// The stop request, if one came: taken and answered with 11006.
bool TakeTerminate(CSourceHandle& handle) {
  // A plain load first: the common case then costs no read-modify-write.
  return handle.m_terminate.load(std::memory_order_relaxed) && handle.m_terminate.exchange(false);
}

class CProgressScope {
public:
  CProgressScope(CSourceHandle& handle, DWORD capability) : m_handle(handle), m_capability(capability) {
    for (const SProgressRegistration& registration : Matching()) {
      if (registration.start != nullptr) {
        registration.start(registration.context, registration.operation);
      }
    }
  }
  ~CProgressScope() {
    for (const SProgressRegistration& registration : Matching()) {
      if (registration.end != nullptr) {
        registration.end(registration.context, registration.operation);
      }
    }
  }
  void Report(DWORD position, DWORD total) {
    for (const SProgressRegistration& registration : Matching()) {
      if (registration.progress != nullptr) {
        registration.progress(registration.context, position, total, 0, 0, 0);
      }
    }
  }

private:
  // A copy, so a callback may register or unregister while the list is walked.
  std::vector<SProgressRegistration> Matching() const {
    std::vector<SProgressRegistration> matching;
    for (const SProgressRegistration& registration : m_handle.m_progress) {
      if (registration.operation == VOR_OPERATION_ANY || registration.operation == m_capability) {
        matching.push_back(registration);
      }
    }
    return matching;
  }
  CSourceHandle& m_handle;
  DWORD m_capability;
};

// Makes sure the handle's cache holds the selected class as the image has it now.
DWORD EnsureClassCache(CSourceHandle& handle, DWORD capability, DWORD classId, SClassCache** cache) {
  const std::shared_ptr<CImageSource>& source = handle.Source();
  CPhoneImage* image = &handle.Image();
  auto found = handle.m_caches.find(capability);
  if (found != handle.m_caches.end() && found->second.classId == classId) {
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
  if (found != handle.m_caches.end()) {
    filled.bytes = std::move(found->second.bytes);
    filled.spans = std::move(found->second.spans);
    filled.bytes.clear();
    filled.spans.clear();
    handle.m_caches.erase(found);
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
    if (TakeTerminate(handle)) {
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
      // After the first slice the size of the whole class can be guessed well.
      filled.bytes.reserve(filled.bytes.size() / visited * count + filled.bytes.size() / 8);
    }
    progress.Report(next, count);
  }
  progress.Report(count, count);
  *cache = &handle.m_caches.emplace(capability, std::move(filled)).first->second;
  return 0;
}

// The content of one stream of the selected class: *content and *size point into the cache
// or into scratch, valid until the next call on the handle.
DWORD ReadWholeStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                      std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) {
  const std::shared_ptr<CImageSource>& source = handle.Source();
  CPhoneImage& image = handle.Image();
  if (telephony::IsLiveRead(classId)) {
    if (const DWORD code = telephony::Read(image, source->RowId(), classId, stream, scratch)) {
      return code;
    }
    *content = scratch.data();
    *size = scratch.size();
    return 0;
  }
  if (CacheMode(handle, capability) == VOR_CACHE_STREAM_BY_STREAM) {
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

DWORD SourceProperty(CSourceHandle& handle, DWORD parameter, void* buffer, DWORD* size, bool* handled) {
  *handled = true;
  const std::shared_ptr<CImageSource>& source = handle.Source();
  const SImageSourceInfo info = source->Info();
  switch (parameter) {
    case SRCPROP_STATUS:
      return CopyOutDword(info.status, buffer, size);
    case SRCPROP_PLATFORM:
      return CopyOutDword(info.platform, buffer, size);
    case SRCPROP_PARENTSOURCESESSION: {
      const DWORD parent = source->ParentSourceId();
      return parent == 0 ? VOR_E_UNSUPPORTED_PARAM : CopyOutDword(parent, buffer, size);
    }
    case SRCPROP_LABEL: {
      std::u16string label = info.label;
      label.push_back(u'\0');
      return CopyOut(label.data(), label.size() * sizeof(char16_t), buffer, size);
    }
    case SRCPROP_ICON: {
      if (buffer == nullptr) {
        *size = sizeof(HICON);
        return 0;
      }
      if (*size < sizeof(HICON)) {
        *size = sizeof(HICON);
        return ERROR_INSUFFICIENT_BUFFER;
      }
      // A new icon each time: the caller destroys it.
      const HICON icon = CreateSourceIcon(info.uniqueId.type, info.platform);
      if (icon == 0) {
        return ERROR_VOR_GENERIC;
      }
      return CopyOutDword(icon, buffer, size);
    }
    default:
      *handled = false;
      return 0;
  }
}

// Makes the pending content of a stream its content, in one transaction. A commit without
// writes stores an empty stream. The pending bytes stay until success, so a failed commit can
// still be discarded by the caller.
DWORD CommitPendingStream(CSourceHandle& handle, DWORD capability, DWORD stream) {
  const auto key = std::make_pair(capability, stream);
  DWORD classId = 0;
  std::vector<BYTE> data;
  const auto found = handle.m_pending.find(key);
  if (found != handle.m_pending.end()) {
    classId = found->second.classId;
    data = found->second.data;
  } else if (const DWORD code = SelectedClass(handle, capability, &classId)) {
    return code;
  }
  const std::shared_ptr<CImageSource>& source = handle.Source();
  CPhoneImage& image = *source->Image();
  if (telephony::IsLiveClass(classId)) {
    if (const DWORD code = telephony::Commit(image, source->RowId(), classId, stream, data)) {
      return code;
    }
    handle.m_pending.erase(key);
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
    return code;
  }
  handle.m_pending.erase(key);
  CNotifier::Instance().Post(source->SourceId(), capability, classId, VOR_EVENT_DATA_CHANGED);
  return 0;
}

}  // namespace

extern "C" {

DWORD vorOpenSource(HSOURCE* source, DWORD sourceId) {
  return GuardedCall("vorOpenSource", [&]() -> DWORD {
    if (source == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    *source = 0;
    EnsureVorminaStarted();
    std::shared_ptr<CImageSource> found = CSourceRegistry::Instance().Find(sourceId);
    if (!found || !found->IsAvailable()) {
      return VOR_E_NO_SUCH_SOURCE;
    }
    CNotifier::Instance().WatchSource(sourceId, *found->Image(), found->RowId());
    *source = CHandleTable::Instance().Add(std::move(found));
    CNotifier::Instance().Wake();
    return 0;
  });
}

DWORD vorCloseSource(HSOURCE source) {
  return GuardedCall("vorCloseSource", [&]() -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Remove(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    CNotifier::Instance().UnregisterHandle(source);
    CNotifier::Instance().StopIfIdle();
    return 0;
  });
}

DWORD vorDuplicateHandle(HSOURCE source, HSOURCE* duplicate) {
  return GuardedCall("vorDuplicateHandle", [&]() -> DWORD {
    if (duplicate == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    *duplicate = 0;
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    const HSOURCE value = CHandleTable::Instance().Add(handle->Source());
    std::shared_ptr<CSourceHandle> copy = CHandleTable::Instance().Find(value);
    {
      std::lock_guard guard(handle->Mutex());
      copy->m_selected = handle->m_selected;
      copy->m_cacheModes = handle->m_cacheModes;
    }
    *duplicate = value;
    return 0;
  });
}

BOOL vorIsSource(HSOURCE source) {
  try {
    return CHandleTable::Instance().Find(source) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

DWORD vorSelectClass(HSOURCE source, DWORD capability, DWORD classId) {
  return GuardedCall("vorSelectClass", [&]() -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    if (classId != SRCCLASS_GLOBAL) {
      if (ClassCapability(classId) != capability) {
        return ERROR_INVALID_PARAMETER;
      }
      if (!handle->Source()->HasClass(classId)) {
        return VOR_E_NO_SUCH_CLASS;
      }
    }
    std::lock_guard guard(handle->Mutex());
    handle->m_selected[capability] = classId;
    return 0;
  });
}

DWORD vorTestCapability(HSOURCE source, DWORD capability, DWORD* supported) {
  return GuardedCall("vorTestCapability", [&]() -> DWORD {
    if (supported == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    return handle->Source()->TestCapability(capability, supported);
  });
}

DWORD vorGetParameter(HSOURCE source, DWORD capability, DWORD parameterId, void* buffer, DWORD* size) {
  return GuardedCall("vorGetParameter", [&]() -> DWORD {
    if (size == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(handle->Mutex());
    const std::shared_ptr<CImageSource>& object = handle->Source();
    CPhoneImage& image = *object->Image();
    if (capability == CAPABILITY_GLOBAL) {
      bool handled = false;
      const DWORD code = SourceProperty(*handle, parameterId, buffer, size, &handled);
      if (handled) {
        return code;
      }
    }
    DWORD classId = SRCCLASS_GLOBAL;
    const bool hasClass = capability != CAPABILITY_GLOBAL && SelectedClass(*handle, capability, &classId) == 0;
    if (parameterId == SRCPARAM_STREAMCOUNT) {
      if (!hasClass) {
        return VOR_E_NO_SUCH_CLASS;
      }
      if (TakeTerminate(*handle)) {
        return VOR_E_CANCELLED;
      }
      CProgressScope progress(*handle, capability);
      DWORD count = 0;
      if (const DWORD code = telephony::StreamCount(image, object->RowId(), classId, &count)) {
        return code;
      }
      progress.Report(count, count);
      return CopyOutDword(count, buffer, size);
    }
    std::vector<BYTE> value;
    bool found = false;
    if (hasClass) {
      if (const DWORD code = image.GetParam(object->RowId(), classId, parameterId, value, &found)) {
        return code;
      }
    }
    if (!found) {
      if (const DWORD code = image.GetParam(object->RowId(), kSourceWideClass, parameterId, value, &found)) {
        return code;
      }
    }
    if (!found) {
      return VOR_E_UNSUPPORTED_PARAM;
    }
    return CopyOut(value.data(), value.size(), buffer, size);
  });
}

DWORD vorSetParameter(HSOURCE source, DWORD capability, DWORD parameterId, const void* data, DWORD size) {
  return GuardedCall("vorSetParameter", [&]() -> DWORD {
    if (data == nullptr && size != 0) {
      return ERROR_INVALID_PARAMETER;
    }
    if (size > kMaxParameterBytes) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(handle->Mutex());
    // What the phone computes cannot be set.
    switch (parameterId) {
      case SRCPARAM_STREAMCOUNT:
      case SRCPROP_STATUS:
      case SRCPROP_ICON:
      case SRCPROP_LABEL:
      case SRCPROP_PARENTSOURCESESSION:
      case SRCPROP_PLATFORM:
        return ERROR_ACCESS_DENIED;
      default:
        break;
    }
    std::int64_t classId = kSourceWideClass;
    if (capability != CAPABILITY_GLOBAL) {
      DWORD selected = 0;
      if (const DWORD code = SelectedClass(*handle, capability, &selected)) {
        return code;
      }
      classId = selected;
    }
    const std::shared_ptr<CImageSource>& object = handle->Source();
    return object->Image()->SetParam(object->RowId(), classId, parameterId, data, size);
  });
}

DWORD vorReadStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, DWORD reserved, void* buffer,
                    DWORD* size) {
  return GuardedCall("vorReadStream", [&]() -> DWORD {
    if (size == nullptr || streamId > 0xFFFF) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(handle->Mutex());
    DWORD classId = 0;
    if (const DWORD code = SelectedClass(*handle, capability, &classId)) {
      return code;
    }
    if (TakeTerminate(*handle)) {
      return VOR_E_CANCELLED;
    }
    std::vector<BYTE> scratch;
    const BYTE* content = nullptr;
    std::size_t length = 0;
    if (const DWORD code = ReadWholeStream(*handle, capability, classId, streamId, scratch, &content, &length)) {
      return code;
    }
    if (buffer == nullptr) {
      *size = static_cast<DWORD>(length);
      return 0;
    }
    const std::size_t from = std::min<std::size_t>(offset, length);
    const std::size_t count = std::min<std::size_t>(*size, length - from);
    if (count != 0) {
      std::memcpy(buffer, content + from, count);
    }
    *size = static_cast<DWORD>(count);
    return 0;
  });
}

DWORD vorWriteStream(HSOURCE source, DWORD capability, DWORD streamId, DWORD offset, const void* data, DWORD* size) {
  return GuardedCall("vorWriteStream", [&]() -> DWORD {
    if (streamId > 0xFFFF) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(handle->Mutex());
    const auto key = std::make_pair(capability, streamId);
    if (data == nullptr) {
      if (offset == VOR_STREAM_ABORT_OFFSET) {
        handle->m_pending.erase(key);
        return 0;
      }
      if (offset != 0) {
        return ERROR_INVALID_PARAMETER;
      }
      return CommitPendingStream(*handle, capability, streamId);
    }
    if (size == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    DWORD classId = 0;
    if (const DWORD code = SelectedClass(*handle, capability, &classId)) {
      return code;
    }
    auto found = handle->m_pending.find(key);
    if (found != handle->m_pending.end() && found->second.classId != classId) {
      // The class was changed under an unfinished stream: what was written is not for this one.
      handle->m_pending.erase(found);
      found = handle->m_pending.end();
    }
    if (found == handle->m_pending.end()) {
      found = handle->m_pending.emplace(key, SPendingStream{classId, {}}).first;
    }
    std::vector<BYTE>& pending = found->second.data;
    // Writes are sequential: an offset inside or at the end of what was written, no holes.
    if (offset > pending.size()) {
      return ERROR_INVALID_PARAMETER;
    }
    if (static_cast<std::size_t>(offset) + *size > kMaxStreamBytes) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    const auto* bytes = static_cast<const BYTE*>(data);
    const std::size_t end = static_cast<std::size_t>(offset) + *size;
    if (end > pending.size()) {
      pending.resize(end);
    }
    if (*size != 0) {
      // An empty write only begins the stream; its pending buffer may have no storage yet.
      std::memcpy(pending.data() + offset, bytes, *size);
    }
    return 0;
  });
}

DWORD vorCacheControl(HSOURCE source, DWORD capability, DWORD mode) {
  return GuardedCall("vorCacheControl", [&]() -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    std::lock_guard guard(handle->Mutex());
    switch (mode) {
      case VOR_CACHE_INVALIDATE:
        handle->m_caches.erase(capability);
        return 0;
      case VOR_CACHE_NORMAL:
      case VOR_CACHE_READ_THROUGH:
        handle->m_cacheModes[capability] = mode;
        return 0;
      case VOR_CACHE_STREAM_BY_STREAM:
        handle->m_cacheModes[capability] = mode;
        handle->m_caches.erase(capability);
        return 0;
      default:
        return ERROR_INVALID_PARAMETER;
    }
  });
}

DWORD vorRegisterSourceNotification(HSOURCE source, DWORD reserved, DWORD capability, DWORD classId,
                                    VORSOURCENOTIFYPROC callback, void* context, LPCWSTR tag) {
  return GuardedValueCall<DWORD>("vorRegisterSourceNotification", 0, [&](DWORD& number) -> DWORD {
    if (callback == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    DWORD code = 0;
    number = CNotifier::Instance().Register(source, handle->Source()->SourceId(), capability, classId, callback,
                                            context, BoundedWide(tag, 256), &code);
    return code;
  });
}

DWORD vorUnregisterSourceNotification(HSOURCE source, DWORD registration) {
  return GuardedCall("vorUnregisterSourceNotification", [&]() -> DWORD {
    if (!CHandleTable::Instance().Find(source)) {
      return ERROR_INVALID_HANDLE;
    }
    return CNotifier::Instance().Unregister(source, registration);
  });
}

DWORD vorRegisterProgressNotifiaction(HSOURCE source, DWORD operation, VORPROGRESSSTARTPROC start,
                                      VORPROGRESSPROC progress, VORPROGRESSENDPROC end, void* context) {
  return GuardedValueCall<DWORD>("vorRegisterProgressNotifiaction", 0, [&](DWORD& number) -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    static std::atomic<DWORD> next{1};
    DWORD value = next.fetch_add(1);
    if (value == 0) {
      value = next.fetch_add(1);
    }
    std::lock_guard guard(handle->Mutex());
    handle->m_progress.push_back(SProgressRegistration{value, operation, start, progress, end, context});
    number = value;
    return 0;
  });
}

void vorUnregisterProgressNotification(HSOURCE source, DWORD registration) {
  try {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    std::lock_guard guard(handle->Mutex());
    std::erase_if(handle->m_progress,
                  [&](const SProgressRegistration& entry) { return entry.number == registration; });
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", kVorminaModuleName, "vorUnregisterProgressNotification");
  }
}

DWORD vorTerminateSourceOp(HSOURCE source) {
  return GuardedCall("vorTerminateSourceOp", [&]() -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    // No lock: the operation to stop holds the handle's lock while it runs.
    handle->m_terminate.store(true);
    return 0;
  });
}

}  // extern "C"
