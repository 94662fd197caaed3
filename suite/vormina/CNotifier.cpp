/*
 * Collects source events on one background thread and passes them to registered callbacks. Post
 * queues an event and wakes Run, which lets the providers add theirs through Poll, appends the
 * queue and gives the batch to Deliver. One mutex guards the registrations, the queue and the
 * thread state, but it is released around provider polls and callbacks. The m_delivering set links
 * Deliver to the unregister methods, which wait on it until a running callback has returned.
 */
#include "suite/vormina/CNotifier.h"

#include <chrono>
#include <set>

#include "suite/support/EventLog.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// True on a notification thread: a callback that unregisters itself must not wait for itself.
thread_local bool t_onNotificationThread = false;
}  // namespace

CNotifier& CNotifier::Instance() {
  // Never destroyed: the thread may still run while the process exits.
  static CNotifier* notifier = new CNotifier();
  return *notifier;
}

DWORD CNotifier::Register(HSOURCE handle, DWORD sourceId, DWORD capability, DWORD classId,
                          VORSOURCENOTIFYPROC callback, void* context, const std::u16string& tag, DWORD* code) {
  std::lock_guard guard(m_mutex);
  DWORD number = m_nextRegistration++;
  // Numbering skips 0 when the counter wraps, as 0 means failure to the caller.
  if (number == 0) {
    number = m_nextRegistration++;
  }
  m_registrations.emplace(number, SRegistration{handle, sourceId, capability, classId, callback, context, tag});
  EnsureThreadLocked();
  *code = 0;
  return number;
}

// The handle must be the one that registered, so a number alone cannot remove another handle's
// registration.
DWORD CNotifier::Unregister(HSOURCE handle, DWORD registration) {
  std::unique_lock lock(m_mutex);
  const auto found = m_registrations.find(registration);
  if (found == m_registrations.end() || found->second.handle != handle) {
    return ERROR_INVALID_PARAMETER;
  }
  // Erasing first stops new deliveries, because Deliver looks the number up again before each
  // call; the wait then covers a call already under way.
  m_registrations.erase(found);
  if (!t_onNotificationThread) {
    m_delivered.wait(lock, [&] { return m_delivering.count(registration) == 0; });
  }
  return 0;
}

void CNotifier::UnregisterHandle(HSOURCE handle) {
  std::unique_lock lock(m_mutex);
  std::set<DWORD> removed;
  for (auto it = m_registrations.begin(); it != m_registrations.end();) {
    if (it->second.handle == handle) {
      removed.insert(it->first);
      it = m_registrations.erase(it);
    } else {
      ++it;
    }
  }
  // As in Unregister, a callback closing its own handle must not wait, since its marker is cleared
  // only after it returns.
  if (!t_onNotificationThread) {
    m_delivered.wait(lock, [&] {
      for (DWORD number : removed) {
        if (m_delivering.count(number) != 0) {
          return false;
        }
      }
      return true;
    });
  }
}

void CNotifier::Post(DWORD sourceId, DWORD capability, DWORD classId, DWORD event) {
  std::lock_guard guard(m_mutex);
  m_queue.push_back(SEvent{sourceId, capability, classId, event});
  EnsureThreadLocked();
  // Set under the mutex, so a wake that comes while the thread is busy is still seen at its next
  // wait.
  m_woken = true;
  m_wake.notify_all();
}

void CNotifier::Wake() {
  std::lock_guard guard(m_mutex);
  EnsureThreadLocked();
  m_woken = true;
  m_wake.notify_all();
}

void CNotifier::StopIfIdle() {
  std::thread finished;
  {
    std::lock_guard guard(m_mutex);
    // On the notification thread itself this returns, because a thread cannot join itself.
    if (!m_running || CHandleTable::Instance().Count() != 0 || !m_registrations.empty() || t_onNotificationThread) {
      return;
    }
    m_stoppedGeneration = m_generation;
    m_wake.notify_all();
    // The thread object is moved out and joined after the lock is released, since Run needs the
    // mutex to notice the stop. If generation 3 is stopped and a new thread starts meanwhile, it
    // gets 4 and is not affected.
    finished = std::move(m_thread);
    m_running = false;
  }
  if (finished.joinable()) {
    finished.join();
  }
}

void CNotifier::EnsureThreadLocked() {
  if (m_running) {
    return;
  }
  if (m_thread.joinable()) {
    // A thread that ended by a failure and was not collected yet: it has returned already.
    m_thread.join();
  }
  m_running = true;
  const std::uint64_t generation = ++m_generation;
  m_thread = std::thread([this, generation] { Run(generation); });
}

void CNotifier::Run(std::uint64_t generation) {
  t_onNotificationThread = true;
  try {
    for (;;) {
      std::vector<SEvent> events;
      {
        std::unique_lock lock(m_mutex);
        const auto stopped = [&] { return m_stoppedGeneration >= generation; };
        // A timeout and a wake both lead to a poll; only a stop ends the loop, and events still
        // queued then stay for the next thread.
        m_wake.wait_for(lock, kPollInterval, [&] { return stopped() || m_woken; });
        if (stopped()) {
          return;
        }
        // Cleared before polling, so a wake during the poll or a callback starts another round
        // without the 50 ms pause.
        m_woken = false;
      }
      Poll(events);
      {
        std::lock_guard guard(m_mutex);
        events.insert(events.end(), m_queue.begin(), m_queue.end());
        m_queue.clear();
      }
      Deliver(events);
    }
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", "VorminaApi", "CNotifier::Run");
    std::lock_guard guard(m_mutex);
    // Only the newest thread may clear the flag; an older one failing late would otherwise mark
    // its running successor as ended.
    if (generation == m_generation) {
      m_running = false;  // the next registration or open starts a new thread
    }
  }
}

void CNotifier::Poll(std::vector<SEvent>& events) {
  for (const std::shared_ptr<IDeviceProvider>& provider : CSourceRegistry::Instance().Providers()) {
    provider->Poll(events);
  }
}

// Matching numbers are gathered under the lock, then each is looked up again just before its call,
// since an earlier callback may have unregistered it.
void CNotifier::Deliver(const std::vector<SEvent>& events) {
  for (const SEvent& event : events) {
    std::vector<DWORD> targets;
    {
      std::lock_guard guard(m_mutex);
      for (const auto& [number, registration] : m_registrations) {
        if (registration.sourceId != event.sourceId) {
          continue;
        }
        const bool everything = event.capability == 0;  // the source itself is going away
        const bool matches = registration.capability == event.capability &&
                             (registration.classId == event.classId || registration.classId == SRCCLASS_GLOBAL ||
                              registration.classId == 0);
        if (everything || matches) {
          targets.push_back(number);
        }
      }
    }
    for (DWORD number : targets) {
      SRegistration registration;
      {
        std::lock_guard guard(m_mutex);
        const auto found = m_registrations.find(number);
        if (found == m_registrations.end()) {
          continue;  // unregistered meanwhile
        }
        // The call uses a copy because the callback may erase its own map entry. The marker is set
        // under the same lock as the lookup, leaving no gap in which Unregister could miss the
        // call.
        registration = found->second;
        m_delivering.insert(number);
      }
      try {
        // An event with capability 0 reaches every registration of the source, so each callback is
        // given the capability and class it registered for instead of 0.
        const DWORD capability = event.capability == 0 ? registration.capability : event.capability;
        const DWORD classId = event.capability == 0 ? registration.classId : event.classId;
        const DWORD result = registration.callback(registration.handle, capability, classId, registration.context,
                                                   event.event);
        if (result != 0) {
          basLogEvent(3, "Source notification %u of 0x%08X was not handled, error 0x%08X", event.event,
                      registration.handle, result);
        }
      } catch (...) {
        basLogEvent(1, "Internal error occured in %s::%s", "VorminaApi", "CNotifier::Deliver");
      }
      {
        std::lock_guard guard(m_mutex);
        // Erasing by iterator removes a single marker; erasing by value would drop all equal ones
        // from the multiset. This is also reached after a callback throws, so a waiting Unregister
        // is still released.
        m_delivering.erase(m_delivering.find(number));
      }
      m_delivered.notify_all();
    }
  }
}
