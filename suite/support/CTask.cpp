#include "suite/support/CTask.h"

#include <chrono>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "platform/win/Sync.h"
#include "suite/support/CTaskScheduler.h"
#include "suite/support/EventLog.h"

namespace basic {

CTask::CTask(bool quiet, LPCWSTR name)
    : m_quiet(quiet),
      m_name(name != nullptr ? name : u""),
      // A kernel event, not only the condition variable: a wait through WaitForSingleObject
      // on the GUI thread keeps serving messages sent to that thread, and a loading task
      // sends one (0x574) while the dialog waits for it.
      m_finishedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CTask::~CTask() {
  if (m_finishedEvent != 0) CloseHandle(m_finishedEvent);
}

DWORD CTask::Body() {
  DWORD result = Prepare();
  if (result == 0 && IsCancelled()) result = CancelCode();
  if (result == 0) result = Run();
  return Finish(result);
}

DWORD CTask::Wait(DWORD timeoutMs) {
  {
    std::lock_guard lock(m_mutex);
    if (m_state == State::Finished) return WAIT_OBJECT_0;
    if (m_state == State::Created) {
      // Nothing would ever end the wait.
      SetLastError(ERROR_INVALID_FUNCTION);
      return WAIT_FAILED;
    }
  }
  if (m_finishedEvent != 0) {
    const DWORD wait = WaitForSingleObject(m_finishedEvent, timeoutMs);
    if (wait == WAIT_OBJECT_0) {
      // Pairs the reader with the writer of m_result through the task's lock.
      std::lock_guard lock(m_mutex);
      return WAIT_OBJECT_0;
    }
    if (wait == WAIT_TIMEOUT) return WAIT_TIMEOUT;
    // The event failed: fall back to the condition variable below.
  }
  std::unique_lock lock(m_mutex);
  const auto finished = [this] { return m_state == State::Finished; };
  if (timeoutMs == INFINITE) {
    m_finishedCondition.wait(lock, finished);
    return WAIT_OBJECT_0;
  }
  return m_finishedCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished) ? WAIT_OBJECT_0
                                                                                           : WAIT_TIMEOUT;
}

bool CTask::Cancel(DWORD code) {
  CTaskScheduler* scheduler = nullptr;
  bool wasQueued = false;
  {
    std::lock_guard lock(m_mutex);
    if (m_state == State::Finished || m_state == State::Created) return false;
    if (m_cancelled.load()) return true;  // accepted before; OnCancel ran then
    m_cancelCode = code;
    m_cancelled.store(true);
    wasQueued = m_state == State::Queued;
    scheduler = m_scheduler;
  }
  try {
    OnCancel();
  } catch (...) {
    basLogEvent(1, u"Internal error occured in %s::%s", u"basic::CTask::OnCancel", m_name.c_str());
  }
  // A queued task leaves the queue at once, so its waiter does not wait for a free thread.
  if (wasQueued && scheduler != nullptr) {
    if (const CTaskPtr held = scheduler->Withdraw(this)) MarkFinished(code);
  }
  return true;
}

DWORD CTask::CancelCode() const {
  std::lock_guard lock(m_mutex);
  return m_cancelCode;
}

bool CTask::IsFinished() const {
  std::lock_guard lock(m_mutex);
  return m_state == State::Finished;
}

void CTask::GetProgressRange(DWORD& low, DWORD& high) const {
  std::lock_guard lock(m_mutex);  // both halves from the same SetProgressRange
  low = m_progressLow.load();
  high = m_progressHigh.load();
}

std::u16string CTask::GetDescription() const {
  std::lock_guard lock(m_mutex);
  return m_description;
}

void CTask::SetProgressRange(DWORD low, DWORD high) {
  std::lock_guard lock(m_mutex);
  m_progressLow.store(low);
  m_progressHigh.store(high);
}

void CTask::SetProgressPos(DWORD position) { m_progressPos.store(position); }

void CTask::SetDescription(const std::u16string& text) {
  std::lock_guard lock(m_mutex);
  m_description = text;
}

void CTask::SetDescription(LPCWSTR text) { SetDescription(std::u16string(text != nullptr ? text : u"")); }

bool CTask::MarkQueued(CTaskScheduler* scheduler) {
  std::lock_guard lock(m_mutex);
  if (m_state != State::Created) return false;
  m_state = State::Queued;
  m_scheduler = scheduler;
  return true;
}

bool CTask::MarkRunning() {
  std::lock_guard lock(m_mutex);
  if (m_cancelled.load()) return false;
  m_state = State::Running;
  return true;
}

void CTask::MarkFinished(DWORD result) {
  {
    std::lock_guard lock(m_mutex);
    if (m_state == State::Finished) return;
    // An accepted cancellation decides the result, whatever the body made of it.
    m_result = m_cancelled.load() ? m_cancelCode : result;
    m_state = State::Finished;
    m_scheduler = nullptr;
  }
  m_finishedCondition.notify_all();
  if (m_finishedEvent != 0) SetEvent(m_finishedEvent);
}

}  // namespace basic
