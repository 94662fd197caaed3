/*
 * Checks a worker object that executes Run on a thread of its own, calls OnExit there with the
 * result, and hands the result to Stop. The test worker either returns, throws or waits for a
 * flag, and records what happened in a state block it shares with the test. That block is owned
 * separately because a worker that outstays the stop timeout is abandoned and may finish after its
 * object is freed. The last test does the same with a bare thread handle. The timeout is a global
 * setting, so the fixture resets it around each test.
 */
#include "src/core/CVOThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/win/Threads.h"
#include "platform/win/WinError.h"
#include "src/core/StopWorkerThread.h"
#include "tests/src/core/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// What a worker and the test share; it outlives the worker object on purpose.
struct WorkerState {
  std::atomic<bool> release{false};
  std::atomic<bool> runReturned{false};
  std::atomic<bool> onExitCalled{false};
  std::atomic<DWORD> onExitResult{0};
  // Stays 0 until Run has begun, which lets a test wait for that moment.
  std::atomic<DWORD> runThreadId{0};
  std::atomic<DWORD> onExitThreadId{0};
};

enum class RunBehaviour { Return, ThrowBadAlloc, ThrowOther, WaitForRelease };

class CTestWorker : public CVOThread {
public:
  CTestWorker(std::shared_ptr<WorkerState> state, RunBehaviour behaviour, DWORD result = 0,
              bool throwInOnExit = false)
      : CVOThread(u"vorShell.dll", u"CTestWorker"),
        m_state(std::move(state)),
        m_behaviour(behaviour),
        m_result(result),
        m_throwInOnExit(throwInOnExit) {}
  // Stop has to run here, while the members and overrides of this class still exist; in the base
  // destructor Run and OnExit would already be out of reach.
  ~CTestWorker() override { Stop(); }

protected:
  DWORD Run() override {
    // Only the shared state is touched: an abandoned worker's object may be gone.
    const std::shared_ptr<WorkerState> state = m_state;
    const RunBehaviour behaviour = m_behaviour;
    const DWORD result = m_result;
    // Published after the three copies above, so a test that sees a non-zero id may drop the
    // object without Run reading it again.
    state->runThreadId = GetCurrentThreadId();
    switch (behaviour) {
      case RunBehaviour::Return:
        break;
      case RunBehaviour::ThrowBadAlloc:
        throw std::bad_alloc();
      case RunBehaviour::ThrowOther:
        throw std::runtime_error("worker failed");
      case RunBehaviour::WaitForRelease:
        while (!state->release) {
          std::this_thread::sleep_for(1ms);
        }
        break;
    }
    state->runReturned = true;
    return result;
  }
  void OnExit(DWORD result) override {
    // Reads members directly, unlike Run: an abandoned worker gets no OnExit call, so the object
    // is still there.
    m_state->onExitCalled = true;
    m_state->onExitResult = result;
    m_state->onExitThreadId = GetCurrentThreadId();
    if (m_throwInOnExit) {
      throw std::runtime_error("on exit failed");
    }
  }

private:
  std::shared_ptr<WorkerState> m_state;
  RunBehaviour m_behaviour;
  DWORD m_result;
  bool m_throwInOnExit;
};

class CVOThreadTest : public ::testing::Test {
protected:
  void SetUp() override { SetWorkerStopTimeout(kDefaultWorkerStopTimeoutMs); }
  void TearDown() override { SetWorkerStopTimeout(kDefaultWorkerStopTimeoutMs); }
  CLogCapture m_log;
};

TEST_F(CVOThreadTest, RunsOnItsOwnThreadAndStopReturnsTheResult) {
  auto state = std::make_shared<WorkerState>();
  CTestWorker worker(state, RunBehaviour::Return, 0x1234);
  ASSERT_EQ(worker.Start(), 0u);
  EXPECT_TRUE(worker.HasThread());
  EXPECT_EQ(worker.Stop(), 0x1234u);
  EXPECT_FALSE(worker.HasThread());

  EXPECT_NE(state->runThreadId.load(), GetCurrentThreadId());
  EXPECT_TRUE(state->onExitCalled);
  EXPECT_EQ(state->onExitResult.load(), 0x1234u);
  EXPECT_EQ(state->onExitThreadId.load(), state->runThreadId.load()) << "OnExit runs on the worker";

  const std::string id = std::to_string(state->runThreadId.load());
  EXPECT_TRUE(m_log.Contains("vorShell.dll: Thread \"CTestWorker\" ("));
  EXPECT_TRUE(m_log.Contains(") started with " + id + " id"));
  EXPECT_TRUE(m_log.Contains(") (ID " + id + ") quiting with 0x00001234 return code"));
}

TEST_F(CVOThreadTest, ExceptionsOfRunBecomeCodes) {
  struct Case {
    RunBehaviour behaviour;
    DWORD expected;
    bool internalErrorLine;
  };
  const Case cases[] = {
      {RunBehaviour::ThrowBadAlloc, ERROR_NOT_ENOUGH_MEMORY, false},
      {RunBehaviour::ThrowOther, ERROR_VOR_UNEXPECTED, true},
  };
  for (const Case& c : cases) {
    // Dropped so that the internal-error line of one case cannot be found in the next.
    m_log.Clear();
    auto state = std::make_shared<WorkerState>();
    CTestWorker worker(state, c.behaviour);
    ASSERT_EQ(worker.Start(), 0u);
    EXPECT_EQ(worker.Stop(), c.expected);
    EXPECT_EQ(state->onExitResult.load(), c.expected) << "OnExit hears the mapped code";
    EXPECT_EQ(m_log.Has(1, "Internal error occured in vorShell.dll::CTestWorker"), c.internalErrorLine);
  }
}

TEST_F(CVOThreadTest, AnExceptionOfOnExitIsSwallowed) {
  auto state = std::make_shared<WorkerState>();
  CTestWorker worker(state, RunBehaviour::Return, 7, /*throwInOnExit=*/true);
  ASSERT_EQ(worker.Start(), 0u);
  // The result 7 still reaches Stop although OnExit threw after receiving it.
  EXPECT_EQ(worker.Stop(), 7u);
  EXPECT_TRUE(state->onExitCalled);
}

TEST_F(CVOThreadTest, HoldsOneThreadAtATimeAndCanStartAgainAfterStop) {
  auto state = std::make_shared<WorkerState>();
  CTestWorker worker(state, RunBehaviour::WaitForRelease, 3);
  EXPECT_EQ(worker.Stop(), 0u) << "no thread yet";
  ASSERT_EQ(worker.Start(), 0u);
  EXPECT_EQ(worker.Start(), ERROR_ALREADY_EXISTS);
  // Without this the worker would wait on and Stop would run into the timeout. The flag stays set,
  // so the second run below ends at once.
  state->release = true;
  EXPECT_EQ(worker.Stop(), 3u);
  ASSERT_EQ(worker.Start(), 0u);
  EXPECT_EQ(worker.Stop(), 3u);
}

TEST_F(CVOThreadTest, AWorkerThatOverstaysIsAbandonedWith1460AndNeverTouchesItsObjectAgain) {
  // Short, because this worker is meant to overstay and Stop waits the whole limit.
  SetWorkerStopTimeout(50);
  auto state = std::make_shared<WorkerState>();
  auto worker = std::make_unique<CTestWorker>(state, RunBehaviour::WaitForRelease, 5);
  ASSERT_EQ(worker->Start(), 0u);
  // Read now, since Stop clears it and the log line names it.
  const HANDLE handle = worker->GetThreadHandle();
  // Run has copied what it needs once it has published its thread id.
  while (state->runThreadId == 0) {
    std::this_thread::sleep_for(1ms);
  }

  EXPECT_EQ(worker->Stop(), ERROR_TIMEOUT);
  EXPECT_FALSE(worker->HasThread());
  char expected[64];
  std::snprintf(expected, sizeof expected, "Thread with handle 0x%08X was terminated", handle);
  EXPECT_TRUE(m_log.Has(3, expected));

  // The object goes away while its thread still runs; when the thread finishes it must not
  // call OnExit on the freed object.
  worker.reset();
  state->release = true;
  // Polls for up to 2000 rounds of at least 1 ms, so a thread that never finishes fails the checks
  // below instead of hanging the test.
  for (int i = 0; i < 2000 && !m_log.Contains("quiting with 0x00000005 return code"); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(state->runReturned);
  EXPECT_TRUE(m_log.Contains("quiting with 0x00000005 return code"));
  EXPECT_FALSE(state->onExitCalled);
}

// A dialog's own thread, stopped through its handle. Its flags are not on a stack: an abandoned
// thread may still read them after the test has moved on.
struct FlagThread {
  std::atomic<bool> release{false};
  std::atomic<bool> exited{false};
};
FlagThread g_finishing;
FlagThread g_stuck;

DWORD WaitForFlag(void* parameter) {
  auto* flags = static_cast<FlagThread*>(parameter);
  // Ends on either signal, and the result tells which: 42 for the flag, 43 for a stop request
  // alone.
  while (!flags->release && !ThreadStopRequested()) {
    std::this_thread::sleep_for(1ms);
  }
  const DWORD result = flags->release ? 42 : 43;
  flags->exited = true;
  return result;
}

TEST_F(CVOThreadTest, StopWorkerThreadCollectsOrAbandonsAThreadHandle) {
  SetWorkerStopTimeout(50);
  HANDLE none = 0;
  EXPECT_EQ(StopWorkerThread(none), 0u);

  // Set before the thread exists, so the thread ends well within the 50 ms and its 42 is
  // collected.
  g_finishing.release = true;
  HANDLE finished = CreateThread(nullptr, 0, &WaitForFlag, &g_finishing, 0, nullptr);
  ASSERT_NE(finished, 0u);
  EXPECT_EQ(StopWorkerThread(finished), 42u);
  EXPECT_EQ(finished, 0u) << "the caller's copy is cleared";

  // Nothing sets this thread's `release`. The expected ERROR_TIMEOUT instead of 43 means the wait
  // runs out before the thread is told to stop.
  HANDLE stuck = CreateThread(nullptr, 0, &WaitForFlag, &g_stuck, 0, nullptr);
  ASSERT_NE(stuck, 0u);
  EXPECT_EQ(StopWorkerThread(stuck), ERROR_TIMEOUT);
  EXPECT_EQ(stuck, 0u);
  EXPECT_TRUE(m_log.Contains("was terminated"));
  // The abandoned thread was told to stop and ends by itself.
  for (int i = 0; i < 2000 && !g_stuck.exited; ++i) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(g_stuck.exited);
}

}  // namespace
