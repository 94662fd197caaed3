// Windows with 32-bit handles, their window procedures, posted and sent messages, timers.
//
// Every window (a dialog, a control, a message-only window) has an HWND from one process-wide
// registry. A value that is stale (the window was destroyed) or made up is rejected by every
// function here; a message posted to a window that is destroyed before the message arrives is
// dropped, never delivered into freed memory.
//
// Threads. A window belongs to the thread that created it; its window procedure only ever
// runs there. Windows with widgets (dialogs, controls) belong to the GUI thread, the one that
// runs the QApplication; message-only windows may belong to any thread that runs a Qt event
// loop. PostMessageW works from any thread. SendMessageW from the window's own thread calls
// the window procedure directly; from another thread it blocks until the window's thread has
// handled the message and returns its result. A thread blocked that way, or one waiting in
// WaitForSingleObject/WaitForMultipleObjects after it created a window, keeps handling the
// messages other threads send to it, so two threads sending to each other (or the GUI thread
// waiting for a worker that sends to it) do not deadlock. Posted messages and timers are only
// handled by the thread's event loop.
//
// Functions that change a window (text, state, geometry, destruction, timers) may be called
// from any thread: they run on the window's thread as a sent message would.
//
// Re-entrancy: a window procedure may open a modal dialog or a message box, which runs a
// nested event loop; posted messages and timers of every window keep arriving inside it.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"

class QWidget;
class CWindowImpl;

// ---- The window object ---------------------------------------------------------------------

// Base of every object that handles a window's messages. A CWnd is in one of three states:
// - empty (no window);
// - attached: it names a window made elsewhere and its typed calls act on it, but the window's
//   messages do not come here (the view you get from `CEdit edit(GetDlgItem(dialog, 1001))`);
// - subclassed or created: the window's messages come to WindowProc. A window this object
//   created (Create*) is destroyed with it; a subclassed one (a control of a dialog template)
//   stays with its dialog and only stops routing here.
// Destroy a CWnd on its window's thread.
class CWnd {
public:
  CWnd() = default;
  // Attaches to an existing window (no message routing, no ownership); 0 gives an empty object.
  explicit CWnd(HWND window);
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  // The window's handle, 0 when there is none (or it has been destroyed).
  HWND GetSafeHwnd() const;
  explicit operator bool() const { return GetSafeHwnd() != 0; }

  // Creates a message-only window on the calling thread, routed here and destroyed with this
  // object. 0 on success; ERROR_ALREADY_EXISTS when this object already has a window.
  [[nodiscard]] DWORD CreateMessageWindow();
  // Gives an existing widget (the host's main window) a window handle routed here. The widget
  // stays the caller's; the window ends when the widget is deleted or DestroyWindow is called.
  // GUI thread only. 0 on success.
  [[nodiscard]] DWORD AttachWidget(QWidget* widget);
  // Attaches without routing (as the HWND constructor does); 0 detaches.
  void Attach(HWND window);
  // Routes the messages of an existing window (typically a control of a dialog) here. FALSE
  // when the window is unknown, already routed to another object, or of another thread.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT controlId, HWND parent);
  // Stops routing and forgets the window; returns it.
  HWND UnsubclassWindow();
  // Destroys the window this object names (whether it created it or not).
  BOOL DestroyWindow();

  // Runs on the window's thread for every message posted or sent to it. The default sends the
  // common messages to the handlers below and everything else to DefWindowProc. Overrides
  // handle their own (private) messages and pass the others to CWnd::WindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A WM_COMMAND or WM_NOTIFY that this window sends to its parent is first offered here
  // (the control handles its own notifications, as a list or tree class would). Return true
  // with *result set to consume it; the parent then does not see it.
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The window's own handling of a message (text, enable state, control messages).
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
  // Handlers the default WindowProc calls. Return true when the message was handled.
  virtual bool OnCommand(WORD id, WORD notifyCode, HWND control) { return false; }
  virtual bool OnNotify(NMHDR* header, LRESULT* result) { return false; }
  virtual void OnTimer(UINT_PTR timerId) {}
  virtual void OnSize(UINT kind, int clientWidth, int clientHeight) {}
  // WM_DESTROY: the window and its children still exist.
  virtual void OnDestroy() {}
  // After the window has gone (its handle is no longer valid).
  virtual void PostNcDestroy() {}

  // For derived window classes: the object's window state.
  std::shared_ptr<CWindowImpl> Impl() const;
  void TakeWindow(std::shared_ptr<CWindowImpl> impl, bool owned);

private:
  friend class CWindowImpl;
  void OnWindowGone();

  HWND m_hwnd = 0;
  std::shared_ptr<CWindowImpl> m_impl;
  bool m_routed = false;
  bool m_owned = false;
};

// ---- Messages ----------------------------------------------------------------------------

// Queues the message for the window's thread. FALSE with ERROR_INVALID_WINDOW_HANDLE for a
// stale or made-up handle (and when the window's thread has ended).
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns the window procedure's result; 0 with ERROR_INVALID_WINDOW_HANDLE for a bad handle,
// and 0 when the window is destroyed (or its thread ends) before it handled the message.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam);
}
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(window, message, wParam, lParam);
}
LRESULT SendDlgItemMessageW(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam);

// Handles the messages other threads have sent to windows of the calling thread; returns
// how many. Waits and event loops do this by themselves; a thread with message-only windows
// and no event loop can call it.
int PumpSentMessages();

// ---- Window state ------------------------------------------------------------------------

BOOL IsWindow(HWND window);
// WM_DESTROY goes to the window, then to each of its children; then all their handles die.
BOOL DestroyWindow(HWND window);
// Returns non-zero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// Returns non-zero when the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most maxCount - 1 characters and a terminator; returns the characters copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount);
int GetWindowTextLengthW(HWND window);
// The whole text; empty for a bad handle.
std::u16string GetWindowTextString(HWND window);
BOOL SetDlgItemTextW(HWND dialog, int controlId, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int controlId, LPWSTR buffer, int maxCount);

HWND GetDlgItem(HWND dialog, int controlId);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
// The window's direct children in creation order, first child first.
HWND GetWindow(HWND window, UINT relation);
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_CHILD = 5;

// SetFocus returns the window that had the focus (0 when none or not one of ours).
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();

// GetWindowRect: screen coordinates of the outer frame; GetClientRect: 0,0 and the client
// size; MoveWindow: a child is placed in its parent's client coordinates, a top-level window
// in screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// A top-level window rectangle moved, and shrunk where it is larger, so that it lies whole on
// the work area of the screen it covers most (the primary screen when it covers none): a
// window position stored under another screen layout must not put a dialog out of reach.
// Unchanged when there is no screen. GUI thread.
RECT FitRectToWorkArea(const RECT& rect);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);

BOOL CheckDlgButton(HWND dialog, int controlId, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int controlId);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

// ---- Timers ------------------------------------------------------------------------------

// WM_TIMER with wParam = timerId arrives every elapseMs until KillTimer or the window's end.
// Setting an id again restarts it with the new period. Returns timerId (non-zero) on success,
// 0 on failure (bad window, id 0, or a thread without an event loop). The callback form of
// Windows is not offered: handle WM_TIMER.
UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT elapseMs, void* unusedCallback);
BOOL KillTimer(HWND window, UINT_PTR timerId);

// ---- Input, colours, sounds ----------------------------------------------------------------

// High bit set (negative) while the key is down; for VK_SHIFT, VK_CONTROL, VK_MENU as of the
// input event being handled.
short GetKeyState(int virtualKey);
// The palette's colour for a COLOR_* index (the application's palette; fixed defaults when no
// application runs).
COLORREF GetSysColor(int index);
BOOL MessageBeep(UINT type);

// ---- Widgets -----------------------------------------------------------------------------

// GUI thread only. Null for message-only windows and bad handles.
QWidget* vorWidgetFromHandle(HWND window);
// 0 when the widget has no window handle.
HWND vorHandleFromWidget(const QWidget* widget);
