// The one lock and condition variable behind every wait of platform/win.
//
// Every waitable state (an event's signal, a thread's end, a pending change notification)
// is read and changed under this lock, and every change wakes all waiters, who re-check
// their own handles. One lock for all makes a wait-all atomic (all auto-reset events are
// taken together or none) at the price of spurious wake-ups, which are cheap at the number
// of threads this system runs.
#pragma once

#include <condition_variable>
#include <mutex>

class CWaitHub {
public:
  static CWaitHub& Instance();

  std::mutex& Mutex() { return m_mutex; }
  // Call after changing a waitable state, with or without the lock held.
  void NotifyAll() { m_changed.notify_all(); }
  std::condition_variable& Changed() { return m_changed; }

private:
  CWaitHub() = default;

  std::mutex m_mutex;
  std::condition_variable m_changed;
};
