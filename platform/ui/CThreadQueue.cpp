/*
 * Carries posted and sent messages to the thread that owns a window. A posted message becomes a Qt
 * event for the thread's CQueueReceiver; a sent call goes into m_sent, and the owning thread is
 * woken both through Qt and through a kernel event. EnableWindows must succeed on the owning
 * thread before Post or Enqueue accept anything, and Close ends both for good. One mutex guards
 * the lists and flags, and it is released before handlers run.
 */
#include "platform/ui/CThreadQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <new>

#include "platform/ui/CWindowImpl.h"
#include "platform/ui/UiLog.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/WinError.h"

#if defined(__SANITIZE_THREAD__)
#define VOR_UI_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VOR_UI_TSAN 1
#endif
#endif
#if defined(VOR_UI_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt hands an event to the receiving thread under a lock ThreadSanitizer cannot see (a futex),
// so the hand-over is stated here: everything written before posting is visible to the
// thread that receives the event.
void AnnounceHandOver(const QEvent* event) {
#if defined(VOR_UI_TSAN)
  __tsan_release(const_cast<QEvent*>(event));
#else
  static_cast<void>(event);
#endif
}

void TakeHandOver(const QEvent* event) {
#if defined(VOR_UI_TSAN)
  __tsan_acquire(const_cast<QEvent*>(event));
#else
  static_cast<void>(event);
#endif
}

// The number is registered once, on first use; a function-local static is initialised under a
// lock, so all threads get the same type.
QEvent::Type PostedMessageType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type WakeType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class CPostedMessageEvent final : public QEvent {
public:
  CPostedMessageEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
      : QEvent(PostedMessageType()), m_window(window), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

  const HWND m_window;
  const UINT m_message;
  const WPARAM m_wParam;
  const LPARAM m_lParam;
};

// Lives on the queue's thread; Qt hands it the thread's posted messages and wake-ups.
class CQueueReceiver final : public QObject {
public:
  explicit CQueueReceiver(CThreadQueue& queue, std::function<void()> onWake)
      : m_onWake(std::move(onWake)) {}

  bool event(QEvent* event) override {
    TakeHandOver(event);
    if (event->type() == PostedMessageType()) {
      const auto* posted = static_cast<CPostedMessageEvent*>(event);
      DeliverPostedMessage(posted->m_window, posted->m_message, posted->m_wParam, posted->m_lParam);
      return true;
    }
    if (event->type() == WakeType()) {
      m_onWake();
      return true;
    }
    return QObject::event(event);
  }

private:
  std::function<void()> m_onWake;
};

// Closes the thread's queue when the thread ends.
struct CQueueHolder {
  // Others may share the queue and outlive the thread, so the holder calls Close() instead of
  // relying on the destructor.
  std::shared_ptr<CThreadQueue> m_queue;
  ~CQueueHolder() {
    if (m_queue) m_queue->Close();
  }
};

thread_local CQueueHolder t_holder;

}  // namespace

std::shared_ptr<CThreadQueue> CThreadQueue::Current() {
  if (!t_holder.m_queue) t_holder.m_queue = std::make_shared<CThreadQueue>();
  return t_holder.m_queue;
}

CThreadQueue::CThreadQueue() : m_thread(std::this_thread::get_id()) {}

CThreadQueue::~CThreadQueue() {
  // Closed only here, not in Close(): Enqueue signals the event after releasing the mutex, when
  // the queue may already be closed.
  if (m_wakeEvent != 0) CloseHandle(m_wakeEvent);
}

bool CThreadQueue::EnableWindows() {
  std::lock_guard lock(m_mutex);
  if (m_closed) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  if (m_receiver != nullptr) return true;
  // Auto-reset: the wait that is woken takes the signal.
  const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake == 0) return false;
  try {
    m_receiver = new CQueueReceiver(*this, [this] {
      {
        // The flag is cleared before the list is drained, so a call added meanwhile posts a new
        // wake-up. Cleared afterwards, a call arriving just after the last empty check could be
        // left without one. The inner scope ends first because ProcessSent locks the same
        // non-recursive mutex.
        std::lock_guard relock(m_mutex);
        m_wakePending = false;
      }
      ProcessSent();
    });
  } catch (const std::bad_alloc&) {
    CloseHandle(wake);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  m_wakeEvent = wake;
  SetThreadSentMessageHook(m_wakeEvent, &CThreadQueue::DispatchFromWait, this);
  return true;
}

void CThreadQueue::DispatchFromWait(void* context) { static_cast<CThreadQueue*>(context)->ProcessSent(); }

bool CThreadQueue::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(m_mutex);
  if (m_closed || m_receiver == nullptr) return false;
  // Under the lock: Close() deletes the receiver only after taking it.
  auto* event = new CPostedMessageEvent(window, message, wParam, lParam);
  AnnounceHandOver(event);
  QCoreApplication::postEvent(m_receiver, event);
  return true;
}

bool CThreadQueue::Enqueue(CSentCall* call) {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed || m_receiver == nullptr) return false;
    m_sent.push_back(call);
    // If three threads enqueue before the owner runs, one Qt event is posted and a single
    // ProcessSent takes all three calls.
    if (!m_wakePending) {
      m_wakePending = true;
      auto* wake = new QEvent(WakeType());
      AnnounceHandOver(wake);
      QCoreApplication::postEvent(m_receiver, wake, Qt::HighEventPriority);
    }
  }
  // Reaches an owner that is blocked in a wait and not running a Qt event loop.
  SetEvent(m_wakeEvent);
  return true;
}

// Takes one call at a time and runs it unlocked, so its handler may send, post or create windows
// without deadlock. Returns 0 when a wake-up finds the list already drained.
int CThreadQueue::ProcessSent() {
  int handled = 0;
  for (;;) {
    CSentCall* call = nullptr;
    {
      std::lock_guard lock(m_mutex);
      if (m_sent.empty()) break;
      call = m_sent.front();
      m_sent.pop_front();
    }
    RunSentCall(*call);
    ++handled;
    // Must be the last use of the call: once signalled, the sender may return, and the call lives
    // on its stack.
    SetEvent(call->done);
  }
  return handled;
}

void CThreadQueue::AddWindow(HWND window) {
  std::lock_guard lock(m_mutex);
  m_windows.push_back(window);
}

void CThreadQueue::RemoveWindow(HWND window) {
  std::lock_guard lock(m_mutex);
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

void CThreadQueue::Close() {
  std::vector<HWND> windows;
  {
    std::lock_guard lock(m_mutex);
    // Works on a copy with the mutex released, because destroying a window may change m_windows.
    // Handles that no longer resolve are skipped.
    windows = m_windows;
  }
  // Last made first, so children go before (or with) their parents.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(*it)) impl->Destroy();
  }
  std::deque<CSentCall*> pending;
  QObject* receiver = nullptr;
  {
    std::lock_guard lock(m_mutex);
    // A repeated Close stops here, so the receiver is deleted once.
    if (m_closed) return;
    m_closed = true;
    pending.swap(m_sent);
    receiver = m_receiver;
    m_receiver = nullptr;
  }
  if (receiver != nullptr) SetThreadSentMessageHook(0, nullptr, nullptr);
  // The senders keep the fallback result they started with.
  for (CSentCall* call : pending) SetEvent(call->done);
  delete receiver;  // Qt drops the events still posted to it
}
