#include "suite/support/CTaskScheduler.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/support/Support.h"

namespace basic {
namespace {

unsigned PoolSize(unsigned requested) {
  if (requested != 0) return requested;
  return std::max(2u, std::thread::hardware_concurrency());
}

// Set on the scheduler's own threads, so Shutdown can refuse to join the thread it runs on.
thread_local const CTaskScheduler* t_scheduler = nullptr;

}  // namespace

CTaskScheduler& CTaskScheduler::GetInstance() {
  // Destroyed at exit, which joins the pool. The event registry of platform/win is touched
  // by the constructor first, so it is destroyed after the scheduler (statics go in reverse
  // order of construction) and the last tasks can still signal their events.
  static CTaskScheduler instance;
  return instance;
}

CTaskScheduler::CTaskScheduler(unsigned threadCount) : m_threadCount(PoolSize(threadCount)) {
  if (const HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr)) CloseHandle(probe);
}

CTaskScheduler::~CTaskScheduler() { Shutdown(); }

CTaskPtr CTaskScheduler::AddTask(CTask* task, bool listed, bool cancelOnShutdown, bool ownThread,
                                 DWORD priority) {
  if (task == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  CTaskPtr owned;
  try {
    owned.reset(task);
  } catch (const std::bad_alloc&) {
    // shared_ptr deleted the task already.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return {};
  }
  return AddTask(owned, listed, cancelOnShutdown, ownThread, priority);
}

CTaskPtr CTaskScheduler::AddTask(const CTaskPtr& task, bool listed, bool cancelOnShutdown, bool ownThread,
                                 DWORD priority) {
  if (!task) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return task;
  }
  if (!task->MarkQueued(this)) {
    basLogEvent(3, u"Task \"%s\" was scheduled before; it runs only once", task->GetName().c_str());
    return task;
  }
  if (task->m_module != 0 && !basReferenceLibrary(task->m_module)) {
    basLogEvent(3, u"Task \"%s\" runs without its module pinned", task->GetName().c_str());
  }
  DWORD failure = 0;
  try {
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      failure = kShutdownCode;
    } else {
      Entry entry{task, listed, cancelOnShutdown, priority, m_nextOrder++};
      if (ownThread) {
        JoinFinishedOwnThreads();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Room first: a push_back that threw after the thread started would destroy a
        // joinable std::thread, which ends the process.
        m_ownThreads.reserve(m_ownThreads.size() + 1);
        m_running.push_back(entry);
        try {
          m_ownThreads.push_back({std::thread([this, task, done] {
                                    t_scheduler = this;
                                    Execute(task);
                                    done->store(true);
                                  }),
                                  done});
        } catch (...) {
          m_running.pop_back();
          throw;
        }
      } else {
        StartWorkers();
        if (m_workers.empty()) {
          failure = ERROR_TOO_MANY_TCBS;
        } else {
          m_queue.push_back(entry);
          m_wake.notify_one();
        }
      }
    }
  } catch (const std::system_error&) {
    failure = ERROR_TOO_MANY_TCBS;
  } catch (const std::bad_alloc&) {
    failure = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (failure != 0) {
    basLogEvent(2, u"Unable to run task \"%s\", error 0x%08X", task->GetName().c_str(), failure);
    task->MarkFinished(failure);
  }
  return task;
}

std::vector<CTaskPtr> CTaskScheduler::GetListedTasks() const {
  std::lock_guard lock(m_mutex);
  std::vector<const Entry*> listed;
  for (const Entry& e : m_running)
    if (e.listed) listed.push_back(&e);
  for (const Entry& e : m_queue)
    if (e.listed) listed.push_back(&e);
  std::sort(listed.begin(), listed.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  std::vector<CTaskPtr> tasks;
  for (const Entry* e : listed) tasks.push_back(e->task);
  return tasks;
}

void CTaskScheduler::Shutdown() {
  std::vector<CTaskPtr> toCancel;
  std::vector<std::thread> workers;
  std::vector<OwnThread> ownThreads;
  {
    std::lock_guard lock(m_mutex);
    if (IsOwnThread()) {
      basLogEvent(2, "basic::CTaskScheduler::Shutdown() called from one of its own threads; refused");
      return;
    }
    m_stopping = true;
    for (const Entry& e : m_queue)
      if (e.cancelOnShutdown) toCancel.push_back(e.task);
    for (const Entry& e : m_running)
      if (e.cancelOnShutdown) toCancel.push_back(e.task);
  }
  // Outside the lock: Cancel runs the task's OnCancel and may withdraw it from the queue.
  for (const CTaskPtr& task : toCancel) task->Cancel(kShutdownCode);
  {
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
    workers.swap(m_workers);
    ownThreads.swap(m_ownThreads);
  }
  // Workers drain what is still queued, then leave.
  for (std::thread& worker : workers) worker.join();
  for (OwnThread& own : ownThreads) own.thread.join();
}

void CTaskScheduler::WorkerLoop() {
  t_scheduler = this;
  for (;;) {
    CTaskPtr task;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping and drained
      // Highest priority first; the earliest added among equals.
      const auto next = std::min_element(m_queue.begin(), m_queue.end(), [](const Entry& a, const Entry& b) {
        return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
      });
      task = next->task;
      try {
        m_running.push_back(*next);
      } catch (const std::bad_alloc&) {
        // Nothing may end a pool thread: the task still runs, only unlisted and not
        // cancelled by Shutdown.
      }
      m_queue.erase(next);
    }
    Execute(task);
  }
}

void CTaskScheduler::Execute(const CTaskPtr& task) {
  if (task->MarkRunning()) {
    if (!task->IsQuiet()) basLogEvent(6, u"Task \"%s\" started", task->GetName().c_str());
    DWORD result = 0;
    // Nothing a task throws may end the pool thread: it becomes the task's result.
    try {
      result = task->Body();
    } catch (const std::bad_alloc&) {
      result = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
      basLogEvent(1, u"Internal error occured in %s::%s", u"basic::CTask", task->GetName().c_str());
      result = ERROR_VOR_UNEXPECTED;
    }
    // Off the running list before the waiters wake, so a task whose Wait has returned is
    // never listed any more.
    Unlist(task);
    task->MarkFinished(result);
    if (!task->IsQuiet())
      basLogEvent(6, u"Task \"%s\" finished with 0x%08X", task->GetName().c_str(), task->m_result);
  } else {
    Unlist(task);
    task->MarkFinished(0);  // cancelled while queued: the cancel code becomes the result
  }
}

void CTaskScheduler::Unlist(const CTaskPtr& task) {
  std::lock_guard lock(m_mutex);
  const auto it = std::find_if(m_running.begin(), m_running.end(),
                               [&](const Entry& e) { return e.task == task; });
  if (it != m_running.end()) m_running.erase(it);
}

void CTaskScheduler::StartWorkers() {
  while (m_workers.size() < m_threadCount) {
    try {
      m_workers.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      basLogEvent(2, "Unable to start a task scheduler thread (%u running)",
                  static_cast<unsigned>(m_workers.size()));
      return;
    }
  }
}

void CTaskScheduler::JoinFinishedOwnThreads() {
  for (auto it = m_ownThreads.begin(); it != m_ownThreads.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = m_ownThreads.erase(it);
    } else {
      ++it;
    }
  }
}

CTaskPtr CTaskScheduler::Withdraw(CTask* task) {
  std::lock_guard lock(m_mutex);
  const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                               [&](const Entry& e) { return e.task.get() == task; });
  if (it == m_queue.end()) return {};
  CTaskPtr held = std::move(it->task);
  m_queue.erase(it);
  return held;
}

bool CTaskScheduler::IsOwnThread() const { return t_scheduler == this; }

}  // namespace basic
