/*
 * Checks the event and wait calls: manual and automatic reset, wait-any and wait-all, refused
 * arguments, a handle closed during a wait, and the per-thread hook that serves sent messages
 * while a thread waits. A wait with time-out 0 serves as a probe of an event's state, but on an
 * auto-reset event a successful probe also takes the signal, so the order of the checks matters.
 * Where a wait has to block, it runs in std::async or a std::thread and the test signals from
 * outside. A thread that sets the hook clears it again before it ends or before the locals the
 * hook uses go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/WinError.h"

namespace {

// Owns an event for one test.
class Event {
public:
  // The first flag picks manual reset, the second the starting state, so Event(false, true) is an
  // auto-reset event that lets one wait through at once.
  Event(bool manual, bool initial) : m_handle(CreateEventW(nullptr, manual, initial, nullptr)) {}
  ~Event() {
    if (m_handle != 0) CloseHandle(m_handle);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return m_handle; }
  // Leaves 0 behind, so the destructor no longer closes the handle and the caller has to.
  HANDLE release() { return std::exchange(m_handle, 0); }

private:
  HANDLE m_handle;
};

TEST(EventTest, ManualResetStaysSignalledAutoResetReleasesOneWait) {
  Event manual(true, false);
  Event automatic(false, false);
  ASSERT_NE(manual.get(), 0u);
  ASSERT_NE(automatic.get(), 0u);

  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(manual.get()));
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  // The same wait succeeds twice because a manual-reset event is not changed by a wait; only
  // ResetEvent clears it.
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(manual.get()));
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);

  ASSERT_TRUE(SetEvent(automatic.get()));
  EXPECT_EQ(WaitForSingleObject(automatic.get(), 0), WAIT_OBJECT_0);
  // The wait before this one took the signal, so the event is clear again without a ResetEvent.
  EXPECT_EQ(WaitForSingleObject(automatic.get(), 0), WAIT_TIMEOUT);

  Event initiallySet(false, true);
  EXPECT_EQ(WaitForSingleObject(initiallySet.get(), 0), WAIT_OBJECT_0);
}

TEST(EventTest, AutoResetReleasesExactlyOneOfSeveralWaiters) {
  Event automatic(false, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      // The three waiters that get nothing leave after 300 ms, which lets the joins below finish.
      if (WaitForSingleObject(automatic.get(), 300) == WAIT_OBJECT_0) ++released;
    });
  }
  // It does not matter whether a waiter is already blocked here: an auto-reset event stays
  // signalled until one wait takes it, so the count is 1 either way.
  SetEvent(automatic.get());
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 1);
}

TEST(WaitTest, WaitWakesWhenAnotherThreadSignals) {
  Event event(true, false);
  // std::launch::async forces a separate thread. A deferred task would not start before get(), and
  // wait_for would then report deferred instead of timeout.
  auto result = std::async(std::launch::async, [&] { return WaitForSingleObject(event.get(), INFINITE); });
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  SetEvent(event.get());
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
}

TEST(WaitTest, WaitAnyReturnsTheFirstSignalledIndexAndTakesOnlyThatOne) {
  Event a(false, false);
  Event b(false, false);
  Event c(false, false);
  const HANDLE handles[] = {a.get(), b.get(), c.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);

  SetEvent(c.get());
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);

  // With b and c both set, the lower index wins, so the results run 1, then 2, then a time-out
  // once both signals are used up.
  SetEvent(b.get());
  SetEvent(c.get());
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  // c was not taken by the wait that b satisfied.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
}

TEST(WaitTest, WaitAllNeedsEveryHandleAndTakesNothingUntilThen) {
  Event a(false, false);
  Event b(false, false);
  const HANDLE handles[] = {a.get(), b.get()};
  // Only a is set, so the wait-all lacks b and has to run into its 20 ms time-out.
  SetEvent(a.get());
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), WAIT_TIMEOUT);
  // The failed wait-all must not have taken a's signal.
  EXPECT_EQ(WaitForSingleObject(a.get(), 0), WAIT_OBJECT_0);

  SetEvent(a.get());
  // a is set before the wait and b at some point around its start; the result is the same
  // whichever comes first.
  auto result = std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, handles, TRUE, 5000); });
  SetEvent(b.get());
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
  // A wait-all that succeeds takes both auto-reset signals together, so neither event is signalled
  // any more.
  EXPECT_EQ(WaitForSingleObject(a.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b.get(), 0), WAIT_TIMEOUT);
}

TEST(WaitTest, BadArgumentsFail) {
  // The event is manual-reset and signalled, so a wait that got past the argument checks would
  // succeed at once instead of failing by chance.
  Event a(true, true);
  const HANDLE twice[] = {a.get(), a.get()};
  struct Case {
    const char* name;
    DWORD count;
    const HANDLE* handles;
    BOOL waitAll;
    DWORD error;
  };
  // The same handle fills every place, which a wait-any allows, so the count of one above the
  // limit is the only reason for the refusal.
  std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, a.get());
  const Case cases[] = {
      {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"above the limit", MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), FALSE, ERROR_INVALID_PARAMETER},
      {"duplicate in wait-all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A duplicate is fine in a wait-any.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);

  // One bad handle among good ones fails the whole wait.
  const HANDLE mixed[] = {a.get(), 0x0BADBAD0u};
  SetLastError(0);
  // The event at index 0 is signalled and could have satisfied the wait-any, yet the invalid
  // second handle still decides the result.
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(WaitTest, WaitInProgressSurvivesCloseHandle) {
  // The handle is closed by the sent-message hook, which runs inside the wait: the close
  // always lands in a wait in progress, however late the waiting thread gets to run.
  struct Closer {
    HANDLE handle = 0;
    std::atomic<bool> closed{false};
  };
  Event event(true, false);
  // Auto-reset and already set: the hook runs as soon as the wait begins, and only once, so the
  // handle is closed a single time.
  Event wake(false, true);
  Closer closer;
  // The Event gives the handle up here because the hook closes it; otherwise its destructor would
  // close it a second time.
  closer.handle = event.release();
  auto result = std::async(std::launch::async, [&] {
    SetThreadSentMessageHook(wake.get(), [](void* context) {
      auto* state = static_cast<Closer*>(context);
      state->closed = CloseHandle(state->handle) != FALSE;
    }, &closer);
    // Nothing sets the event, so the right result is the time-out after 200 ms. WAIT_FAILED would
    // mean that the close had broken the wait in progress.
    const DWORD wait = WaitForSingleObject(closer.handle, 200);
    SetThreadSentMessageHook(0, nullptr, nullptr);
    return wait;
  });
  EXPECT_EQ(result.get(), WAIT_TIMEOUT);
  EXPECT_TRUE(closer.closed.load());
  // Only the wait already in progress outlives the close; a new wait on the same handle value
  // fails.
  EXPECT_EQ(WaitForSingleObject(closer.handle, 0), WAIT_FAILED);
}

// The sent-message hook: a thread that serves messages keeps doing so while it waits.
struct HookState {
  std::atomic<int> dispatched{0};
  // Plain bool is enough: the test sets it before the hooked thread starts, and after that only
  // the hook on that thread touches it.
  bool throwOnce = false;
};

void CountDispatch(void* context) {
  auto* state = static_cast<HookState*>(context);
  // Counted before the throw, so a failing call is counted too. The flag is cleared first, so just
  // one call throws.
  ++state->dispatched;
  if (state->throwOnce) {
    state->throwOnce = false;
    throw std::runtime_error("handler failed");
  }
}

// Polls with no time limit: if the hook is not called, the test hangs here instead of failing.
void WaitForCount(const std::atomic<int>& counter, int expected) {
  while (counter.load() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(SentMessageHookTest, WaitServesWakesAndStillReturnsItsOwnResult) {
  Event wake(false, false);
  Event done(true, false);
  HookState state;
  state.throwOnce = true;  // a failing handler must not end the wait
  auto result = std::async(std::launch::async, [&] {
    SetThreadSentMessageHook(wake.get(), &CountDispatch, &state);
    const DWORD wait = WaitForSingleObject(done.get(), 10000);
    SetThreadSentMessageHook(0, nullptr, nullptr);
    return wait;
  });
  // Each wake has to be served before the next SetEvent, because an auto-reset event that is set
  // twice before a wait takes it counts once. The first round throws; rounds 2 and 3 show that the
  // hook still works afterwards.
  for (int i = 1; i <= 3; ++i) {
    SetEvent(wake.get());
    WaitForCount(state.dispatched, i);
  }
  SetEvent(done.get());
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
  EXPECT_EQ(state.dispatched.load(), 3);
}

TEST(SentMessageHookTest, WakeIsNeverAResultAndTimeOutStillEnds) {
  // The wake is served once and taken, so the count ends at 1. The handle list has one entry, and
  // the wake must not appear as an index or cut the 100 ms short.
  Event wake(false, true);  // already signalled when the wait starts
  Event never(true, false);
  HookState state;
  const HANDLE handles[] = {never.get()};
  auto result = std::async(std::launch::async, [&] {
    SetThreadSentMessageHook(wake.get(), &CountDispatch, &state);
    const DWORD wait = WaitForMultipleObjects(1, handles, FALSE, 100);
    SetThreadSentMessageHook(0, nullptr, nullptr);
    return wait;
  });
  EXPECT_EQ(result.get(), WAIT_TIMEOUT);
  EXPECT_EQ(state.dispatched.load(), 1);
}

TEST(SentMessageHookTest, HookBelongsToItsThreadOnly) {
  Event wake(false, false);
  HookState state;
  SetThreadSentMessageHook(wake.get(), &CountDispatch, &state);
  Event never(true, false);
  auto other = std::async(std::launch::async, [&] {
    // The wake is signalled by a thread that has no hook. Its wait leaves the signal alone, so it
    // is still pending for the thread that installed the hook.
    SetEvent(wake.get());
    return WaitForSingleObject(never.get(), 30);
  });
  EXPECT_EQ(other.get(), WAIT_TIMEOUT);
  EXPECT_EQ(state.dispatched.load(), 0);  // the other thread's wait did not dispatch
  // Even a wait with time-out 0 serves a pending wake before it reports the time-out.
  EXPECT_EQ(WaitForSingleObject(never.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(state.dispatched.load(), 1);  // this thread's wait did
  SetThreadSentMessageHook(0, nullptr, nullptr);
  // With the hook removed, a new wake is no longer served and the count stays at 1.
  SetEvent(wake.get());
  EXPECT_EQ(WaitForSingleObject(never.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(state.dispatched.load(), 1);
}

}  // namespace
