// The message machinery of one thread (internal to platform/ui).
//
// Posted messages travel as Qt events to a receiver object that lives on the window's thread,
// so every Qt event loop there (the main loop, a modal dialog's loop, a message box) delivers
// them in order. Sent messages from other threads wait in a list of their own; the thread
// takes them from its event loop (woken by a high-priority Qt event) and from every
// WaitForSingleObject/WaitForMultipleObjects it makes (woken through platform/win's
// sent-message hook).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"

class QObject;
class CWindowImpl;

// One message (or one window function) another thread waits for. It lives on the sender's
// stack; the sender waits on `done` until the window's thread has set `result`.
struct CSentCall {
  HWND window = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Set for window functions: run on the window's thread instead of the window procedure.
  const std::function<LRESULT(CWindowImpl&)>* function = nullptr;
  LRESULT result = 0;
  HANDLE done = 0;  // manual-reset kernel event owned by the sender
};

class CThreadQueue {
public:
  // The calling thread's queue, made on first use and closed when the thread ends.
  static std::shared_ptr<CThreadQueue> Current();

  CThreadQueue();
  CThreadQueue(const CThreadQueue&) = delete;
  CThreadQueue& operator=(const CThreadQueue&) = delete;
  ~CThreadQueue();

  bool IsCurrentThread() const { return std::this_thread::get_id() == m_thread; }

  // Makes the thread able to own windows: the receiver object and the wait hook. Called on
  // the queue's own thread; false when that fails (the last error tells why).
  [[nodiscard]] bool EnableWindows();

  // Any thread. False once the thread has ended.
  [[nodiscard]] bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  [[nodiscard]] bool Enqueue(CSentCall* call);

  // The queue's thread: handles every sent call waiting now; returns how many.
  int ProcessSent();

  // The windows of this thread, so they end with it.
  void AddWindow(HWND window);
  void RemoveWindow(HWND window);

  // At the end of the thread: its windows are destroyed (WM_DESTROY reaches them as on
  // Windows), later posts and sends fail, waiting senders are released.
  void Close();

private:
  static void DispatchFromWait(void* context);
  void Wake();

  const std::thread::id m_thread;
  std::mutex m_mutex;
  std::deque<CSentCall*> m_sent;  // guarded by m_mutex
  std::vector<HWND> m_windows;     // guarded by m_mutex
  QObject* m_receiver = nullptr;  // guarded by m_mutex for posting; lives on m_thread
  HANDLE m_wakeEvent = 0;
  bool m_closed = false;          // guarded by m_mutex
  bool m_wakePending = false;     // guarded by m_mutex: one wake event in Qt's queue is enough
};
