// The state behind one window handle (internal to platform/ui).
//
// The registry holds one reference to each window; lookups hand out more, so a window that is
// destroyed while another thread holds it stays valid memory but answers as destroyed. The
// C++ object that handles its messages (a CWnd) is reached only on the window's own thread,
// and only while it is routed here.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/CThreadQueue.h"
#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"

class CWnd;
class QTimer;

// The outer rectangle (QRect) a window not yet framed is to get once it is; see MoveWindow.
inline constexpr const char* kPendingFrameProperty = "vorPendingFrame";

class CWindowImpl : public std::enable_shared_from_this<CWindowImpl> {
public:
  CWindowImpl();
  CWindowImpl(const CWindowImpl&) = delete;
  CWindowImpl& operator=(const CWindowImpl&) = delete;
  virtual ~CWindowImpl();

  // Registers the window on the calling thread under `parent` (0 for none) with a control id.
  // 0 on success.
  [[nodiscard]] DWORD Register(HWND parent, UINT controlId);

  HWND Hwnd() const { return m_hwnd; }
  bool OnOwnerThread() const { return m_queue && m_queue->IsCurrentThread(); }
  const std::shared_ptr<CThreadQueue>& Queue() const { return m_queue; }
  bool IsDestroyed() const;

  HWND Parent() const;
  UINT ControlId() const;
  std::vector<HWND> Children() const;
  HWND FindChild(UINT controlId) const;

  // The widget, null for message-only windows. Owner thread only.
  QWidget* Widget() const { return m_widget; }
  // `owned`: the window deletes the widget when it is destroyed.
  void SetWidget(QWidget* widget, bool owned);

  // Owner thread only.
  CWnd* Wrapper() const { return m_wrapper; }
  void SetWrapper(CWnd* wrapper) { m_wrapper = wrapper; }

  // Runs the window procedure (the routed CWnd's, else DefaultProc) on the owner thread;
  // whatever it throws is logged and gives 0.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's own handling of the common messages; control kinds add theirs.
  virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Control notifications: offered to the control's CWnd first, then the parent's procedure.
  LRESULT NotifyParentCommand(WORD notifyCode);
  LRESULT NotifyParent(NMHDR& header);

  // Owner thread.
  [[nodiscard]] bool StartTimer(UINT_PTR id, UINT elapseMs);
  bool StopTimer(UINT_PTR id);

  // Owner thread: WM_DESTROY to this window, then its children; then the handles go and the
  // widget is deleted. Safe to call more than once and from inside the window's handlers.
  void Destroy();

  // Text of WM_SETTEXT/WM_GETTEXT. The default is the widget's title (or a plain string).
  virtual std::u16string Text() const;
  virtual void SetText(const std::u16string& text);

  HFONT Font() const { return m_font; }

  // The rectangle a child control really takes when asked for `requested` (parent client
  // coordinates). A combo box, whose Windows height includes its drop-down list, keeps the
  // height of its edit field.
  virtual QRect FitGeometry(const QRect& requested) const { return requested; }

protected:
  // Called by Destroy after the handle is gone, before the widget is deleted.
  virtual void OnDestroyed() {}

private:
  void DropTimers();

  HWND m_hwnd = 0;
  std::shared_ptr<CThreadQueue> m_queue;
  mutable std::mutex m_mutex;  // guards the fields below that other threads read
  HWND m_parent = 0;
  UINT m_controlId = 0;
  std::vector<HWND> m_children;
  bool m_destroyed = false;

  QPointer<QWidget> m_widget;
  bool m_ownsWidget = false;
  CWnd* m_wrapper = nullptr;
  std::map<UINT_PTR, QTimer*> m_timers;
  std::u16string m_text;
  HFONT m_font = 0;
  bool m_destroying = false;
};

// ---- Lookups and delivery --------------------------------------------------------------------

// Null for 0, stale or made-up handles.
std::shared_ptr<CWindowImpl> FindWindowImpl(HWND window);
template <class Impl>
std::shared_ptr<Impl> FindWindowImplAs(HWND window) {
  return std::dynamic_pointer_cast<Impl>(FindWindowImpl(window));
}

// Runs `function` with the window on the window's thread (directly, or as a sent message from
// another thread) and returns its result; `fallback` when the window is bad or goes away
// first (the last error is ERROR_INVALID_WINDOW_HANDLE then).
LRESULT CallOnWindowThread(HWND window, const std::function<LRESULT(CWindowImpl&)>& function, LRESULT fallback = 0);

// Typed form for one kind of window: `fallback` also when the window is of another kind.
template <class Impl, class Function>
LRESULT CallOnWindowImpl(HWND window, Function&& function, LRESULT fallback = 0) {
  return CallOnWindowThread(
      window,
      [&](CWindowImpl& impl) -> LRESULT {
        auto* typed = dynamic_cast<Impl*>(&impl);
        return typed != nullptr ? function(*typed) : fallback;
      },
      fallback);
}

// Called by the thread queue on the window's thread.
void DeliverPostedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RunSentCall(CSentCall& call);

// The window of a widget, through the property every window widget carries.
HWND HandleOfWidget(const QObject* widget);
