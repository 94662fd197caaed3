/*
 * Runs CreateThread threads on detached threads and keeps their suspend count, exit code and
 * signal under CWaitHub's lock. CreateThread registers the object, then Launch starts Main, which
 * reports its id, waits until it is resumed or terminated, runs the body and signals the end.
 * Terminate does not stop running code: it signals the object at once and raises a flag that the
 * body can poll through ThreadStopRequested.
 */
#include "platform/win/CThreadObject.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "platform/win/CWaitHub.h"
#include "platform/win/DetachedThread.h"

namespace {

// The object of the CreateThread thread running here; null on other threads.
thread_local std::shared_ptr<CThreadObject> t_current;

DWORD SystemThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

}  // namespace

bool CThreadObject::Launch() {
  // The captured reference keeps the object alive until Main returns, even if the handle is closed
  // earlier. The object must therefore already be owned by a shared_ptr.
  if (!StartDetachedThread([self = shared_from_this()] { self->Main(); })) return false;
  // The creator gets the id back at once, as on Windows, so wait for the thread to report it.
  CWaitHub& hub = CWaitHub::Instance();
  std::unique_lock lock(hub.Mutex());
  hub.Changed().wait(lock, [this] { return m_id.load() != 0; });
  return true;
}

void CThreadObject::Main() {
  t_current = shared_from_this();
  CWaitHub& hub = CWaitHub::Instance();
  bool run = false;
  {
    std::unique_lock lock(hub.Mutex());
    // The id is published before the suspend wait, so Launch returns for a suspended thread too.
    m_id = SystemThreadId();
    hub.NotifyAll();
    hub.Changed().wait(lock, [this] { return m_suspendCount == 0 || m_terminated; });
    // Read under the lock: a Terminate that came before this point means the body never runs.
    run = !m_terminated;
  }
  DWORD result = 0;
  if (run) {
    try {
      result = m_start(m_parameter);
    } catch (const std::bad_alloc&) {
      result = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
      std::fprintf(stderr, "Internal error occured in vorWin::thread %u\n", static_cast<unsigned>(m_id.load()));
      result = ERROR_VOR_UNEXPECTED;
    }
  }
  {
    std::lock_guard lock(hub.Mutex());
    // An abandoned thread keeps the code it was given; its late end changes nothing visible.
    if (!m_terminated) m_exitCode = result;
    m_signalled = true;
  }
  hub.NotifyAll();
  t_current.reset();
}

DWORD CThreadObject::Resume() {
  CWaitHub& hub = CWaitHub::Instance();
  DWORD previous = 0;
  {
    std::lock_guard lock(hub.Mutex());
    previous = m_suspendCount;
    if (m_suspendCount > 0) --m_suspendCount;
  }
  // Only the step from 1 to 0 can release Main. A further call returns 0 and leaves the count at
  // 0.
  if (previous == 1) hub.NotifyAll();
  return previous;
}

DWORD CThreadObject::ExitCode() const {
  std::lock_guard lock(CWaitHub::Instance().Mutex());
  // A terminated thread reports its code at once, even while its body is still running.
  return m_signalled ? m_exitCode : STILL_ACTIVE;
}

void CThreadObject::Terminate(DWORD exitCode) {
  CWaitHub& hub = CWaitHub::Instance();
  {
    std::lock_guard lock(hub.Mutex());
    // A thread that has already ended, or was terminated before, keeps its first exit code.
    if (m_signalled) return;
    m_terminated = true;
    m_exitCode = exitCode;
    m_signalled = true;
    // A suspended thread is let go so it can end without running its body.
    m_suspendCount = 0;
    // Raised before the handle reads signalled, so whoever saw the wait end also sees the
    // thread told to stop.
    m_stopRequested = true;
  }
  hub.NotifyAll();
}

HANDLE CreateThread(void* /*security*/, std::size_t /*stackSize*/, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    auto thread = std::make_shared<CThreadObject>(start, parameter, (flags & CREATE_SUSPENDED) != 0);
    const HANDLE handle = AddKernelObject(thread);
    if (handle == 0) return 0;
    if (!thread->Launch()) {
      // Saved so the caller sees why the launch failed, whatever removing the handle does to the
      // last error.
      const DWORD error = GetLastError();
      KernelHandles().Remove(handle);
      SetLastError(error);
      return 0;
    }
    if (threadId != nullptr) *threadId = thread->Id();
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

DWORD ResumeThread(HANDLE thread) {
  const auto object = FindKernelObject<CThreadObject>(thread);
  if (!object) return 0xFFFFFFFFu;
  return object->Resume();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  if (exitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto object = FindKernelObject<CThreadObject>(thread);
  if (!object) return FALSE;
  *exitCode = object->ExitCode();
  return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode) {
  const auto object = FindKernelObject<CThreadObject>(thread);
  if (!object) return FALSE;
  object->Terminate(exitCode);
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Asks the system once per thread. Main stores the same number in m_id, so a thread sees the id
  // its creator received.
  thread_local const DWORD id = SystemThreadId();
  return id;
}

DWORD GetThreadId(HANDLE thread) {
  const auto object = FindKernelObject<CThreadObject>(thread);
  return object ? object->Id() : 0;
}

bool ThreadStopRequested() { return t_current && t_current->StopRequested(); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // INFINITE is the largest DWORD; taken as a plain count of milliseconds it would end after about
  // 49.7 days.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
