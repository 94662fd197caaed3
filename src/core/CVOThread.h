// A worker thread owned by an object: Start runs the object's Run on a new thread, Stop
// collects it.
//
// Run is the thread body; its result is the thread's exit code. OnExit is called on the worker
// right after Run with that result (a dialog posts its "work done" message there). Neither may
// let an exception escape: the thread procedure turns out-of-memory into 8 and anything else
// into 0xFFFFFFFF with the internal-error line, and swallows whatever OnExit throws.
//
// Stop waits for the thread up to the worker stop time-out (StopWorkerThread.h, 30 s by
// default). A thread that overstays is abandoned: it is told to stop (ThreadStopRequested()
// turns true on it), its exit code reads 1460, and once its Run returns it neither calls OnExit
// nor touches this object again. Run itself must watch ThreadStopRequested() (or its own quit
// flag) if it can block, because its object may be gone by the time it notices.
//
// A derived class calls Stop in its own destructor: by the time ~CVOThread runs, the derived
// part that Run uses has already been destroyed.
#pragma once

#include <memory>
#include <string>

#include "platform/win/WinTypes.h"

class CVOThread {
public:
  CVOThread(const WCHAR* moduleName, const WCHAR* threadName);
  CVOThread(const CVOThread&) = delete;
  CVOThread& operator=(const CVOThread&) = delete;
  // Stops the thread (see the header comment: derived classes stop it first).
  virtual ~CVOThread();

  // 0, or 155 when the thread cannot be created (logged). A wrapper holds one thread at a time:
  // while it still holds one (running, or ended but not yet collected by Stop) Start returns
  // ERROR_ALREADY_EXISTS and starts nothing, so no thread is ever lost unstopped.
  [[nodiscard]] DWORD Start();
  // The thread's exit code (1460 for an abandoned thread), or 0 when no thread is held.
  DWORD Stop();

  // True while a thread is held (started and not yet collected by Stop).
  bool HasThread() const { return m_thread != 0; }
  // The held thread's handle, 0 when none. Waitable: signalled when the thread ends.
  HANDLE GetThreadHandle() const { return m_thread; }

  const std::u16string& GetModuleName() const { return m_moduleName; }
  const std::u16string& GetThreadName() const { return m_threadName; }

protected:
  // The thread body.
  virtual DWORD Run() = 0;
  // Called on the worker after Run with its result.
  virtual void OnExit(DWORD result);

private:
  struct Control;
  static DWORD ThreadProc(void* parameter);

  std::u16string m_threadName;
  std::u16string m_moduleName;
  HANDLE m_thread = 0;
  // Shared with the running thread so an abandoned thread can tell that its owner is gone.
  std::shared_ptr<Control> m_control;
};
