#include "src/core/CVOThread.h"

#include <cxxabi.h>

#include <mutex>
#include <new>

#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/core/StopWorkerThread.h"
#include "suite/support/Support.h"

// What the wrapper and its running thread share. The thread keeps it alive on its own, so an
// abandoned thread still finds its names here after the wrapper is gone.
struct CVOThread::Control {
  Control(CVOThread* ownerObject, std::u16string module, std::u16string thread)
      : owner(ownerObject), moduleName(std::move(module)), threadName(std::move(thread)) {}

  // Called by Stop when the thread overstays. False when the thread has already left Run and
  // is in OnExit: it is about to end, so Stop gives it another time-out before abandoning it.
  bool TryAbandon() {
    std::lock_guard lock(mutex);
    if (finishing) {
      return false;
    }
    owner = nullptr;
    return true;
  }
  void Abandon() {
    std::lock_guard lock(mutex);
    owner = nullptr;
  }
  // Called by the thread after Run: the owner, or null when the thread was abandoned.
  CVOThread* BeginFinish() {
    std::lock_guard lock(mutex);
    if (owner != nullptr) {
      finishing = true;
    }
    return owner;
  }

  std::mutex mutex;
  CVOThread* owner;
  bool finishing = false;
  const std::u16string moduleName;
  const std::u16string threadName;
};

CVOThread::CVOThread(const WCHAR* moduleName, const WCHAR* threadName)
    : m_threadName(threadName != nullptr ? threadName : u""), m_moduleName(moduleName != nullptr ? moduleName : u"") {}

CVOThread::~CVOThread() { Stop(); }

void CVOThread::OnExit(DWORD) {}

DWORD CVOThread::Start() {
  if (m_thread != 0) {
    return ERROR_ALREADY_EXISTS;
  }
  std::shared_ptr<Control>* parameter = nullptr;
  std::shared_ptr<Control> control;
  try {
    control = std::make_shared<Control>(this, m_moduleName, m_threadName);
    parameter = new std::shared_ptr<Control>(control);
  } catch (const std::bad_alloc&) {
    parameter = nullptr;
  }
  DWORD threadId = 0;
  const HANDLE thread =
      parameter != nullptr ? CreateThread(nullptr, 0, &CVOThread::ThreadProc, parameter, CREATE_SUSPENDED, &threadId) : 0;
  if (thread == 0) {
    delete parameter;
    basLogEvent(LOG_LEVEL_ERROR, u"%s: Unable launch \"%s\" thread", m_moduleName.c_str(), m_threadName.c_str());
    return ERROR_TOO_MANY_TCBS;
  }
  m_control = std::move(control);
  m_thread = thread;
  ResumeThread(thread);
  return 0;
}

DWORD CVOThread::Stop() {
  if (m_thread == 0) {
    return 0;
  }
  const DWORD timeoutMs = GetWorkerStopTimeout();
  DWORD wait = WaitForSingleObject(m_thread, timeoutMs);
  if (wait == WAIT_TIMEOUT && m_control != nullptr && !m_control->TryAbandon()) {
    wait = WaitForSingleObject(m_thread, timeoutMs);
  }
  if (wait == WAIT_TIMEOUT && m_control != nullptr) {
    m_control->Abandon();
  }
  const DWORD exitCode = detail::FinishWorkerStop(m_thread, wait);
  m_control.reset();
  return exitCode;
}

DWORD CVOThread::ThreadProc(void* parameter) {
  // Nothing may leave a thread body: the outer handler covers the logging itself.
  DWORD result = ERROR_VOR_UNEXPECTED;
  std::shared_ptr<Control> control;
  {
    auto* shared = static_cast<std::shared_ptr<Control>*>(parameter);
    control = std::move(*shared);
    delete shared;
  }
  try {
    const DWORD threadId = GetCurrentThreadId();
    basLogEvent(LOG_LEVEL_TRACE, u"%s: Thread \"%s\" (%p) started with %u id", control->moduleName.c_str(),
                control->threadName.c_str(), static_cast<const void*>(control->moduleName.c_str()), threadId);
    CVOThread* owner = nullptr;
    {
      std::lock_guard lock(control->mutex);
      owner = control->owner;
    }
    if (owner != nullptr) {
      try {
        result = owner->Run();
      } catch (abi::__forced_unwind&) {
        throw;
      } catch (const std::bad_alloc&) {
        result = ERROR_NOT_ENOUGH_MEMORY;
      } catch (...) {
        LogInternalError(UCS2ToUtf8(control->moduleName).c_str(), UCS2ToUtf8(control->threadName).c_str());
        result = ERROR_VOR_UNEXPECTED;
      }
      if (CVOThread* finishingOwner = control->BeginFinish(); finishingOwner != nullptr) {
        try {
          finishingOwner->OnExit(result);
        } catch (abi::__forced_unwind&) {
          throw;
        } catch (...) {
        }
      }
    }
    basLogEvent(LOG_LEVEL_TRACE, u"%s: Thread \"%s\"(%p) (ID %u) quiting with 0x%08X return code",
                control->moduleName.c_str(), control->threadName.c_str(),
                static_cast<const void*>(control->threadName.c_str()), threadId, result);
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
  return result;
}
