// Watches the call record of every phone that can take calls and tells the main window when
// one of them rings.
//
// The device library's notification thread only queues the phone's id; a worker thread of the
// watch reads the phone's call state (device work never runs on the GUI thread) and, when the
// phone rings, hands the id to the GUI thread through the window's event queue. A ring is told
// once: the phone must stop ringing before its next ring is told.
#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

class CIncomingCallWatch {
public:
  // `onRing` runs on the thread of `receiver` (the GUI thread), with the ringing phone's id;
  // the receiver outlives the watch (the watch is one of its members).
  CIncomingCallWatch(QObject* receiver, std::function<void(DWORD sourceId)> onRing);
  CIncomingCallWatch(const CIncomingCallWatch&) = delete;
  CIncomingCallWatch& operator=(const CIncomingCallWatch&) = delete;
  // Withdraws every registration (waiting for running callbacks) and stops the worker.
  ~CIncomingCallWatch();

  // Watches these phones instead of the ones before; a phone whose handle or registration
  // fails is left out. GUI thread.
  void Watch(const std::vector<DWORD>& sourceIds);
  // The phones watched now.
  std::vector<DWORD> Watched() const;
  // Reads a phone's call state now, as a notification would have it read. GUI thread; for a
  // phone whose notification may have come before it was watched.
  void Check(DWORD sourceId);

private:
  struct SWatched {
    CIncomingCallWatch* watch = nullptr;
    DWORD sourceId = 0;
    HSOURCE handle = 0;
    DWORD registration = 0;
  };
  static DWORD Notified(HSOURCE source, DWORD capability, DWORD classId, void* context, DWORD event);
  void Unwatch();
  void Queue(DWORD sourceId);
  void Work();

  QObject* const m_receiver;
  std::function<void(DWORD)> m_onRing;
  std::vector<std::unique_ptr<SWatched>> m_watched;  // GUI thread

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<DWORD> m_pending;
  std::set<DWORD> m_ringing;  // worker: phones whose ring was told and still ring
  bool m_stop = false;
  std::thread m_worker;
};
