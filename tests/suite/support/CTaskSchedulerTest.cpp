// Background tasks: steps, progress, waiting, cancelling, failures and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Sync.h"
#include "suite/support/CTaskScheduler.h"
#include "suite/support/EventLog.h"

namespace {

using basic::CTask;
using basic::CTaskPtr;
using basic::CTaskScheduler;

// Small CTask subclasses are put through CTaskScheduler to check step order, results, cancelling,
// listing and shutdown. StepTask records the steps it goes through, and its two Gate pointers tell
// a test that Run has started and hold it there. HeldTask combines these to keep a scheduler
// thread busy, so with a pool of one thread whatever is queued behind it stays queued until the
// test opens the gate. Results are read after Wait or Shutdown returns, because the steps run on
// other threads.
constexpr DWORD kCancelCode = 11006;

// A one-shot door a task can wait at until the test opens it.
class Gate {
public:
  void Open() {
    std::lock_guard lock(m_mutex);
    // Set under the mutex, so a waiter cannot check the flag, miss the notification and then sleep
    // for good. The flag is not reset, so a Pass that comes after Open returns at once.
    m_open = true;
    m_condition.notify_all();
  }
  void Pass() {
    std::unique_lock lock(m_mutex);
    // The predicate covers both spurious wake-ups and a gate that was opened before the wait
    // began.
    m_condition.wait(lock, [this] { return m_open; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_open = false;
};

// Records its steps; each step's behaviour is set by the test.
class StepTask : public CTask {
public:
  explicit StepTask(const char16_t* name = u"StepTask") : CTask(false, name) {}

  DWORD prepareResult = 0;
  DWORD runResult = 0;
  Gate* runGate = nullptr;     // Run waits here when set
  Gate* running = nullptr;     // opened when Run starts
  // Has no lock of its own; tests read it only once Wait or Shutdown has returned.
  std::vector<std::string> steps;
  // Atomic because the shutdown test polls it from a second thread while Shutdown is cancelling.
  std::atomic<int> onCancelCalls{0};
  std::thread::id onCancelThread;
  // Starts with a value that no test uses as a result, so a Finish that was not called would be
  // noticed.
  DWORD finishArgument = 0xDEAD;

  using CTask::SetDescription;
  using CTask::SetProgressPos;
  using CTask::SetProgressRange;

protected:
  DWORD Prepare() override {
    steps.push_back("Prepare");
    return prepareResult;
  }
  DWORD Run() override {
    steps.push_back("Run");
    // Must come before the wait below: HeldTask's constructor waits for this gate, and the test
    // can open runGate only after that constructor returns. The reverse order would deadlock.
    if (running) running->Open();
    if (runGate) runGate->Pass();
    return runResult;
  }
  DWORD Finish(DWORD result) override {
    steps.push_back("Finish");
    finishArgument = result;
    // Handing the argument back unchanged lets m_result show what Prepare or Run returned.
    return result;
  }
  void OnCancel() override {
    // Stored before the counter goes up, so whoever sees a non-zero count also sees the thread id.
    onCancelThread = std::this_thread::get_id();
    ++onCancelCalls;
  }
};

std::shared_ptr<StepTask> MakeTask() { return std::make_shared<StepTask>(); }

// A task that is running on a scheduler thread once constructed, and stays in Run until
// release is opened.
struct HeldTask {
  explicit HeldTask(CTaskScheduler& scheduler, bool listed = false, bool cancelOnShutdown = false) {
    // Both gates are set before AddTask, since a scheduler thread may enter Run before AddTask
    // returns.
    task->runGate = &release;
    task->running = &running;
    scheduler.AddTask(task, listed, cancelOnShutdown, false, 0);
    // Blocks until Run has begun, so it needs a free scheduler thread; with none it would not
    // return.
    running.Pass();
  }
  std::shared_ptr<StepTask> task = MakeTask();
  // The task holds raw pointers to these gates, so it has to end before the HeldTask goes out of
  // scope. The tests open release and see the task finish first.
  Gate release, running;
};

TEST(TaskScheduler, RunsPrepareRunFinishInOrder) {
  CTaskScheduler scheduler(2);
  auto task = MakeTask();
  task->runResult = 42;
  scheduler.AddTask(task, false, false, false, 0);
  ASSERT_EQ(task->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(task->steps, (std::vector<std::string>{"Prepare", "Run", "Finish"}));
  // Run's 42 goes into Finish, and what Finish returns becomes m_result.
  EXPECT_EQ(task->finishArgument, 42u);
  EXPECT_EQ(task->m_result, 42u);
  EXPECT_TRUE(task->IsFinished());
  EXPECT_FALSE(task->m_cancelled);
}

TEST(TaskScheduler, FailedPrepareSkipsRunButStillFinishes) {
  CTaskScheduler scheduler(2);
  auto task = MakeTask();
  // Any non-zero code from Prepare takes the place of Run's result: 11004 goes straight to Finish
  // and on to m_result.
  task->prepareResult = 11004;
  scheduler.AddTask(task, false, false, false, 0);
  ASSERT_EQ(task->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(task->steps, (std::vector<std::string>{"Prepare", "Finish"}));
  EXPECT_EQ(task->finishArgument, 11004u);
  EXPECT_EQ(task->m_result, 11004u);
}

TEST(TaskScheduler, ProgressIsVisibleWhileRunningAndWaitTimesOut) {
  CTaskScheduler scheduler(2);
  HeldTask held(scheduler);
  auto& task = held.task;
  task->SetProgressRange(0, 900);
  task->SetProgressPos(450);
  task->SetDescription(u"Reading Phone memory from Nokia (3/6)");
  // Non-zero start values, so the 0 expected in low can only come from the call.
  DWORD low = 1, high = 1;
  task->GetProgressRange(low, high);
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(high, 900u);
  EXPECT_EQ(task->GetProgressPos(), 450u);
  EXPECT_EQ(task->GetDescription(), u"Reading Phone memory from Nokia (3/6)");
  // The cast selects the string pointer overload; null clears the description.
  task->SetDescription(static_cast<LPCWSTR>(nullptr));
  EXPECT_EQ(task->GetDescription(), u"");

  // A timeout leaves the task as it was, and the later infinite wait on the same task still
  // succeeds.
  EXPECT_EQ(task->Wait(20), WAIT_TIMEOUT);
  EXPECT_FALSE(task->IsFinished());
  held.release.Open();
  EXPECT_EQ(task->Wait(INFINITE), WAIT_OBJECT_0);
}

TEST(TaskScheduler, CancelIsAcceptedWhileRunningAndRefusedAfterTheEnd) {
  CTaskScheduler scheduler(2);
  HeldTask held(scheduler);
  auto& task = held.task;

  // Cancelling does not interrupt Run: the task stays at its gate until release is opened below.
  EXPECT_TRUE(task->Cancel(kCancelCode));
  EXPECT_TRUE(task->m_cancelled);
  EXPECT_EQ(task->onCancelCalls, 1);
  EXPECT_EQ(task->onCancelThread, std::this_thread::get_id());  // on the cancelling thread
  EXPECT_TRUE(task->Cancel(kCancelCode));  // accepted again, OnCancel not repeated
  EXPECT_EQ(task->onCancelCalls, 1);
  held.release.Open();
  ASSERT_EQ(task->Wait(INFINITE), WAIT_OBJECT_0);
  // Run returned 0, but the cancel code takes precedence over it.
  EXPECT_EQ(task->m_result, kCancelCode);

  auto done = MakeTask();
  done->runResult = 7;
  scheduler.AddTask(done, false, false, false, 0);
  ASSERT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(done->Cancel(kCancelCode));
  // The refused cancel leaves no trace: the result stays 7, and neither the flag nor OnCancel is
  // touched.
  EXPECT_EQ(done->m_result, 7u);
  EXPECT_FALSE(done->m_cancelled);
  EXPECT_EQ(done->onCancelCalls, 0);
}

TEST(TaskScheduler, CancelledQueuedTaskNeverRunsAndEndsAtOnce) {
  CTaskScheduler scheduler(1);
  // Occupies the only pool thread, so the next task cannot start before it is cancelled.
  HeldTask blocker(scheduler);

  auto queued = MakeTask();
  scheduler.AddTask(queued, false, false, false, 0);
  EXPECT_TRUE(queued->Cancel(kCancelCode));
  // Its waiter does not wait for the busy pool thread.
  EXPECT_EQ(queued->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(queued->m_result, kCancelCode);
  // Not even Finish is called, unlike after a failed Prepare.
  EXPECT_TRUE(queued->steps.empty());
  // OnCancel is called even for a task that has not started.
  EXPECT_EQ(queued->onCancelCalls, 1);

  blocker.release.Open();
  EXPECT_EQ(blocker.task->Wait(INFINITE), WAIT_OBJECT_0);
}

// Throws out of Body in one of two ways, so that the results can be told apart: std::bad_alloc
// becomes 8 and another exception 0xFFFFFFFF.
class ThrowingTask : public CTask {
public:
  explicit ThrowingTask(bool badAlloc) : CTask(false, u"ThrowingTask"), m_badAlloc(badAlloc) {}
  DWORD Body() override {
    if (m_badAlloc) throw std::bad_alloc();
    throw std::runtime_error("boom");
  }

private:
  bool m_badAlloc;
};

TEST(TaskScheduler, ExceptionsInBodyBecomeResultsAndThePoolSurvives) {
  std::mutex mutex;
  std::vector<std::string> internalErrors;
  basSetLogSink([&](int level, const std::string& line) {
    // The sink is called on scheduler threads, while the vector belongs to the test thread.
    std::lock_guard lock(mutex);
    if (level == 1) internalErrors.push_back(line);
  });
  CTaskScheduler scheduler(1);
  const CTaskPtr other = scheduler.AddTask(new ThrowingTask(false), false, false, false, 0);
  const CTaskPtr memory = scheduler.AddTask(new ThrowingTask(true), false, false, false, 0);
  ASSERT_EQ(other->Wait(INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(memory->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(other->m_result, 0xFFFFFFFFu);
  EXPECT_EQ(memory->m_result, 8u);

  // The single pool thread is still there for the next task.
  auto after = MakeTask();
  after->runResult = 3;
  scheduler.AddTask(after, false, false, false, 0);
  ASSERT_EQ(after->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(after->m_result, 3u);
  // Removes the sink before the vector is read without the lock, and before the locals it refers
  // to go out of scope.
  basSetLogSink({});
  // Two tasks threw but only one line of level 1 is expected: the running out of memory is not
  // reported as an internal error.
  ASSERT_EQ(internalErrors.size(), 1u);
  EXPECT_EQ(internalErrors[0], "Internal error occured in basic::CTask::ThrowingTask");
}

TEST(TaskScheduler, HigherPriorityStartsFirstThenOrderOfAdding) {
  CTaskScheduler scheduler(1);
  // Without the blocker, task 1 would start as soon as it was added, before the others could be
  // compared with it.
  HeldTask blocker(scheduler);

  std::mutex mutex;
  std::vector<int> order;
  class Recorder : public CTask {
  public:
    Recorder(int id, std::mutex& m, std::vector<int>& o) : CTask(true, u"Recorder"), m_id(id), m_m(m), m_o(o) {}
    DWORD Run() override {
      std::lock_guard lock(m_m);
      m_o.push_back(m_id);
      return 0;
    }
    int m_id;
    std::mutex& m_m;
    std::vector<int>& m_o;
  };
  const struct {
    int id;
    DWORD priority;
  } added[] = {{1, 0}, {2, 5}, {3, 1}, {4, 5}, {5, 0}};
  std::vector<CTaskPtr> tasks;
  for (const auto& a : added) tasks.push_back(scheduler.AddTask(new Recorder(a.id, mutex, order), false, false, false, a.priority));
  blocker.release.Open();
  for (const CTaskPtr& t : tasks) ASSERT_EQ(t->Wait(INFINITE), WAIT_OBJECT_0);
  // Priority 5 comes first with 2 and 4 in the order they were added, then 3 with priority 1, then
  // 1 and 5 with priority 0.
  EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 1, 5}));
}

TEST(TaskScheduler, OwnThreadTaskRunsWhileThePoolIsBusy) {
  CTaskScheduler scheduler(1);
  HeldTask blocker(scheduler);

  auto own = MakeTask();
  own->runResult = 9;
  // The fourth argument asks for a thread of its own. If the task were queued instead, the
  // infinite wait below would hang behind the blocker.
  scheduler.AddTask(own, false, false, true, 0);
  EXPECT_EQ(own->Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(own->m_result, 9u);
  blocker.release.Open();
  EXPECT_EQ(blocker.task->Wait(INFINITE), WAIT_OBJECT_0);
}

TEST(TaskScheduler, ListedTasksShowWhileQueuedOrRunning) {
  CTaskScheduler scheduler(1);
  HeldTask held(scheduler, true);
  const auto listed = held.task;
  auto quiet = MakeTask();
  auto listedQueued = MakeTask();
  scheduler.AddTask(quiet, false, false, false, 0);
  scheduler.AddTask(listedQueued, true, false, false, 0);

  const auto shown = scheduler.GetListedTasks();
  // Three tasks are in the scheduler, but quiet was added without the listed flag. The running
  // task comes before the queued one.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], listed);
  EXPECT_EQ(shown[1], listedQueued);
  held.release.Open();
  for (const auto& t : {listed, quiet, listedQueued}) ASSERT_EQ(t->Wait(INFINITE), WAIT_OBJECT_0);
  // A task leaves the list before its waiters wake.
  EXPECT_TRUE(scheduler.GetListedTasks().empty());
}

TEST(TaskScheduler, ShutdownCancelsFlaggedTasksAndFinishesTheOthers) {
  // Held by pointer so that the test can destroy it at a chosen point, after looking at its state
  // following Shutdown.
  auto scheduler = std::make_unique<CTaskScheduler>(1);
  HeldTask held(*scheduler, false, true);
  const auto flagged = held.task;
  auto queuedFlagged = MakeTask();
  auto queuedPlain = MakeTask();
  queuedPlain->runResult = 5;
  scheduler->AddTask(queuedFlagged, false, true, false, 0);
  scheduler->AddTask(queuedPlain, false, false, false, 0);

  // The gate is opened from a second thread because this one is inside Shutdown, which does not
  // return until the running task has ended.
  std::thread opener([&] {
    // The running task ends only once it has been told to cancel.
    while (flagged->onCancelCalls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    held.release.Open();
  });
  scheduler->Shutdown();
  opener.join();

  EXPECT_TRUE(flagged->IsFinished());
  // The test passes no code here: Shutdown cancels with its own, which has to equal kCancelCode.
  EXPECT_EQ(flagged->m_result, kCancelCode);
  EXPECT_EQ(queuedFlagged->m_result, kCancelCode);
  EXPECT_TRUE(queuedFlagged->steps.empty());
  EXPECT_EQ(queuedPlain->m_result, 5u);  // ran to its end

  auto late = MakeTask();
  scheduler->AddTask(late, false, false, false, 0);
  // A wait of zero is enough, because a task added after shutdown is ended inside AddTask without
  // going through a step.
  EXPECT_EQ(late->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(late->m_result, CTaskScheduler::kShutdownCode);
  EXPECT_TRUE(late->steps.empty());
  scheduler.reset();  // a second shutdown in the destructor is harmless
}

TEST(TaskScheduler, TasksRunOnceAndUnscheduledTasksCannotBeWaitedFor) {
  CTaskScheduler scheduler(1);
  EXPECT_FALSE(scheduler.AddTask(static_cast<CTask*>(nullptr), false, false, false, 0));
  auto never = MakeTask();
  // Fails at once despite INFINITE, since a task that was not added has nothing that would ever
  // wake the waiter.
  EXPECT_EQ(never->Wait(INFINITE), WAIT_FAILED);
  EXPECT_FALSE(never->Cancel(kCancelCode));

  auto task = MakeTask();
  scheduler.AddTask(task, false, false, false, 0);
  ASSERT_EQ(task->Wait(INFINITE), WAIT_OBJECT_0);
  scheduler.AddTask(task, false, false, false, 0);
  // One pool thread takes equal priorities in order: had the second AddTask queued the task,
  // it would have run again before this one ends.
  auto after = MakeTask();
  scheduler.AddTask(after, false, false, false, 0);
  ASSERT_EQ(after->Wait(INFINITE), WAIT_OBJECT_0);
  // One pass gives Prepare, Run and Finish; a second would make it six.
  EXPECT_EQ(task->steps.size(), 3u);
}

TEST(TaskScheduler, TaskIsDestroyedOnceAfterOwnerAndSchedulerLetGo) {
  // Static because a local class cannot use the automatic variables around it, and atomic because
  // the last reference may be dropped on a scheduler thread.
  static std::atomic<int> destroyed{0};
  class Counted : public CTask {
  public:
    Counted() : CTask(true, u"Counted") {}
    ~Counted() override { ++destroyed; }
  };
  // Sets the count back for runs that repeat the test in one process.
  destroyed = 0;
  {
    CTaskScheduler scheduler(2);
    CTaskPtr task = scheduler.AddTask(new Counted, false, false, false, 0);
    ASSERT_EQ(task->Wait(INFINITE), WAIT_OBJECT_0);
    // The local pointer still owns the finished task.
    EXPECT_EQ(destroyed, 0);
    // Fire and forget: the scheduler keeps the task alive until it has run.
    scheduler.AddTask(new Counted, false, false, false, 0);
  }
  // Leaving the block drops the local pointer and destroys the scheduler, which lets the second
  // task run first. One destruction each makes 2.
  EXPECT_EQ(destroyed, 2);
}

TEST(TaskScheduler, GlobalInstanceHasAtLeastTwoThreads) {
  // Needed beside the next check because hardware_concurrency may return 0 or 1; with 8 reported,
  // the pool must have at least 8.
  EXPECT_GE(CTaskScheduler::GetInstance().GetThreadCount(), 2u);
  EXPECT_GE(CTaskScheduler::GetInstance().GetThreadCount(), std::thread::hardware_concurrency());
}

}  // namespace
