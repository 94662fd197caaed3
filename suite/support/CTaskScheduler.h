// basic::CTaskScheduler: runs tasks (CTask.h) on a pool of threads.
//
// The pool has one thread per hardware thread, at least two, started on the first AddTask.
// Queued tasks start by priority (higher first), tasks of equal priority in the order they
// were added. Shutdown (also run by the destructor) cancels the tasks added with
// cancelOnShutdown, lets the others finish, and joins every thread.
//
// A task that waits for another task on a pool thread can exhaust the pool; tasks that block
// for long (or wait for other tasks) should be added with ownThread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "suite/support/CTask.h"

namespace basic {

class CTaskScheduler {
public:
  // The process's scheduler.
  static CTaskScheduler& GetInstance();

  // threadCount 0: one per hardware thread, at least 2.
  explicit CTaskScheduler(unsigned threadCount = 0);
  ~CTaskScheduler();
  CTaskScheduler(const CTaskScheduler&) = delete;
  CTaskScheduler& operator=(const CTaskScheduler&) = delete;

  // Schedules a task and returns the shared handle to it.
  //   listed:           the task shows in GetListedTasks (the host's activity display) while
  //                     it is queued or running;
  //   cancelOnShutdown: Shutdown cancels it (code 11006) instead of waiting for it to end;
  //   ownThread:        it runs on a thread of its own instead of the pool, for work that
  //                     blocks for long and must not hold a pool thread;
  //   priority:         among queued pool tasks, a higher number starts first.
  // The first form takes ownership of a new task (null gives an empty handle and 87); the
  // second schedules a task that is already held. A task runs once: adding it again changes
  // nothing. After Shutdown a task is not run: it finishes at once with 11006.
  CTaskPtr AddTask(CTask* task, bool listed, bool cancelOnShutdown, bool ownThread, DWORD priority);
  CTaskPtr AddTask(const CTaskPtr& task, bool listed, bool cancelOnShutdown, bool ownThread,
                   DWORD priority);

  // Queued and running tasks that were added with listed, in the order they were added. A
  // task has left the list by the time its Wait returns.
  std::vector<CTaskPtr> GetListedTasks() const;

  // Not from one of this scheduler's own threads (that call is refused and logged).
  void Shutdown();

  unsigned GetThreadCount() const { return m_threadCount; }

  // The code tasks get when Shutdown cancels them or when they are added after it.
  static constexpr DWORD kShutdownCode = 11006;

private:
  friend class CTask;
  struct Entry {
    CTaskPtr task;
    bool listed = false;
    bool cancelOnShutdown = false;
    DWORD priority = 0;
    std::uint64_t order = 0;
  };
  struct OwnThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void WorkerLoop();
  // Runs one task on the calling thread, through to its end.
  void Execute(const CTaskPtr& task);
  void Unlist(const CTaskPtr& task);  // takes m_mutex
  void StartWorkers();  // with m_mutex held
  void JoinFinishedOwnThreads();  // with m_mutex held
  // Removes a cancelled task from the queue and hands back the queue's reference (empty when
  // a thread had taken the task already), so the task outlives its own Cancel call.
  CTaskPtr Withdraw(CTask* task);
  bool IsOwnThread() const;  // with m_mutex held

  const unsigned m_threadCount;
  mutable std::mutex m_mutex;  // guards everything below; taken before a task's own lock
  std::condition_variable m_wake;
  std::vector<Entry> m_queue;
  std::vector<Entry> m_running;
  std::vector<std::thread> m_workers;
  std::vector<OwnThread> m_ownThreads;
  std::uint64_t m_nextOrder = 0;
  bool m_stopping = false;
};

}  // namespace basic
