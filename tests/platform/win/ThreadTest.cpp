/*
 * Checks what the Win32-style thread calls promise: exit codes, suspended starts, waits on
 * threads, forced termination and the tick counters. Small thread bodies get their state through
 * the void* parameter and report back through atomics, events or their exit code, while the test
 * holds the handle and compares. TerminateThread is tested here as abandonment: the handle is
 * signalled and the code is fixed at once, while a body that has started runs on until
 * ThreadStopRequested tells it to leave. State passed to a body therefore has to outlive the body,
 * not just the wait on its handle.
 */
#include "platform/win/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Tick.h"
#include "platform/win/WinError.h"

namespace {

// Closes a thread handle at the end of a scope, so a failed ASSERT that returns early does not
// leak it. A zero handle means CreateThread failed and is not closed. Copying is deleted because
// two owners would both close the same handle.
class ThreadHandle {
public:
  explicit ThreadHandle(HANDLE handle) : m_handle(handle) {}
  ~ThreadHandle() {
    if (m_handle != 0) CloseHandle(m_handle);
  }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  HANDLE get() const { return m_handle; }

private:
  HANDLE m_handle;
};

// The value travels in the pointer itself and nothing is dereferenced. The step through uintptr_t
// is needed because a 64-bit pointer cannot be cast straight to a 32-bit DWORD; a parameter made
// from 1234 comes back as exit code 1234.
DWORD ReturnParameter(void* parameter) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(parameter)); }

// Both exceptions leave the thread body on purpose. The case table expects them to be turned into
// exit codes instead of ending the process.
DWORD ThrowLogic(void*) { throw std::logic_error("bug"); }
DWORD ThrowBadAlloc(void*) { throw std::bad_alloc(); }

// A failed query is recorded but does not stop the test, and 0 is returned, so an expected code of
// 0 can still match; the failed EXPECT is then the only sign.
DWORD ExitCodeOf(HANDLE thread) {
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  return code;
}

TEST(ThreadTest, ExitCodesIncludingEscapingExceptions) {
  struct Case {
    const char* name;
    LPTHREAD_START_ROUTINE body;
    void* parameter;
    DWORD expected;
  };
  const Case cases[] = {
      {"zero", &ReturnParameter, nullptr, 0},
      {"value", &ReturnParameter, reinterpret_cast<void*>(std::uintptr_t{1234}), 1234},
      {"out of memory", &ThrowBadAlloc, nullptr, ERROR_NOT_ENOUGH_MEMORY},
      {"other exception", &ThrowLogic, nullptr, ERROR_VOR_UNEXPECTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadHandle thread(CreateThread(nullptr, 0, c.body, c.parameter, 0, nullptr));
    ASSERT_NE(thread.get(), 0u);
    // The wait has to come before the exit code is read, since a running thread reports
    // STILL_ACTIVE. Ten seconds turn a hang into a failure.
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(thread.get()), c.expected);
  }
}

// Holds a thread at a known point until the test lets it go. The event is manual-reset, so a body
// that reaches it after SetEvent still passes. The thread uses the gate through a raw pointer, so
// the gate must outlive the body.
struct Gate {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ran{false};
  std::atomic<DWORD> seenId{0};
  ~Gate() { CloseHandle(release); }
};

DWORD WaitAtGate(void* parameter) {
  auto* gate = static_cast<Gate*>(parameter);
  gate->ran = true;
  gate->seenId = GetCurrentThreadId();
  WaitForSingleObject(gate->release, INFINITE);
  return 7;
}

TEST(ThreadTest, SuspendedThreadStartsOnResumeAndReportsIds) {
  Gate gate;
  DWORD id = 0;
  ThreadHandle thread(CreateThread(nullptr, 0, &WaitAtGate, &gate, CREATE_SUSPENDED, &id));
  ASSERT_NE(thread.get(), 0u);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread.get()), id);
  // A suspended thread is not signalled, so this must time out; the 50 ms also give a wrongly
  // started body time to set ran.
  EXPECT_EQ(WaitForSingleObject(thread.get(), 50), WAIT_TIMEOUT);
  EXPECT_FALSE(gate.ran.load());
  EXPECT_EQ(ExitCodeOf(thread.get()), STILL_ACTIVE);

  // ResumeThread returns the suspend count from before the call: 1 for the thread created
  // suspended, then 0 for one that already runs, which is no error.
  EXPECT_EQ(ResumeThread(thread.get()), 1u);
  EXPECT_EQ(ResumeThread(thread.get()), 0u);
  while (!gate.ran.load()) Sleep(1);
  EXPECT_EQ(gate.seenId.load(), id);
  EXPECT_EQ(ExitCodeOf(thread.get()), STILL_ACTIVE);
  SetEvent(gate.release);
  ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(thread.get()), 7u);
}

TEST(ThreadTest, WaitAnyOnThreadsAndEvents) {
  Gate gate;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ThreadHandle quick(CreateThread(nullptr, 0, &ReturnParameter, nullptr, 0, nullptr));
  ThreadHandle slow(CreateThread(nullptr, 0, &WaitAtGate, &gate, 0, nullptr));
  // Only quick can end by itself: stop is never set and slow blocks at the gate. Quick stands at
  // index 2, hence WAIT_OBJECT_0 + 2.
  const HANDLE handles[] = {stop, slow.get(), quick.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 10000), WAIT_OBJECT_0 + 2);
  SetEvent(gate.release);
  // Starting at handles[1] leaves out stop, which would block a wait-all. Quick counts again
  // because an ended thread stays signalled after an earlier wait.
  EXPECT_EQ(WaitForMultipleObjects(2, &handles[1], TRUE, 10000), WAIT_OBJECT_0);
  CloseHandle(stop);
}

// A worker that stays past its time-out is abandoned: it reads the forced code at once,
// its handle is signalled, it is told to stop, and the memory it still uses stays valid.
struct Overstayer {
  std::atomic<bool> started{false};
  std::atomic<bool> sawStop{false};
  std::atomic<bool> finished{false};
};

DWORD Overstay(void* parameter) {
  // The parameter is a heap-allocated shared_ptr that the body owns. Copying it before deleting
  // the carrier gives the thread its own reference, so the state lives on even if the test returns
  // first.
  auto shared = *static_cast<std::shared_ptr<Overstayer>*>(parameter);
  delete static_cast<std::shared_ptr<Overstayer>*>(parameter);
  shared->started = true;
  while (!ThreadStopRequested()) Sleep(1);
  shared->sawStop = true;
  Sleep(30);  // goes on running after the handle was closed
  EXPECT_TRUE(ThreadStopRequested());
  shared->finished = true;
  return 0;  // too late: the forced code stays
}

TEST(ThreadTest, OverstayingThreadIsAbandonedSafely) {
  auto state = std::make_shared<Overstayer>();
  ThreadHandle thread(CreateThread(nullptr, 0, &Overstay, new std::shared_ptr<Overstayer>(state), 0, nullptr));
  ASSERT_NE(thread.get(), 0u);
  while (!state->started.load()) Sleep(1);
  EXPECT_FALSE(ThreadStopRequested());  // only the abandoned thread sees the flag

  ASSERT_EQ(WaitForSingleObject(thread.get(), 20), WAIT_TIMEOUT);
  ASSERT_TRUE(TerminateThread(thread.get(), ERROR_TIMEOUT));
  // A time-out of 0 proves that the handle is signalled as soon as TerminateThread returns,
  // although the body is still running.
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(thread.get()), ERROR_TIMEOUT);
  // A second terminate of a signalled thread does not change the code.
  EXPECT_TRUE(TerminateThread(thread.get(), 99));
  EXPECT_EQ(ExitCodeOf(thread.get()), ERROR_TIMEOUT);

  while (!state->sawStop.load()) Sleep(1);
  // Closing the handle while the thread still runs must not free its thread object:
  // ThreadStopRequested inside the body keeps reading it (ASan/TSan would object).
  EXPECT_TRUE(CloseHandle(thread.get()));
  while (!state->finished.load()) Sleep(1);
}

DWORD EndWhenToldToStop(void* parameter) {
  auto* ended = static_cast<std::atomic<bool>*>(parameter);
  while (!ThreadStopRequested()) Sleep(1);
  // This is the body's last use of the test's local variable, so the test may leave its scope once
  // it has read true.
  ended->store(true);
  return 0;
}

TEST(ThreadTest, AbandonedThreadKeepsTheForcedCodeAfterItsLateEnd) {
  std::atomic<bool> ended{false};
  ThreadHandle thread(CreateThread(nullptr, 0, &EndWhenToldToStop, &ended, 0, nullptr));
  // The terminate may come before the body has started. The loop after it ends only if the body
  // still runs, unlike a thread that was created suspended.
  ASSERT_TRUE(TerminateThread(thread.get(), ERROR_TIMEOUT));
  while (!ended.load()) Sleep(1);
  // The body has returned 0 by now or will in a moment; the code must stay the forced one.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(ExitCodeOf(thread.get()), ERROR_TIMEOUT);
    Sleep(2);
  }
}

TEST(ThreadTest, TerminateAfterNormalEndKeepsTheRealCode) {
  ThreadHandle thread(CreateThread(nullptr, 0, &ReturnParameter, reinterpret_cast<void*>(std::uintptr_t{5}), 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(TerminateThread(thread.get(), ERROR_TIMEOUT));
  // The thread had already returned 5 when TerminateThread came, so the call succeeds without
  // replacing the code.
  EXPECT_EQ(ExitCodeOf(thread.get()), 5u);
}

TEST(ThreadTest, TerminatedSuspendedThreadNeverRunsItsBody) {
  Gate gate;
  ThreadHandle thread(CreateThread(nullptr, 0, &WaitAtGate, &gate, CREATE_SUSPENDED, nullptr));
  ASSERT_TRUE(TerminateThread(thread.get(), ERROR_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(thread.get()), ERROR_TIMEOUT);
  // Gives a body that was started by mistake time to set ran before the check.
  Sleep(20);
  EXPECT_FALSE(gate.ran.load());
}

TEST(ThreadTest, BadArguments) {
  // Clearing the last error first shows that the code read afterwards was set by the failing call
  // and is not left over.
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ThreadHandle thread(CreateThread(nullptr, 0, &ReturnParameter, nullptr, 0, nullptr));
  SetLastError(0);
  EXPECT_FALSE(GetExitCodeThread(thread.get(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TickTest, MovesForwardWithSleep) {
  const ULONGLONG before64 = GetTickCount64();
  // If this reads 0xFFFFFFF0 and the later call 0x00000010, the DWORD difference is 0x20, that is
  // 32, although the counter passed zero in between.
  const DWORD before = GetTickCount();
  Sleep(20);
  EXPECT_GE(GetTickCount64() - before64, 20u);
  // Unsigned differences stay right across the 32-bit wrap.
  EXPECT_GE(static_cast<DWORD>(GetTickCount() - before), 20u);
}

}  // namespace
