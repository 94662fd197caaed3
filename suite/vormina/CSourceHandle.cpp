/*
 * Issues HSOURCE values for opened sources, resolves them from any thread and takes them back, and
 * calls a handle's progress registrations around an operation. One mutex guards the table's map
 * and serial, while a removal count, readable without that lock, tells a thread whether its
 * remembered lookup still holds. Handles are shared pointers, so a removed one lives on until its
 * last holder lets go.
 */
#include "suite/vormina/CSourceHandle.h"

#include "suite/vormina/VorIds.h"

CHandleTable& CHandleTable::Instance() {
  static CHandleTable* table = new CHandleTable();
  return *table;
}

HSOURCE CHandleTable::Add(std::shared_ptr<IDeviceSource> source, std::unique_ptr<IDeviceSession> session) {
  std::lock_guard guard(m_mutex);
  for (;;) {
    // The mask keeps the serial in its low 24 bits: after 0x00FFFFFF comes 0, which is skipped,
    // then 1, giving 0x53000001. Values that are still open are passed over.
    m_serial = (m_serial + 1) & ~kKindMask;
    if (m_serial == 0) {
      continue;
    }
    const HSOURCE value = kSourceKind | m_serial;
    if (m_handles.count(value) == 0) {
      // Source and session are moved only in the pass that found a free value, so earlier passes
      // leave them intact.
      m_handles.emplace(value, std::make_shared<CSourceHandle>(value, std::move(source), std::move(session)));
      return value;
    }
  }
}

std::shared_ptr<CSourceHandle> CHandleTable::Find(HSOURCE value) {
  if ((value & kKindMask) != kSourceKind) {
    return nullptr;
  }
  // A class reader calls with the same handle thousands of times in a row; each thread
  // remembers its last answer until any handle is closed.
  struct SLastLookup {
    HSOURCE value = 0;
    std::uint64_t removals = 0;
    std::shared_ptr<CSourceHandle> handle;
  };
  thread_local SLastLookup last;
  const std::uint64_t removals = m_removals.load(std::memory_order_acquire);
  if (last.value == value && last.removals == removals && last.handle) {
    return last.handle;
  }
  std::lock_guard guard(m_mutex);
  const auto found = m_handles.find(value);
  if (found == m_handles.end()) {
    return nullptr;
  }
  // Remove changes the count under this same lock, so the count and the handle stored here belong
  // together. A failed lookup leaves the previously remembered handle in place.
  last = SLastLookup{value, m_removals.load(std::memory_order_acquire), found->second};
  return found->second;
}

std::shared_ptr<CSourceHandle> CHandleTable::Remove(HSOURCE value) {
  std::lock_guard guard(m_mutex);
  const auto found = m_handles.find(value);
  if (found == m_handles.end()) {
    return nullptr;
  }
  // Moved out of the map so that, if this is the last reference, the handle is destroyed by the
  // caller after the table's lock is released.
  std::shared_ptr<CSourceHandle> handle = std::move(found->second);
  m_handles.erase(found);
  // Counted while the lock is still held: a thread that sees the new number goes to the map, where
  // the value is already gone.
  m_removals.fetch_add(1, std::memory_order_acq_rel);
  return handle;
}

std::vector<std::shared_ptr<CSourceHandle>> CHandleTable::HandlesOf(DWORD sourceId) {
  std::lock_guard guard(m_mutex);
  std::vector<std::shared_ptr<CSourceHandle>> handles;
  for (const auto& [value, handle] : m_handles) {
    if (handle->Source()->GetNumber() == sourceId) {
      handles.push_back(handle);
    }
  }
  return handles;
}

std::vector<std::shared_ptr<CSourceHandle>> CHandleTable::All() {
  std::lock_guard guard(m_mutex);
  std::vector<std::shared_ptr<CSourceHandle>> handles;
  handles.reserve(m_handles.size());
  for (const auto& [value, handle] : m_handles) {
    handles.push_back(handle);
  }
  return handles;
}

std::size_t CHandleTable::Count() {
  std::lock_guard guard(m_mutex);
  return m_handles.size();
}

DWORD CSourceHandle::CacheMode(DWORD capability) const {
  const auto found = m_cacheModes.find(capability);
  return found == m_cacheModes.end() ? VOR_CACHE_NORMAL : found->second;
}

CProgressScope::CProgressScope(CSourceHandle& handle, DWORD capability) : m_handle(handle), m_capability(capability) {
  for (const SProgressRegistration& registration : Matching()) {
    if (registration.start != nullptr) {
      // The registration's own operation is passed, so one made for VOR_OPERATION_ANY gets that
      // value, not the capability.
      registration.start(registration.context, registration.operation);
    }
  }
}

CProgressScope::~CProgressScope() {
  // Matched afresh, so a registration dropped since the start gets no end call.
  for (const SProgressRegistration& registration : Matching()) {
    if (registration.end != nullptr) {
      registration.end(registration.context, registration.operation);
    }
  }
}

void CProgressScope::Report(DWORD position, DWORD total) {
  for (const SProgressRegistration& registration : Matching()) {
    if (registration.progress != nullptr) {
      registration.progress(registration.context, position, total, 0, 0, 0);
    }
  }
}

std::vector<SProgressRegistration> CProgressScope::Matching() const {
  std::vector<SProgressRegistration> matching;
  for (const SProgressRegistration& registration : m_handle.m_progress) {
    if (registration.operation == VOR_OPERATION_ANY || registration.operation == m_capability) {
      matching.push_back(registration);
    }
  }
  return matching;
}
