// The library's notification thread and the source notifications it delivers.
//
// The thread runs while data sources are open. Every poll (50 ms, or at once when woken) it
// asks every device provider what changed (IDeviceProvider::Poll), takes the events posted
// meanwhile, and calls the callbacks of the matching registrations - on this thread, never
// on the caller's, and never while holding a lock that a callback may need (a callback may
// call any vor* function, including vorUnregisterSourceNotification and vorCloseSource).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "suite/vormina/IDeviceProvider.h"
#include "suite/vormina/VorminaApi.h"

class CNotifier {
public:
  static CNotifier& Instance();

  // A registration number (never 0), or 0 with *code set.
  [[nodiscard]] DWORD Register(HSOURCE handle, DWORD sourceId, DWORD capability, DWORD classId, VORSOURCENOTIFYPROC callback,
                 void* context, const std::u16string& tag, DWORD* code);
  // Once this returns, the callback of that registration is not running and will not run
  // again (unless called from that callback itself, which then returns first).
  [[nodiscard]] DWORD Unregister(HSOURCE handle, DWORD registration);
  // Removes every registration of a handle (when it is closed).
  void UnregisterHandle(HSOURCE handle);

  // Queues an event for the registrations on a source's (capability, class) and wakes the
  // thread; it is delivered from the thread.
  void Post(DWORD sourceId, DWORD capability, DWORD classId, DWORD event);
  // Starts the thread if needed and makes it poll at once.
  void Wake();
  // Lets the thread end when no source is open any more (called after a close).
  void StopIfIdle();

private:
  CNotifier() = default;
  struct SRegistration {
    HSOURCE handle = 0;
    DWORD sourceId = 0;
    DWORD capability = 0;
    DWORD classId = 0;
    VORSOURCENOTIFYPROC callback = nullptr;
    void* context = nullptr;
    std::u16string tag;
  };
  using SEvent = SSourceEvent;

  void EnsureThreadLocked();
  void Run(std::uint64_t generation);
  void Poll(std::vector<SEvent>& events);
  void Deliver(const std::vector<SEvent>& events);

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_delivered;
  std::thread m_thread;
  // Each thread started gets the next generation and ends once the stopped generation has
  // reached it, so a thread told to stop keeps stopping even when a new one starts at once.
  std::uint64_t m_generation = 0;
  std::uint64_t m_stoppedGeneration = 0;
  bool m_running = false;
  bool m_woken = false;
  DWORD m_nextRegistration = 1;
  std::multiset<DWORD> m_delivering;  // registrations whose callbacks run now
  std::map<DWORD, SRegistration> m_registrations;
  std::vector<SEvent> m_queue;
};
