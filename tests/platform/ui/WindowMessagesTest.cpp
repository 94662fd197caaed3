// Window handles, posted and sent messages across threads, timers.
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

#include "platform/ui/Window.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/WinError.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Must be at or above WM_USER: CRecordingWindow::WindowProc answers only that range through
// m_answer and passes lower numbers to CWnd::WindowProc.
constexpr UINT WM_TEST = WM_USER + 77;

class WindowMessagesTest : public UiTest {};

TEST_F(WindowMessagesTest, BadHandlesAreRejectedByEveryCall) {
  // Holds the handle of a window whose object dies at the end of the inner block, so the value was
  // valid once and names nothing afterwards.
  HWND stale = 0;
  {
    CRecordingWindow window;
    ASSERT_EQ(window.CreateMessageWindow(), 0u);
    stale = window.GetSafeHwnd();
    ASSERT_NE(stale, 0u);
    EXPECT_TRUE(IsWindow(stale));
  }
  // Null, a handle that used to be valid and two made-up values must all fail alike. The last
  // error is cleared before each checked call, so a code left by the call before cannot satisfy
  // the check.
  for (const HWND bad : {HWND{0}, stale, HWND{12345}, HWND{0xFFFFFFFFu}}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsWindow(bad));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(bad, WM_TEST, 1, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    // Zero is also what a live CRecordingWindow without m_answer returns, so only the last error
    // tells a failed send from a real answer.
    EXPECT_EQ(SendMessageW(bad, WM_TEST, 1, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetWindowTextString(bad), u"");
    EXPECT_EQ(GetDlgItem(bad, 1), 0u);
  }
}

TEST_F(WindowMessagesTest, PostedMessagesArriveInOrderOnTheWindowsThread) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  // Each message carries its index twice, once negated, so message 3 must arrive as 3 and -3. That
  // checks the order, the pairing of the two parameters and the sign of lParam.
  for (WPARAM i = 0; i < 50; ++i) ASSERT_TRUE(PostMessageW(window.GetSafeHwnd(), WM_TEST, i, -static_cast<LPARAM>(i)));
  EXPECT_TRUE(window.m_received.empty()) << "posting must not deliver at once";
  ASSERT_TRUE(RunUntil([&] { return window.Count(WM_TEST) == 50; }));
  // Walks over everything received, not just WM_TEST, so one unexpected message in between would
  // shift the indexes and fail the test.
  for (std::size_t i = 0; i < window.m_received.size(); ++i) {
    EXPECT_EQ(window.m_received[i].wParam, i);
    EXPECT_EQ(window.m_received[i].lParam, -static_cast<LPARAM>(i));
    EXPECT_EQ(window.m_received[i].thread, std::this_thread::get_id());
  }
}

TEST_F(WindowMessagesTest, MessagesPostedToADestroyedWindowAreDropped) {
  auto window = std::make_unique<CRecordingWindow>();
  ASSERT_EQ(window->CreateMessageWindow(), 0u);
  const HWND hwnd = window->GetSafeHwnd();
  ASSERT_TRUE(PostMessageW(hwnd, WM_TEST, 1, 0));
  // A second object takes over the window's memory region with a fresh window.
  window.reset();
  CRecordingWindow next;
  ASSERT_EQ(next.CreateMessageWindow(), 0u);
  // The queued message is tied to the old handle value. Were that value given out again here,
  // message 1 would find a live window and be delivered to it.
  EXPECT_NE(next.GetSafeHwnd(), hwnd);
  ASSERT_TRUE(PostMessageW(next.GetSafeHwnd(), WM_TEST, 2, 0));
  ASSERT_TRUE(RunUntil([&] { return next.Count(WM_TEST) == 1; }));
  // One more pass over the queue gives a stray message the chance to show up before the count is
  // checked again.
  QCoreApplication::processEvents();
  ASSERT_EQ(next.Count(WM_TEST), 1u);
  EXPECT_EQ(next.m_received.back().wParam, 2u) << "the old window's message must not reach the new one";
}

TEST_F(WindowMessagesTest, DestroyWindowSendsDestroyAndEndsTheHandle) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  const HWND hwnd = window.GetSafeHwnd();
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(window.Count(WM_DESTROY), 1u);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(window.GetSafeHwnd(), 0u);
  EXPECT_FALSE(DestroyWindow(hwnd));
  // The second DestroyWindow failed, so it must not have produced another WM_DESTROY.
  EXPECT_EQ(window.Count(WM_DESTROY), 1u);
}

TEST_F(WindowMessagesTest, SendFromAWorkerBlocksUntilTheGuiThreadHandledIt) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  // Packs both parameters into the answer: 42 and 7 give 42 * 1000 + 7 = 42007, so a lost or
  // swapped parameter changes the result.
  window.m_answer = [](UINT, WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam * 1000 + lParam); };
  const HWND hwnd = window.GetSafeHwnd();
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    result = SendMessageW(hwnd, WM_TEST, 42, 7);
    finished = true;
  });
  // Nothing handles the message until the GUI thread runs its loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(finished.load());
  EXPECT_TRUE(window.m_received.empty());
  ASSERT_TRUE(RunUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(result.load(), 42007);
  ASSERT_EQ(window.Count(WM_TEST), 1u);
  // The handler ran on this thread although the call came from the worker; the worker only
  // received the returned value.
  EXPECT_EQ(window.m_received.front().thread, std::this_thread::get_id());
}

TEST_F(WindowMessagesTest, GuiThreadWaitingOnAnEventServesMessagesSentToIt) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  window.m_answer = [](UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); };
  const HWND hwnd = window.GetSafeHwnd();
  // Manual-reset and initially not signalled: it stays set once the worker has all its answers.
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(done, 0u);
  std::atomic<LRESULT> sum{0};
  // The worker needs three answers from the GUI thread before it lets the GUI thread go on.
  std::thread worker([&] {
    for (WPARAM i = 0; i < 3; ++i) sum += SendMessageW(hwnd, WM_TEST, i, 0);
    SetEvent(done);
  });
  // No event loop runs here, so the wait itself has to dispatch the sent messages. If it merely
  // slept, the worker would hang in its first send, never reach SetEvent, and the wait would end
  // in a time-out after ten seconds.
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  worker.join();
  // The handler adds one to wParam, so the sends with 0, 1 and 2 bring back 1, 2 and 3.
  EXPECT_EQ(sum.load(), 1 + 2 + 3);
  EXPECT_EQ(window.Count(WM_TEST), 3u);
  CloseHandle(done);
}

TEST_F(WindowMessagesTest, SendersOnBothSidesServeEachOther) {
  // A worker with a window of its own sends to the GUI thread, whose handler sends back.
  CRecordingWindow guiWindow;
  ASSERT_EQ(guiWindow.CreateMessageWindow(), 0u);
  std::atomic<HWND> workerHwnd{0};
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    // Created inside the worker, so this window belongs to the worker thread and its messages must
    // be handled there.
    CRecordingWindow own;
    if (own.CreateMessageWindow() != 0) return;
    own.m_answer = [](UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam * 2); };
    // Has to be stored before the send, because the GUI handler reads it while that send is still
    // waiting for its answer.
    workerHwnd = own.GetSafeHwnd();
    answer = SendMessageW(guiWindow.GetSafeHwnd(), WM_TEST, 5, 0);
    finished = true;
  });
  // Set in time although the worker already runs, since its message is handled only once RunUntil
  // pumps. The value 5 goes to the GUI thread, back to the worker, which doubles it to 10 while
  // blocked in its own send, and returns as 10 + 1 = 11.
  guiWindow.m_answer = [&](UINT, WPARAM wParam, LPARAM) { return SendMessageW(workerHwnd.load(), WM_TEST, wParam, 0) + 1; };
  ASSERT_TRUE(RunUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(answer.load(), 11);
}

TEST_F(WindowMessagesTest, SendToAWindowDestroyedBeforeItsTurnReturnsZero) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  window.m_answer = [](UINT, WPARAM, LPARAM) { return LRESULT{99}; };
  const HWND hwnd = window.GetSafeHwnd();
  // Stands for "no result yet". The handler would answer 99 and a dropped send gives 0, so the
  // three outcomes cannot be confused.
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessageW(hwnd, WM_TEST, 0, 0); });
  // Without pumping, the send waits; the window goes first.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Must come before the loop runs; otherwise the waiting message would be handled first and the
  // worker would get 99.
  window.DestroyWindow();
  ASSERT_TRUE(RunUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(window.Count(WM_TEST), 0u);
}

TEST_F(WindowMessagesTest, WindowsEndWithTheirThread) {
  std::atomic<HWND> hwnd{0};
  auto window = std::make_unique<CRecordingWindow>();
  std::thread owner([&] {
    // The object outlives its thread; the window does not.
    if (window->CreateMessageWindow() == 0) hwnd = window->GetSafeHwnd();
  });
  // After the join the thread is gone and what it wrote to the window object can be read here
  // without a lock.
  owner.join();
  ASSERT_NE(hwnd.load(), 0u);
  EXPECT_FALSE(IsWindow(hwnd.load()));
  // The end of the thread still goes through WM_DESTROY, so handlers that clean up there get their
  // call.
  EXPECT_EQ(window->Count(WM_DESTROY), 1u);
  EXPECT_EQ(window->GetSafeHwnd(), 0u);
  EXPECT_EQ(SendMessageW(hwnd.load(), WM_TEST, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(hwnd.load(), WM_TEST, 0, 0));
}

TEST_F(WindowMessagesTest, TimersDeliverTheirIdsUntilKilled) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  const HWND hwnd = window.GetSafeHwnd();
  EXPECT_EQ(SetTimer(hwnd, 0, 10, nullptr), 0u) << "timer id 0 is not allowed on a window";
  ASSERT_EQ(SetTimer(hwnd, 1, 10, nullptr), 1u);
  ASSERT_EQ(SetTimer(hwnd, 7, 15, nullptr), 7u);
  // WM_TIMER carries the timer id in wParam, which keeps the two timers apart in one list of
  // messages.
  auto timerCount = [&](WPARAM id) {
    std::size_t count = 0;
    for (const ReceivedMessage& m : window.m_received) count += (m.message == WM_TIMER && m.wParam == id) ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(RunUntil([&] { return timerCount(1) >= 3 && timerCount(7) >= 2; }));
  EXPECT_TRUE(KillTimer(hwnd, 1));
  // A timer can be killed once; a second kill, or an id that was never set, reports failure.
  EXPECT_FALSE(KillTimer(hwnd, 1));
  EXPECT_FALSE(KillTimer(hwnd, 2));
  const std::size_t afterKill = timerCount(1);
  const std::size_t sevenBefore = timerCount(7);
  // Timer 7 serves as the clock: three more of its 15 ms periods would leave room for several 10
  // ms ticks of timer 1 if the kill had not worked.
  ASSERT_TRUE(RunUntil([&] { return timerCount(7) >= sevenBefore + 3; }));
  EXPECT_EQ(timerCount(1), afterKill);
  for (const ReceivedMessage& m : window.m_received) {
    if (m.message == WM_TIMER) {
      EXPECT_TRUE(m.wParam == 1 || m.wParam == 7);
    }
  }
}

TEST_F(WindowMessagesTest, TimersOfADestroyedWindowStop) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  ASSERT_EQ(SetTimer(window.GetSafeHwnd(), 3, 5, nullptr), 3u);
  ASSERT_TRUE(RunUntil([&] { return window.Count(WM_TIMER) >= 1; }));
  window.DestroyWindow();
  const std::size_t count = window.Count(WM_TIMER);
  QEventLoop loop;
  QTimer::singleShot(60, &loop, &QEventLoop::quit);
  // The loop really runs for 60 ms, about twelve periods of the 5 ms timer, so a timer still alive
  // would raise the count.
  loop.exec();
  EXPECT_EQ(window.Count(WM_TIMER), count);
}

TEST_F(WindowMessagesTest, WindowFunctionsFromAWorkerRunOnTheWindowsThread) {
  CRecordingWindow window;
  ASSERT_EQ(window.CreateMessageWindow(), 0u);
  const HWND hwnd = window.GetSafeHwnd();
  std::atomic<bool> finished{false};
  // readBack and timer need no atomics: the worker writes them before it finishes and this thread
  // reads them only after the join.
  std::u16string readBack;
  UINT_PTR timer = 0;
  std::thread worker([&] {
    SetWindowTextW(hwnd, u"from a worker");
    readBack = GetWindowTextString(hwnd);
    timer = SetTimer(hwnd, 9, 5, nullptr);
    finished = true;
  });
  // Keeps this thread pumping while the worker calls into the window, so calls that need the
  // window's thread can complete.
  ASSERT_TRUE(RunUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(readBack, u"from a worker");
  EXPECT_EQ(timer, 9u);
  EXPECT_TRUE(RunUntil([&] { return window.Count(WM_TIMER) >= 1; }));
}

}  // namespace
