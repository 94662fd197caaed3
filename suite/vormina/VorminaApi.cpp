// The device-access functions: handles and what is the same for every device here; the rest
// is asked of the source's device (IDeviceSource, IDeviceSession).
#include "suite/vormina/VorminaApi.h"

#include <algorithm>

#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/win/LastError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/CNotifier.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/SourceIcons.h"
#include "suite/vormina/VorminaInit.h"

namespace {

// A pending stream may not grow past this: records are small, and a runaway writer must
// not take the process's memory.
constexpr std::size_t kMaxStreamBytes = 64u << 20;
// Upper limit for one vorSetParameter value: 1 MiB, that is 1048576 bytes.
constexpr std::size_t kMaxParameterBytes = 1u << 20;
// Shared ending of the parameter getters, which gives them one size protocol. For a 12-byte value,
// a null buffer sets *size to 12 and returns 0, a buffer of 8 sets *size to 12 and fails, and a
// buffer of 20 gets 12 bytes with *size set to 12. The caller must have checked size for null.
DWORD CopyOut(const void* value, std::size_t valueSize, void* buffer, DWORD* size) {
  // Sizes travel as DWORD, so a longer value must be refused before the cast would cut its length.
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
  // An empty vector may hand over a null data pointer, which memcpy must not be given even for
  // zero bytes.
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
  // A stored SRCCLASS_GLOBAL means the selection was cleared, so it is treated like a capability
  // that was never selected.
  if (found == handle.m_selected.end() || found->second == SRCCLASS_GLOBAL) {
    return VOR_E_NO_SUCH_CLASS;
  }
  *classId = found->second;
  return 0;
}

// Answers the properties that belong to the source, not to one of its classes. The handled flag is
// needed because the return code alone cannot tell a property answered with 0 from a parameter
// that the session must be asked for. The caller holds the handle's lock.
DWORD SourceProperty(CSourceHandle& handle, DWORD parameter, void* buffer, DWORD* size, bool* handled) {
  *handled = true;
  const std::shared_ptr<IDeviceSource>& source = handle.Source();
  switch (parameter) {
    case SRCPROP_STATUS:
      return CopyOutDword(source->Status(), buffer, size);
    case SRCPROP_PLATFORM:
      return CopyOutDword(source->Platform(), buffer, size);
    case SRCPROP_PARENTSOURCESESSION: {
      const DWORD parent = source->ParentSourceId();
      // A parent number of 0 means there is no parent, which is reported as an unsupported
      // parameter so that 0 is not taken for a source.
      return parent == 0 ? VOR_E_UNSUPPORTED_PARAM : CopyOutDword(parent, buffer, size);
    }
    case SRCPROP_LABEL: {
      std::u16string label;
      source->GetLabel(label);
      // The terminator is part of the value and of its size: a label of 5 characters needs 12
      // bytes.
      label.push_back(u'\0');
      return CopyOut(label.data(), label.size() * sizeof(char16_t), buffer, size);
    }
    case SRCPROP_ICON: {
      // The size is settled before an icon is made. An icon created for a size query or a short
      // buffer would never reach the caller, and nobody would destroy it.
      if (buffer == nullptr) {
        *size = sizeof(HICON);
        return 0;
      }
      if (*size < sizeof(HICON)) {
        *size = sizeof(HICON);
        return ERROR_INSUFFICIENT_BUFFER;
      }
      // A new icon each time: the caller destroys it.
      const HICON icon = CreateSourceIcon(source->GetUniqueId().type, source->Platform());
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
    // The class remembered from the writes is used, not the one selected now, so a vorSelectClass
    // between the last write and the commit does not send the bytes to another class.
    classId = found->second.classId;
    data = found->second.data;
  } else if (const DWORD code = SelectedClass(handle, capability, &classId)) {
    return code;
  }
  if (const DWORD code = handle.Session().CommitStream(handle, capability, classId, stream, data)) {
    return code;
  }
  handle.m_pending.erase(key);
  return 0;
}

}  // namespace

extern "C" {

// The session is opened before anything enters the handle table, so a failed open leaves no handle
// behind and *source stays 0.
DWORD vorOpenSource(HSOURCE* source, DWORD sourceId) {
  return GuardedCall("vorOpenSource", [&]() -> DWORD {
    if (source == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    *source = 0;
    EnsureVorminaStarted();
    std::shared_ptr<IDeviceSource> found = CSourceRegistry::Instance().Find(sourceId);
    // A source that is known but not available gets the same code as an unknown number.
    if (!found || !found->IsAvailable()) {
      return VOR_E_NO_SUCH_SOURCE;
    }
    std::unique_ptr<IDeviceSession> session;
    if (const DWORD code = found->OpenSession(&session)) {
      return code;
    }
    *source = CHandleTable::Instance().Add(std::move(found), std::move(session));
    CNotifier::Instance().Wake();
    return 0;
  });
}

// The handle leaves the table first, so later calls no longer find it and of two closes at the
// same time only one gets the object. The shared pointer keeps that object alive for calls that
// had already found it.
DWORD vorCloseSource(HSOURCE source) {
  return GuardedCall("vorCloseSource", [&]() -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Remove(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    {
      // Waits for an operation that holds the handle's lock, so the session is not closed in the
      // middle of it. The lock is released again before the notifier is called.
      std::lock_guard guard(handle->Mutex());
      handle->Session().Close();
    }
    CNotifier::Instance().UnregisterHandle(source);
    CNotifier::Instance().StopIfIdle();
    return 0;
  });
}

// The copy gets a session of its own on the same source, which lets it outlive the first handle.
// Selected classes and cache modes are carried over; pending writes, content kept for a sized read
// and progress registrations stay with the original.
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
    std::unique_ptr<IDeviceSession> session;
    if (const DWORD code = handle->Source()->OpenSession(&session)) {
      return code;
    }
    const HSOURCE value = CHandleTable::Instance().Add(handle->Source(), std::move(session));
    std::shared_ptr<CSourceHandle> copy = CHandleTable::Instance().Find(value);
    {
      // Only the original needs locking: the copy's number has not been given to the caller yet.
      std::lock_guard guard(handle->Mutex());
      copy->m_selected = handle->m_selected;
      copy->m_cacheModes = handle->m_cacheModes;
    }
    *duplicate = value;
    return 0;
  });
}

// Returns a BOOL and not a code, so it has its own catch; a failure inside counts as no source.
BOOL vorIsSource(HSOURCE source) {
  try {
    return CHandleTable::Instance().Find(source) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

// The selection is kept per capability, so choosing an SMS class leaves the phonebook class alone.
// Pending streams are not touched here; vorWriteStream drops those of another class at the next
// write.
DWORD vorSelectClass(HSOURCE source, DWORD capability, DWORD classId) {
  return GuardedCall("vorSelectClass", [&]() -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    // SRCCLASS_GLOBAL clears the selection and must skip both checks, because its high half
    // matches no capability.
    if (classId != SRCCLASS_GLOBAL) {
      // For example, SRCCLASS_PHONEBOOKME with capability 512 is refused, since 0x01008000 >> 16
      // is 256.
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
    // The question goes to the source and uses no state of the handle, so the handle's lock is not
    // taken.
    return handle->Source()->TestCapability(capability, supported);
  });
}

// Tries three places in order: the source's own properties for CAPABILITY_GLOBAL, then the stream
// count, then the session for all other parameters. The lock is held throughout, so the selected
// class cannot change between its lookup and its use.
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
    if (capability == CAPABILITY_GLOBAL) {
      bool handled = false;
      const DWORD code = SourceProperty(*handle, parameterId, buffer, size, &handled);
      if (handled) {
        return code;
      }
    }
    DWORD classId = SRCCLASS_GLOBAL;
    // A missing selection is no error yet: only the stream count needs a class, and other
    // parameters go to the session with SRCCLASS_GLOBAL instead.
    const bool hasClass = capability != CAPABILITY_GLOBAL && SelectedClass(*handle, capability, &classId) == 0;
    if (parameterId == SRCPARAM_STREAMCOUNT) {
      if (!hasClass) {
        return VOR_E_NO_SUCH_CLASS;
      }
      // A stop request that is already set ends the call here, before the session is asked to
      // count.
      if (handle->TakeTerminate()) {
        return VOR_E_CANCELLED;
      }
      CProgressScope progress(*handle, capability);
      DWORD count = 0;
      if (const DWORD code = handle->Session().StreamCount(*handle, capability, classId, &count)) {
        return code;
      }
      // Counting is finished, so the position reported is the count itself.
      progress.Report(count, count);
      return CopyOutDword(count, buffer, size);
    }
    std::vector<BYTE> value;
    if (const DWORD code = handle->Session().GetParameter(*handle, capability, hasClass ? classId : SRCCLASS_GLOBAL,
                                                          parameterId, value)) {
      return code;
    }
    return CopyOut(value.data(), value.size(), buffer, size);
  });
}

DWORD vorSetParameter(HSOURCE source, DWORD capability, DWORD parameterId, const void* data, DWORD size) {
  return GuardedCall("vorSetParameter", [&]() -> DWORD {
    if (data == nullptr && size != 0) {
      return ERROR_INVALID_PARAMETER;
    }
    // Checked before the handle is looked up or the session sees the data. A null pointer is
    // accepted only together with size 0.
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
    DWORD classId = SRCCLASS_GLOBAL;
    // Stricter than vorGetParameter: outside CAPABILITY_GLOBAL a class must be selected, or
    // nothing is set.
    if (capability != CAPABILITY_GLOBAL) {
      if (const DWORD code = SelectedClass(*handle, capability, &classId)) {
        return code;
      }
    }
    return handle->Session().SetParameter(*handle, capability, classId, parameterId, data, size);
  });
}

// A null buffer asks for the size and keeps a copy of the content on the handle; later reads of
// the same stream are served from that copy until its end is reached. For a stream of 300 bytes,
// the size call gives 300, a read of 200 at offset 0 gives 200, and a read of 200 at offset 200
// gives the last 100 and drops the copy.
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
    if (handle->TakeTerminate()) {
      return VOR_E_CANCELLED;
    }
    CSourceHandle::SSizedRead& sized = handle->m_sized;
    // There is one kept copy per handle, so capability, class and stream must all match. A size
    // call for another stream replaces the copy, and after a change of class it is no longer used.
    const bool sizedBefore =
        sized.valid && sized.capability == capability && sized.classId == classId && sized.stream == streamId;
    std::vector<BYTE> scratch;
    const BYTE* content = nullptr;
    std::size_t length = 0;
    if (buffer != nullptr && sizedBefore) {
      // The content the size was told for, not whatever was committed since: a caller that
      // sized its buffer by the first call must never get a cut copy of a newer content.
      content = sized.bytes.data();
      length = sized.bytes.size();
    } else if (const DWORD code =
                   handle->Session().ReadStream(*handle, capability, classId, streamId, scratch, &content, &length)) {
      return code;
    }
    // The length is reported as a DWORD, so anything longer is refused before the casts below.
    if (length > 0xFFFFFFFFu) {
      return ERROR_ARITHMETIC_OVERFLOW;
    }
    if (buffer == nullptr) {
      // The bytes are copied because the content pointer belongs to the session or to the local
      // scratch buffer, and the copy must last beyond this call.
      sized.bytes.assign(content, content + length);
      sized.capability = capability;
      sized.classId = classId;
      sized.stream = streamId;
      sized.valid = true;
      *size = static_cast<DWORD>(length);
      return 0;
    }
    // An offset past the end is moved to the end, so such a read succeeds with *size 0, and the
    // subtraction in the next line cannot go below zero.
    const std::size_t from = std::min<std::size_t>(offset, length);
    const std::size_t count = std::min<std::size_t>(*size, length - from);
    if (count != 0) {
      std::memcpy(buffer, content + from, count);
    }
    *size = static_cast<DWORD>(count);
    // A read that stops short keeps the copy, so a caller may fetch the content in pieces that all
    // come from the same state.
    if (sizedBefore && from + count >= length) {
      sized.valid = false;  // read to its end: the next read sees the stream as it is then
      sized.bytes.clear();
    }
    return 0;
  });
}

// One entry for three actions: with data it adds to the pending bytes on the handle, and with null
// data it discards or commits them. Nothing reaches the session before the commit, and pending
// streams are kept apart by capability and stream number.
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
        // Discarding a stream that has nothing pending also succeeds, so cleanup code need not
        // know whether a write took place.
        handle->m_pending.erase(key);
        return 0;
      }
      if (offset != 0) {
        return ERROR_INVALID_PARAMETER;
      }
      // The class is not compared, so a kept copy of the same stream number in another class is
      // given up too. That costs only a new read.
      if (handle->m_sized.capability == capability && handle->m_sized.stream == streamId) {
        handle->m_sized.valid = false;  // this handle's own commit is seen at once
      }
      return CommitPendingStream(*handle, capability, streamId);
    }
    // Checked only here because a commit or a discard does not use size and may pass null.
    if (size == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    DWORD classId = 0;
    if (const DWORD code = SelectedClass(*handle, capability, &classId)) {
      return code;
    }
    auto found = handle->m_pending.find(key);
    // For example, bytes begun for SRCCLASS_SMSSTORAGEME are dropped when the next write finds
    // SRCCLASS_SMSSTORAGESIM selected. The stream then starts empty, so that write must begin at
    // offset 0.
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
    // The buffer only grows: rewriting 3 bytes at offset 4 of 10 leaves the length at 10. To
    // shorten a stream, discard it and write it again.
    if (end > pending.size()) {
      pending.resize(end);
    }
    if (*size != 0) {
      // An empty write only begins the stream; its pending buffer may have no storage yet.
      std::memcpy(pending.data() + offset, bytes, *size);
    }
    // All bytes were taken, so *size already holds the number written.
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
        // Acts on the session's cache at once and leaves the stored mode alone.
        handle->Session().DropCache(capability);
        return 0;
      case VOR_CACHE_NORMAL:
      // Both modes are only recorded here; what is cached already is not dropped by the change.
      case VOR_CACHE_READ_THROUGH:
        handle->m_cacheModes[capability] = mode;
        return 0;
      case VOR_CACHE_STREAM_BY_STREAM:
        handle->m_cacheModes[capability] = mode;
        // Dropped so that content cached under the earlier mode is not used under this one.
        handle->Session().DropCache(capability);
        return 0;
      default:
        return ERROR_INVALID_PARAMETER;
    }
  });
}

// The registration is kept by the notifier under the handle's number and not in the handle object,
// which is why vorCloseSource has to remove it there. The result is the registration number, and
// the code from Register is passed on separately.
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
    number = CNotifier::Instance().Register(source, handle->Source()->GetNumber(), capability, classId, callback,
                                            context, BoundedWide(tag, 256), &code);
    return code;
  });
}

DWORD vorUnregisterSourceNotification(HSOURCE source, DWORD registration) {
  return GuardedCall("vorUnregisterSourceNotification", [&]() -> DWORD {
    if (!CHandleTable::Instance().Find(source)) {
      return ERROR_INVALID_HANDLE;
    }
    // The handle goes along with the number, so the notifier gets both halves of the registration.
    return CNotifier::Instance().Unregister(source, registration);
  });
}

// Unlike source notifications, these registrations live in the handle object and go away with it.
DWORD vorRegisterProgressNotifiaction(HSOURCE source, DWORD operation, VORPROGRESSSTARTPROC start,
                                      VORPROGRESSPROC progress, VORPROGRESSENDPROC end, void* context) {
  return GuardedValueCall<DWORD>("vorRegisterProgressNotifiaction", 0, [&](DWORD& number) -> DWORD {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    if (!handle) {
      return ERROR_INVALID_HANDLE;
    }
    // One counter serves all handles, so a number is not reused on a second handle until the
    // counter has wrapped.
    static std::atomic<DWORD> next{1};
    DWORD value = next.fetch_add(1);
    // After 0xFFFFFFFF the counter wraps to 0, which callers read as failure, so that value is
    // skipped.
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
      // There is no return value, so the last error is the only way to report a bad handle.
      SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    std::lock_guard guard(handle->Mutex());
    // A number that is not registered on this handle removes nothing and reports nothing.
    std::erase_if(handle->m_progress,
                  [&](const SProgressRegistration& entry) { return entry.number == registration; });
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", kVorminaModuleName, "vorUnregisterProgressNotification");
  }
}

// Only sets a flag and returns without waiting, so success does not mean that the operation has
// ended. vorReadStream and the stream count look at the flag before they turn to the session and
// then return VOR_E_CANCELLED.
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
