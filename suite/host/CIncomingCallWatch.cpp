/*
 * Turns change notifications for call lists into one call of m_onRing per ring. Notified and Check
 * only put a source id into m_pending; the worker takes it out, reads the state through its own
 * handle and posts the callback when a phone goes from not ringing to ringing. m_mutex guards
 * m_pending and m_stop, which both sides use. m_watched has no lock, so Watch and Watched belong
 * on one thread.
 */
#include "suite/host/CIncomingCallWatch.h"

#include <QMetaObject>

#include <algorithm>

#include "suite/vormina/VorIds.h"

namespace {

// The call record's state field (its second 32-bit value) of a waiting call.
constexpr DWORD kCallStateIncoming = 6;
// A byte offset: the state fills bytes 4 to 7 of the record.
constexpr DWORD kCallStateOffset = 4;

// The phone's call state, read through a handle of its own; false when it cannot be read.
bool ReadCallState(DWORD sourceId, DWORD& state) {
  HSOURCE handle = 0;
  if (vorOpenSource(&handle, sourceId) != 0) {
    return false;
  }
  // A flag instead of an early return, so that every path after a successful open reaches
  // vorCloseSource.
  bool read = false;
  if (vorSelectClass(handle, CAPABILITY_CALLS, SRCCLASS_CALLLIST) == 0) {
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    if (vorReadStream(handle, CAPABILITY_CALLS, 0, kCallStateOffset, 0, bytes, &size) == 0 && size == sizeof bytes) {
      // Lowest byte first: 06 00 00 00 gives 6. The casts come before the shifts so that a high
      // top byte is not shifted into the sign of an int.
      state = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
              static_cast<DWORD>(bytes[3]) << 24;
      read = true;
    }
  }
  (void)vorCloseSource(handle);
  return read;
}

}  // namespace

// Members are built in the order the class declares them; m_worker is declared last, so the mutex,
// queue and flag exist before Work starts.
CIncomingCallWatch::CIncomingCallWatch(QObject* receiver, std::function<void(DWORD)> onRing)
    : m_receiver(receiver), m_onRing(std::move(onRing)), m_worker([this] { Work(); }) {}

CIncomingCallWatch::~CIncomingCallWatch() {
  Unwatch();
  {
    // Set under the lock, or the worker could test m_stop, miss the wake-up and then sleep for
    // good, leaving join waiting.
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_worker.join();
}

void CIncomingCallWatch::Watch(const std::vector<DWORD>& sourceIds) {
  Unwatch();
  for (const DWORD id : sourceIds) {
    // On the heap because its address is the callback's context and must stay the same while
    // m_watched grows.
    auto watched = std::make_unique<SWatched>();
    watched->watch = this;
    watched->sourceId = id;
    if (vorOpenSource(&watched->handle, id) != 0) {
      continue;
    }
    watched->registration = vorRegisterSourceNotification(watched->handle, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST,
                                                          &CIncomingCallWatch::Notified, watched.get(), u"HOST::RING");
    // SWatched has no destructor that closes its handle, so it is closed by hand here.
    if (watched->registration == 0) {
      (void)vorCloseSource(watched->handle);
      continue;
    }
    m_watched.push_back(std::move(watched));
  }
}

std::vector<DWORD> CIncomingCallWatch::Watched() const {
  std::vector<DWORD> ids;
  for (const auto& watched : m_watched) {
    ids.push_back(watched->sourceId);
  }
  return ids;
}

void CIncomingCallWatch::Check(DWORD sourceId) { Queue(sourceId); }

void CIncomingCallWatch::Unwatch() {
  for (const auto& watched : m_watched) {
    // Returns once no callback for this registration runs any more.
    (void)vorUnregisterSourceNotification(watched->handle, watched->registration);
    (void)vorCloseSource(watched->handle);
  }
  m_watched.clear();
}

// Runs on the library's thread; Queue can throw when memory runs out, and no exception may leave
// through the library's call.
DWORD CIncomingCallWatch::Notified(HSOURCE, DWORD, DWORD, void* context, DWORD event) {
  try {
    if (event == VOR_EVENT_DATA_CHANGED) {
      const auto* watched = static_cast<const SWatched*>(context);
      watched->watch->Queue(watched->sourceId);
    }
    return 0;
  } catch (...) {
    return 0xFFFFFFFFu;
  }
}

void CIncomingCallWatch::Queue(DWORD sourceId) {
  {
    std::lock_guard lock(m_mutex);
    // An id already waiting is not added twice. One being read has left the queue, so a change
    // during the read queues it again.
    if (std::find(m_pending.begin(), m_pending.end(), sourceId) == m_pending.end()) {
      m_pending.push_back(sourceId);
    }
  }
  m_wake.notify_all();
}

void CIncomingCallWatch::Work() {
  std::unique_lock lock(m_mutex);
  while (true) {
    m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
    if (m_stop) {
      return;
    }
    const DWORD id = m_pending.front();
    m_pending.pop_front();
    // Unlocked during the device read, so Queue never waits for a phone.
    lock.unlock();
    DWORD state = 0;
    const bool read = ReadCallState(id, state);
    lock.lock();
    const bool ringing = read && state == kCallStateIncoming;
    // A failed read counts as not ringing. States 6, 6, 0, 6 read in turn give two calls, for the
    // first and the last.
    if (!ringing) {
      m_ringing.erase(id);
      continue;
    }
    if (!m_ringing.insert(id).second) {
      continue;  // told already
    }
    // Queued: runs on the receiver's thread, and not at all once the receiver is gone.
    QMetaObject::invokeMethod(m_receiver, [onRing = m_onRing, id] { onRing(id); }, Qt::QueuedConnection);
  }
}
