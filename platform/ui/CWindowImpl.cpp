/*
 * Gives a window handle its behaviour on top of Qt: a registry maps handles to shared objects, and
 * each object may carry a widget, timers, child handles and a routed CWnd. Widget events and timer
 * timeouts enter through DeliverPostedMessage, which looks the handle up and calls Dispatch; that
 * runs the CWnd's WindowProc or, without one, DefaultProc. Calls from other threads are queued to
 * the window's own thread while the sender waits. Register must succeed before messages or timers
 * can reach a window, and Destroy undoes it in a fixed order. Parent, control id, children and the
 * destroyed flag are read under the window's mutex; widget, timers and wrapper belong to the owner
 * thread.
 */
#include "platform/ui/CWindowImpl.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <new>

#include "platform/ui/Fonts.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/win/Handles.h"
#include "platform/win/HandleRegistry.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"

namespace {

// Set by Register or SetWidget, whichever runs second, and cleared in Destroy. HandleOfWidget
// reads it to get from a widget back to its window.
constexpr const char* kHandleProperty = "vorHwnd";

// Never destroyed: windows may be looked up by threads still running at exit.
CHandleRegistry<CWindowImpl>& WindowHandles() {
  static auto* registry = new CHandleRegistry<CWindowImpl>(0x4D3C0000u);
  return *registry;
}

// Stops exceptions at the boundary to Qt and to other threads: whatever `body` throws is logged
// under the two names and turned into `fallback`.
template <class Body>
LRESULT Guarded(const char* className, const char* function, LRESULT fallback, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    vorUiLog(2, "%s::%s ran out of memory", className, function);
  } catch (...) {
    vorUiLogInternalError(className, function);
  }
  return fallback;
}

// A window placed before it was shown (MoveWindow) got the outer rectangle as its client one:
// the frame is known only once the window is on the screen. As soon as it is, the window is
// placed again so that the frame, not the client area, has the rectangle; otherwise every
// stored and restored placement would grow by the frame.
void ApplyPendingFrame(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || !widget->isWindow() || !widget->isVisible()) return;
  const QVariant pending = widget->property(kPendingFrameProperty);
  if (!pending.isValid()) return;
  const QRect frame = widget->frameGeometry();
  // The frame's share is the outer size minus the client size. If 400x300 was asked for and the
  // frame now measures 416x339 around a 400x300 client, the shares are 16 and 39, and the client
  // is resized to 384x261 so that the outside is 400x300.
  const int frameWidth = frame.width() - widget->width();
  const int frameHeight = frame.height() - widget->height();
  if (frameWidth == 0 && frameHeight == 0) return;  // the window manager has not framed it yet
  // Cleared before the widget is moved and resized, because both raise events that come back here
  // through the filter; a property still set would apply the correction again.
  widget->setProperty(kPendingFrameProperty, QVariant());
  const QRect wanted = pending.toRect();
  widget->move(wanted.topLeft());
  widget->resize(std::max(0, wanted.width() - frameWidth), std::max(0, wanted.height() - frameHeight));
}

// Turns the widget's own events into the window messages code written for windows expects:
// WM_SIZE on every resize, WM_KEYDOWN/WM_KEYUP for keys (the widget still handles them).
class CWindowEventFilter final : public QObject {
public:
  using QObject::QObject;

  // Returns false throughout, so the widget still gets its event. The messages run synchronously
  // inside the Qt event, before the widget handles it; a widget without a live window yields
  // handle 0 and the message is dropped.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
        ApplyPendingFrame(watched);
        return false;
      case QEvent::Resize: {
        ApplyPendingFrame(watched);
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // Width and height travel as 16-bit halves of lParam, so sizes from 65536 up wrap: 70000
        // arrives as 4464.
        DeliverPostedMessage(HandleOfWidget(watched), WM_SIZE, SIZE_RESTORED,
                             MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
        return false;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const WORD virtualKey = VirtualKeyFromQt(key->key(), key->modifiers());
        // A key without a virtual key code produces no message.
        if (virtualKey == 0) return false;
        DeliverPostedMessage(HandleOfWidget(watched), event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP,
                             virtualKey, 0);
        return false;
      }
      default:
        return false;
    }
  }
};

}  // namespace

CWindowImpl::CWindowImpl() = default;

// Destroy clears m_widget, so the delete below concerns a window that did not go through it. The
// widget's destroyed signal cannot re-enter Destroy from here, since the weak reference no longer
// locks.
CWindowImpl::~CWindowImpl() {
  // The last reference may go on any thread; only Qt objects of our own thread are touched.
  if (m_queue && m_queue->IsCurrentThread()) {
    DropTimers();
    // Widgets cannot outlive the application; one left over at exit is left alone.
    if (m_widget && m_ownsWidget && QCoreApplication::instance() != nullptr) delete m_widget.data();
  }
}

// The object must already be held by a shared_ptr, because the registry takes its reference
// through shared_from_this. Parent checks come before the handle is added, so a refused parent
// leaves nothing to undo.
DWORD CWindowImpl::Register(HWND parent, UINT controlId) {
  if (m_hwnd != 0) return ERROR_ALREADY_EXISTS;
  std::shared_ptr<CThreadQueue> queue = CThreadQueue::Current();
  if (!queue->EnableWindows()) return GetLastError() != 0 ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
  std::shared_ptr<CWindowImpl> parentImpl;
  if (parent != 0) {
    parentImpl = FindWindowImpl(parent);
    // Parent and child must share one thread queue; Destroy relies on this to take children down
    // by direct calls.
    if (!parentImpl || parentImpl->Queue() != queue) return ERROR_INVALID_WINDOW_HANDLE;
  }
  m_queue = std::move(queue);
  const HWND hwnd = WindowHandles().Add(shared_from_this());
  if (hwnd == 0) return ERROR_NOT_ENOUGH_MEMORY;
  {
    std::lock_guard lock(m_mutex);
    m_hwnd = hwnd;
    m_parent = parent;
    m_controlId = controlId;
  }
  if (parentImpl) {
    // The window's own lock is released by now. No code here holds two window locks at once, so
    // parent and child cannot deadlock on each other.
    std::lock_guard lock(parentImpl->m_mutex);
    parentImpl->m_children.push_back(hwnd);
  }
  m_queue->AddWindow(hwnd);
  if (m_widget) m_widget->setProperty(kHandleProperty, QVariant::fromValue<uint>(hwnd));
  return 0;
}

bool CWindowImpl::IsDestroyed() const {
  std::lock_guard lock(m_mutex);
  return m_destroyed;
}

HWND CWindowImpl::Parent() const {
  std::lock_guard lock(m_mutex);
  return m_parent;
}

UINT CWindowImpl::ControlId() const {
  std::lock_guard lock(m_mutex);
  return m_controlId;
}

// Returns a copy, so a caller can walk the list while children remove themselves from it, as
// Destroy does.
std::vector<HWND> CWindowImpl::Children() const {
  std::lock_guard lock(m_mutex);
  return m_children;
}

// Looks at direct children in the order they were registered; the first one with the id wins.
HWND CWindowImpl::FindChild(UINT controlId) const {
  for (const HWND child : Children()) {
    const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(child);
    if (impl && impl->ControlId() == controlId) return child;
  }
  return 0;
}

void CWindowImpl::SetWidget(QWidget* widget, bool owned) {
  m_widget = widget;
  m_ownsWidget = owned;
  if (widget == nullptr) return;
  if (m_hwnd != 0) widget->setProperty(kHandleProperty, QVariant::fromValue<uint>(m_hwnd));
  // The filter is a child of the widget and dies with it. Each call installs another one, so
  // setting the same widget twice would deliver its size and key messages twice.
  widget->installEventFilter(new CWindowEventFilter(widget));
  // A widget deleted by someone else (its Qt parent, the host) takes its window with it.
  QObject::connect(widget, &QObject::destroyed, [weak = weak_from_this()] {
    if (const std::shared_ptr<CWindowImpl> self = weak.lock()) self->Destroy();
  });
}

LRESULT CWindowImpl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsDestroyed() || !OnOwnerThread()) return 0;
  // Keeps this window's memory alive even when a handler destroys it.
  const std::shared_ptr<CWindowImpl> self = shared_from_this();
  return Guarded("CWnd", "WindowProc", 0, [&] {
    if (m_wrapper != nullptr) return m_wrapper->WindowProc(message, wParam, lParam);
    return DefaultProc(message, wParam, lParam);
  });
}

LRESULT CWindowImpl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      SetText(WStr(reinterpret_cast<LPCWSTR>(lParam)));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<WCHAR*>(lParam);
      // A size of 0 has to be refused here, as wParam - 1 would wrap to a huge count.
      if (buffer == nullptr || wParam == 0) return 0;
      const std::u16string text = Text();
      // wParam counts the terminator: for the text "Window" and wParam 5, four characters and the
      // null are written and 4 is returned.
      const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), count, buffer);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Text().size());
    case WM_SETFONT:
      // The handle is kept even without a widget, so WM_GETFONT answers with what was set.
      m_font = static_cast<HFONT>(wParam);
      if (m_widget) m_widget->setFont(vorFontFromHandle(m_font));
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(m_font);
    case WM_CLOSE:
      Destroy();
      return 0;
    default:
      return 0;
  }
}

std::u16string CWindowImpl::Text() const {
  if (m_widget) return m_widget->windowTitle().toStdU16String();
  return m_text;
}

void CWindowImpl::SetText(const std::u16string& text) {
  if (m_widget) {
    m_widget->setWindowTitle(QString::fromStdU16String(text));
    return;
  }
  m_text = text;
}

namespace {

// Offers a notification to the control's own CWnd; true when it consumed it.
bool OfferToControl(CWnd* wrapper, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (wrapper == nullptr) return false;
  try {
    return wrapper->OnChildNotify(message, wParam, lParam, result);
  } catch (const std::bad_alloc&) {
    vorUiLog(2, "CWnd::OnChildNotify ran out of memory");
  } catch (...) {
    vorUiLogInternalError("CWnd", "OnChildNotify");
  }
  return true;
}

}  // namespace

LRESULT CWindowImpl::NotifyParentCommand(WORD notifyCode) {
  if (IsDestroyed()) return 0;
  const std::shared_ptr<CWindowImpl> self = shared_from_this();
  // The control id goes in the low word and the code in the high word: id 5 with code 0x300 gives
  // 0x03000005.
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(ControlId()), notifyCode);
  const LPARAM lParam = static_cast<LPARAM>(m_hwnd);
  LRESULT result = 0;
  if (OfferToControl(m_wrapper, WM_COMMAND, wParam, lParam, &result)) return result;
  // Looked up after the control's own handler has run, since that handler may have destroyed the
  // parent; the result is then 0.
  const std::shared_ptr<CWindowImpl> parent = FindWindowImpl(Parent());
  return parent ? parent->Dispatch(WM_COMMAND, wParam, lParam) : 0;
}

LRESULT CWindowImpl::NotifyParent(NMHDR& header) {
  if (IsDestroyed()) return 0;
  const std::shared_ptr<CWindowImpl> self = shared_from_this();
  // Sender and id are filled in here, so callers need not set them. The header is passed by
  // address and handled before this returns, which lets handlers leave answers in the structure
  // around it.
  header.hwndFrom = m_hwnd;
  header.idFrom = ControlId();
  const WPARAM wParam = header.idFrom;
  const LPARAM lParam = reinterpret_cast<LPARAM>(&header);
  LRESULT result = 0;
  if (OfferToControl(m_wrapper, WM_NOTIFY, wParam, lParam, &result)) return result;
  const std::shared_ptr<CWindowImpl> parent = FindWindowImpl(Parent());
  return parent ? parent->Dispatch(WM_NOTIFY, wParam, lParam) : 0;
}

bool CWindowImpl::StartTimer(UINT_PTR id, UINT elapseMs) {
  if (IsDestroyed() || !OnOwnerThread()) return false;
  // QTimer needs the thread's event dispatcher; a thread that never ran a Qt loop has none.
  if (QAbstractEventDispatcher::instance() == nullptr) return false;
  const auto found = m_timers.find(id);
  if (found != m_timers.end()) {
    // Starting an id that already runs restarts it with the new interval instead of adding a
    // second timer. The clamp keeps large values from turning negative as int: 0xFFFFFFFF becomes
    // 2147483647.
    found->second->start(static_cast<int>(std::min<UINT>(elapseMs, INT32_MAX)));
    return true;
  }
  // Owned here until the map holds it, so a map that cannot grow leaks no timer.
  auto timer = std::make_unique<QTimer>();
  const HWND hwnd = m_hwnd;
  // Captures the handle, not the object, so a timeout that comes after the window is gone finds
  // nothing and is dropped.
  QObject::connect(timer.get(), &QTimer::timeout, [hwnd, id] { DeliverPostedMessage(hwnd, WM_TIMER, id, 0); });
  QTimer* const started = timer.get();
  m_timers.emplace(id, started);
  timer.release();
  started->start(static_cast<int>(std::min<UINT>(elapseMs, INT32_MAX)));
  return true;
}

bool CWindowImpl::StopTimer(UINT_PTR id) {
  const auto found = m_timers.find(id);
  if (found == m_timers.end()) return false;
  QTimer* timer = found->second;
  m_timers.erase(found);
  timer->stop();
  // The timer may be the one whose timeout is being handled right now.
  timer->deleteLater();
  return true;
}

void CWindowImpl::DropTimers() {
  std::map<UINT_PTR, QTimer*> timers;
  timers.swap(m_timers);
  for (auto& [id, timer] : timers) {
    timer->stop();
    timer->deleteLater();
  }
}

void CWindowImpl::Destroy() {
  // m_destroying stops re-entry from handlers and from the widget's destroyed signal; a window
  // without a handle has nothing to take down.
  if (m_destroying || m_hwnd == 0) return;
  if (!OnOwnerThread()) {
    ::DestroyWindow(m_hwnd);
    return;
  }
  m_destroying = true;
  const std::shared_ptr<CWindowImpl> self = shared_from_this();

  // Must precede setting m_destroyed, because Dispatch ignores destroyed windows. The handle, the
  // children and the widget still exist for the handler.
  Dispatch(WM_DESTROY, 0, 0);
  // This window still answers lookups during the loop, so each child can find it and strike itself
  // off m_children.
  for (const HWND child : Children()) {
    if (const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(child)) impl->Destroy();
  }
  DropTimers();
  {
    std::lock_guard lock(m_mutex);
    m_destroyed = true;
  }
  // The flag is set before the handle is removed, so a lookup in between finds the object but
  // rejects it as destroyed.
  WindowHandles().RemoveIf(m_hwnd, this);
  m_queue->RemoveWindow(m_hwnd);
  if (const std::shared_ptr<CWindowImpl> parent = FindWindowImpl(Parent())) {
    std::lock_guard lock(parent->m_mutex);
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), m_hwnd), siblings.end());
  }
  OnDestroyed();

  CWnd* wrapper = m_wrapper;
  // Unrouted before the call, so nothing can reach the CWnd through this window once it has been
  // told the window is gone.
  m_wrapper = nullptr;
  if (wrapper != nullptr) {
    Guarded("CWnd", "PostNcDestroy", 0, [&] {
      wrapper->OnWindowGone();
      return 0;
    });
  }

  if (QWidget* widget = m_widget.data(); widget != nullptr && QCoreApplication::instance() != nullptr) {
    // A widget the window does not own lives on without a handle, and its later events are
    // dropped.
    widget->setProperty(kHandleProperty, QVariant());
    if (m_ownsWidget) {
      widget->hide();
      // Deferred: the widget may be inside one of its own event handlers right now.
      widget->deleteLater();
    }
  }
  m_widget = nullptr;
}

// ---- Lookups and delivery ------------------------------------------------------------------

std::shared_ptr<CWindowImpl> FindWindowImpl(HWND window) {
  if (window == 0) return nullptr;
  std::shared_ptr<CWindowImpl> impl = WindowHandles().Find(window);
  if (!impl || impl->IsDestroyed()) return nullptr;
  return impl;
}

LRESULT CallOnWindowThread(HWND window, const std::function<LRESULT(CWindowImpl&)>& function, LRESULT fallback) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  if (!impl) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return fallback;
  }
  if (impl->OnOwnerThread()) {
    return Guarded("CWnd", "CallOnWindowThread", fallback, [&] { return function(*impl); });
  }
  // Lives on the sender's stack, as does the function it points to, so the sender may not return
  // before the owner thread has finished with it. That is why the wait has no timeout, and why the
  // queue must signal `done` for a call it accepted even if the call could not run.
  CSentCall call;
  call.window = window;
  call.function = &function;
  // Preset so that a window destroyed before its turn, or a function that throws, gives the sender
  // its fallback.
  call.result = fallback;
  call.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (call.done == 0) return fallback;
  if (!impl->Queue()->Enqueue(&call)) {
    CloseHandle(call.done);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return fallback;
  }
  WaitForSingleObject(call.done, INFINITE);
  CloseHandle(call.done);
  return call.result;
}

void DeliverPostedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  if (!impl || !impl->OnOwnerThread()) return;  // destroyed meanwhile: dropped
  impl->Dispatch(message, wParam, lParam);
}

void RunSentCall(CSentCall& call) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(call.window);
  if (!impl || !impl->OnOwnerThread()) return;  // keeps the sender's fallback
  // A sent call carries either a function or a plain message; the message fields count when no
  // function is set.
  if (call.function != nullptr) {
    call.result = Guarded("CWnd", "CallOnWindowThread", call.result, [&] { return (*call.function)(*impl); });
    return;
  }
  call.result = impl->Dispatch(call.message, call.wParam, call.lParam);
}

HWND HandleOfWidget(const QObject* widget) {
  if (widget == nullptr) return 0;
  const QVariant value = widget->property(kHandleProperty);
  if (!value.isValid()) return 0;
  const HWND hwnd = value.value<uint>();
  // The property may outlast its window, so the handle is checked against the registry before it
  // is handed out.
  return FindWindowImpl(hwnd) ? hwnd : 0;
}
