// basic::CTask: one piece of background work run by the task scheduler (CTaskScheduler.h).
//
// A task runs once. The scheduler calls Body() on one of its threads; the default Body runs
// the steps Prepare, Run and Finish:
//
//   result = Prepare();
//   if (result == 0 && !cancelled) result = Run();
//   result = Finish(result);   // always, so a task can report its outcome
//
// Cancel(code) may come from any thread at any time: OnCancel() is called on the cancelling
// thread (while Run may be blocked elsewhere), the task is marked cancelled and its result
// becomes the cancel code. A queued task that is cancelled never runs.
//
// When Body returns, m_result holds the result and Wait() returns. Exceptions never leave
// Body: std::bad_alloc gives 8, anything else 0xFFFFFFFF plus the internal-error log line.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win/WinTypes.h"

namespace basic {

class CTask;
class CTaskScheduler;

// Shared handle of a task; the scheduler holds one while the task is queued or running, so a
// task lives until both its owner and the scheduler have let go.
using CTaskPtr = std::shared_ptr<CTask>;

class CTask {
public:
  // quiet: the task is frequent and short (a search refresh), so the scheduler does not log
  // its start and end at level 6. name: used in log lines; null is allowed.
  CTask(bool quiet, LPCWSTR name);
  virtual ~CTask();

  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // The work. Derived tasks override it (calling the base to run the steps) or override the
  // steps. Runs on a scheduler thread.
  virtual DWORD Body();

  // Waits until the task has finished: WAIT_OBJECT_0 (0), WAIT_TIMEOUT (258) when the time ran
  // out, or WAIT_FAILED when the task was never handed to a scheduler.
  DWORD Wait(DWORD timeoutMs);
  // True when the cancellation was accepted: the task had not finished yet. False once it has
  // finished (or when it was never scheduled), and the result stays as it is.
  bool Cancel(DWORD code);

  bool IsCancelled() const { return m_cancelled.load(); }
  bool IsFinished() const;
  const std::u16string& GetName() const { return m_name; }
  bool IsQuiet() const { return m_quiet; }

  // What the user interface shows while the task runs; safe from any thread.
  void GetProgressRange(DWORD& low, DWORD& high) const;
  DWORD GetProgressPos() const { return m_progressPos.load(); }
  std::u16string GetDescription() const;

  // The result, valid once Wait has returned WAIT_OBJECT_0. 635 before the task has run.
  DWORD m_result = 635;
  // Set by an accepted Cancel; read by the task's own code to stop early. One byte.
  std::atomic<bool> m_cancelled{false};
  // A module whose code the task runs and which its creator could not pin itself: the
  // scheduler pins it (basReferenceLibrary) when the task is added. 0 when not needed.
  HINSTANCE m_module = 0;

protected:
  // The steps of the default Body.
  virtual DWORD Prepare() { return 0; }
  virtual DWORD Run() { return 0; }
  virtual DWORD Finish(DWORD result) { return result; }
  // Called by Cancel on the cancelling thread, before Cancel returns.
  virtual void OnCancel() {}

  void SetProgressRange(DWORD low, DWORD high);
  void SetProgressPos(DWORD position);
  void SetDescription(const std::u16string& text);
  void SetDescription(LPCWSTR text);

private:
  friend class CTaskScheduler;
  enum class State { Created, Queued, Running, Finished };

  // Scheduler side. MarkQueued returns false when the task was scheduled before.
  bool MarkQueued(CTaskScheduler* scheduler);
  // Queued -> Running; false when it was cancelled while queued (it is finished then).
  bool MarkRunning();
  void MarkFinished(DWORD result);
  DWORD CancelCode() const;

  const bool m_quiet;
  const std::u16string m_name;

  mutable std::mutex m_mutex;  // guards the fields below and the state changes
  std::condition_variable m_finishedCondition;
  State m_state = State::Created;
  CTaskScheduler* m_scheduler = nullptr;
  DWORD m_cancelCode = 0;
  HANDLE m_finishedEvent = 0;  // manual-reset, set when finished; 0 if it could not be made
  std::u16string m_description;

  std::atomic<DWORD> m_progressLow{0};
  std::atomic<DWORD> m_progressHigh{100};
  std::atomic<DWORD> m_progressPos{0};
};

}  // namespace basic
