// The HWND functions of Window.h over the window registry.
#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/Window.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

// Runs a body that needs the window's widget; `fallback` for message-only windows.
template <class Body>
LRESULT WithWidget(HWND window, LRESULT fallback, Body&& body) {
  // The fallback is used twice: the lambda returns it when the window has no widget, and
  // CallOnWindowThread gets it as its own. Bodies capture the caller's locals by reference, so
  // this relies on the call not returning while the body can still run.
  return CallOnWindowThread(
      window,
      [&](CWindowImpl& impl) -> LRESULT {
        QWidget* widget = impl.Widget();
        return widget != nullptr ? body(*widget) : fallback;
      },
      fallback);
}

// RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
// itself. A QRect at x 10 with width 100 must give right = 110; r.right() would give 109.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The widget with a window handle that holds `widget` (a combo box for its inner edit).
HWND HandleOfWidgetOrAncestor(const QWidget* widget) {
  // The search starts with the widget itself, and a null widget gives 0, so callers can pass Qt's
  // focus or active widget unchecked.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (const HWND hwnd = HandleOfWidget(widget)) return hwnd;
  }
  return 0;
}

}  // namespace

// ---- Messages ----------------------------------------------------------------------------

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the window object alive during the call even if its own thread
  // destroys the window meanwhile. The queue is given the handle rather than this pointer.
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  if (!impl || !impl->Queue()->Post(window, message, wParam, lParam)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallOnWindowThread(window, [&](CWindowImpl& impl) { return impl.Dispatch(message, wParam, lParam); });
}

LRESULT SendDlgItemMessageW(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND control = GetDlgItem(dialog, controlId);
  // A missing control gives 0, which a caller cannot tell from a control that answered 0.
  return control != 0 ? SendMessageW(control, message, wParam, lParam) : 0;
}

int PumpSentMessages() { return CThreadQueue::Current()->ProcessSent(); }

// ---- Window state ------------------------------------------------------------------------

BOOL IsWindow(HWND window) { return FindWindowImpl(window) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND window) {
  return static_cast<BOOL>(CallOnWindowThread(
      window,
      [](CWindowImpl& impl) -> LRESULT {
        impl.Destroy();
        return TRUE;
      },
      FALSE));
}

BOOL EnableWindow(HWND window, BOOL enable) {
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    // Explicitly disabled, not merely inside a disabled parent.
    const bool wasDisabled = widget.testAttribute(Qt::WA_ForceDisabled);
    // setEnabled changes WA_ForceDisabled, so the old state has to be read before this call.
    widget.setEnabled(enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
  }));
}

BOOL IsWindowEnabled(HWND window) {
  // The fallback makes a live message-only window count as enabled and a bad handle as disabled.
  return static_cast<BOOL>(WithWidget(window, IsWindow(window), [](QWidget& widget) -> LRESULT {
    return widget.isEnabled() ? TRUE : FALSE;
  }));
}

BOOL ShowWindow(HWND window, int command) {
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    // A child's isVisible() is false while its parent is hidden, so for children the child's own
    // hidden flag is reported instead. A control shown in a dialog that is not yet open therefore
    // counts as visible before.
    const bool wasVisible = widget.isWindow() ? widget.isVisible() : !widget.isHidden();
    switch (command) {
      case SW_HIDE:
        widget.hide();
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
        widget.showMinimized();
        break;
      case SW_SHOWMAXIMIZED:
        widget.showMaximized();
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        // Only a top-level window has a normal state to go back to; a child is simply shown.
        if (widget.isWindow()) {
          widget.showNormal();
          break;
        }
        widget.show();
        break;
      default:
        widget.show();
        break;
    }
    return wasVisible ? TRUE : FALSE;
  }));
}

BOOL IsWindowVisible(HWND window) {
  return static_cast<BOOL>(WithWidget(window, FALSE, [](QWidget& widget) -> LRESULT {
    // Unlike the result of ShowWindow, this is false for a child whose parent is hidden.
    return widget.isVisible() ? TRUE : FALSE;
  }));
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  // The text travels as a bare pointer in lParam, which works because a sent message is handled
  // before the call returns; a posted one could outlive the caller's string. Null is sent as an
  // empty string.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u"")) != 0 ? TRUE
                                                                                                       : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  // Terminated first, so the caller reads an empty string even when the handle is bad and no
  // window writes to the buffer.
  buffer[0] = 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

std::u16string GetWindowTextString(HWND window) {
  std::u16string text;
  // Length and text are fetched in one visit to the window's thread. With two separate sends,
  // another thread could change the text in between.
  CallOnWindowThread(window, [&](CWindowImpl& impl) -> LRESULT {
    const LRESULT length = impl.Dispatch(WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return 0;
    // One extra character makes room for the terminator that WM_GETTEXT writes. For "abc" the
    // length is 3, the buffer 4, the copied count 3, and the final resize drops the terminator.
    text.resize(static_cast<std::size_t>(length) + 1);
    const LRESULT copied = impl.Dispatch(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // A window procedure can answer with any number, so the count is held within 0 and length; a
    // negative one would turn into a huge size.
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, std::min<LRESULT>(copied, length))));
    return 0;
  });
  return text;
}

BOOL SetDlgItemTextW(HWND dialog, int controlId, LPCWSTR text) {
  const HWND control = GetDlgItem(dialog, controlId);
  return control != 0 ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int controlId, LPWSTR buffer, int maxCount) {
  const HWND control = GetDlgItem(dialog, controlId);
  if (control == 0) {
    // GetWindowTextW is not reached without a control, so the buffer is emptied here to keep the
    // same promise.
    if (buffer != nullptr && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(control, buffer, maxCount));
}

HWND GetDlgItem(HWND dialog, int controlId) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(dialog);
  if (!impl) {
    // The last error is set for a bad dialog handle only; for a control that is not found, this
    // function sets none itself.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return impl->FindChild(static_cast<UINT>(controlId));
}

int GetDlgCtrlID(HWND window) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  // A bad handle also gives 0, so 0 does not prove that the window exists.
  return impl ? static_cast<int>(impl->ControlId()) : 0;
}

HWND GetParent(HWND window) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  return impl ? impl->Parent() : 0;
}

HWND GetWindow(HWND window, UINT relation) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  if (!impl) return 0;
  if (relation == GW_CHILD) {
    const std::vector<HWND> children = impl->Children();
    return children.empty() ? 0 : children.front();
  }
  if (relation == GW_HWNDNEXT) {
    // The next sibling is found through the parent's list, so a window without a parent has none.
    const std::shared_ptr<CWindowImpl> parent = FindWindowImpl(impl->Parent());
    if (!parent) return 0;
    const std::vector<HWND> siblings = parent->Children();
    // Comparing i + 1 with the size avoids size() - 1, which would wrap round on an empty list.
    // With siblings a, b, c, asking for b returns c, while c is never matched and falls through to
    // 0.
    for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
      if (siblings[i] == window) return siblings[i + 1];
    }
  }
  return 0;
}

HWND SetFocus(HWND window) {
  return static_cast<HWND>(WithWidget(window, 0, [](QWidget& widget) -> LRESULT {
    // Read before setFocus moves the focus, since the caller gets the previous holder.
    const HWND previous = HandleOfWidgetOrAncestor(QApplication::focusWidget());
    widget.setFocus(Qt::OtherFocusReason);
    return previous;
  }));
}

HWND GetFocus() {
  // Qt's widgets may be used on the GUI thread only, so other threads are told that nothing has
  // the focus.
  if (!vorIsGuiThread()) return 0;
  return HandleOfWidgetOrAncestor(QApplication::focusWidget());
}

HWND GetActiveWindow() {
  if (!vorIsGuiThread()) return 0;
  // An open modal dialog takes precedence over the window Qt calls active.
  if (QWidget* modal = QApplication::activeModalWidget()) return HandleOfWidgetOrAncestor(modal);
  return HandleOfWidgetOrAncestor(QApplication::activeWindow());
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  // On failure *rect keeps its old contents, so callers must check the result before using it.
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    if (widget.isWindow()) {
      *rect = ToRect(widget.frameGeometry());
      return TRUE;
    }
    // A child's own position is relative to its parent, so its top left corner is mapped to the
    // screen. It has no outer frame to add.
    const QPoint topLeft = widget.mapToGlobal(QPoint(0, 0));
    *rect = ToRect(QRect(topLeft, widget.size()));
    return TRUE;
  }));
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    *rect = RECT{0, 0, widget.width(), widget.height()};
    return TRUE;
  }));
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (width < 0 || height < 0) return FALSE;
  // Calls CallOnWindowThread directly instead of WithWidget because the child branch needs impl as
  // well as the widget.
  return static_cast<BOOL>(CallOnWindowThread(window, [&](CWindowImpl& impl) -> LRESULT {
    QWidget* target = impl.Widget();
    if (target == nullptr) return FALSE;
    QWidget& widget = *target;
    if (widget.isWindow()) {
      // The rectangle is the outer frame, as GetWindowRect gives it.
      const QRect frame = widget.frameGeometry();
      // Qt's resize sets the client size, so the frame's share is taken off. With a frame of 416 x
      // 339 round a client of 400 x 300 the shares are 16 and 39, and a request for 500 x 400
      // resizes the client to 484 x 361.
      const int frameWidth = frame.width() - widget.width();
      const int frameHeight = frame.height() - widget.height();
      // For a top-level widget move() places the frame's corner, so x and y need no correction.
      widget.move(x, y);
      widget.resize(std::max(0, width - frameWidth), std::max(0, height - frameHeight));
      // Before the window is framed its frame counts as nothing; it is placed again when the
      // frame is known.
      const bool framed = widget.isVisible() && (frameWidth != 0 || frameHeight != 0);
      // An invalid QVariant removes the property, so a framed window keeps no pending placement.
      // Otherwise the requested outer rectangle is stored unchanged, not the client size derived
      // from it.
      widget.setProperty(kPendingFrameProperty, framed ? QVariant() : QVariant(QRect(x, y, width, height)));
    } else {
      widget.setGeometry(impl.FitGeometry(QRect(x, y, width, height)));
    }
    if (repaint) widget.update();
    return TRUE;
  }, FALSE));
}

RECT FitRectToWorkArea(const RECT& rect) {
  // This QRect constructor takes the last pixel inside, hence the - 1: left 100 and right 500 give
  // a width of 400.
  const QRect wanted(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
  const QScreen* best = nullptr;
  long long bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(wanted);
    // Widened before multiplying so that very large rectangles do not overflow int.
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    // Strictly greater, so a screen with no overlap is never chosen and the earlier of two equal
    // screens stays.
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (best == nullptr) {
    best = QGuiApplication::primaryScreen();
  }
  if (best == nullptr) {
    return rect;
  }
  const QRect area = best->availableGeometry();
  // An inverted rectangle counts as width 0. Cutting the size to the work area first also keeps
  // the upper bound of the clamp below from falling under its lower bound, which std::clamp
  // requires.
  const int width = std::min(std::max(0, static_cast<int>(rect.right - rect.left)), area.width());
  const int height = std::min(std::max(0, static_cast<int>(rect.bottom - rect.top)), area.height());
  // The upper bound is the last position where the whole width still fits. On a work area from 0
  // to 1920, a window 400 wide stored at 1800 gets clamp(1800, 0, 1520) = 1520 and ends at 1920.
  const int left = std::clamp(static_cast<int>(rect.left), area.left(), area.left() + area.width() - width);
  const int top = std::clamp(static_cast<int>(rect.top), area.top(), area.top() + area.height() - height);
  return RECT{left, top, left + width, top + height};
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr) return FALSE;
  // The point is converted in place and stays unchanged on failure.
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    const QPoint local = widget.mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{local.x(), local.y()};
    return TRUE;
  }));
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr) return FALSE;
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    const QPoint global = widget.mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{global.x(), global.y()};
    return TRUE;
  }));
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  return static_cast<BOOL>(WithWidget(window, FALSE, [&](QWidget& widget) -> LRESULT {
    if (rect != nullptr) {
      // QRect takes a size here, so the exclusive right and bottom need no - 1: 10 to 30 is 20
      // wide.
      widget.update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    } else {
      widget.update();
    }
    return TRUE;
  }));
}

BOOL UpdateWindow(HWND window) {
  return static_cast<BOOL>(WithWidget(window, FALSE, [](QWidget& widget) -> LRESULT {
    // update() queues a paint for the event loop, so the window need not be redrawn yet when this
    // returns.
    widget.update();
    return TRUE;
  }));
}

BOOL CheckDlgButton(HWND dialog, int controlId, UINT check) {
  const HWND button = GetDlgItem(dialog, controlId);
  if (button == 0) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  // TRUE says that the control exists; its answer to BM_SETCHECK is not looked at.
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int controlId) {
  // A missing button gives 0, the same value as BST_UNCHECKED.
  return static_cast<UINT>(SendDlgItemMessageW(dialog, controlId, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog) || firstId > lastId) return FALSE;
  // Every id in the range gets a message, and ids without a control are skipped. For 10 to 12 with
  // checkId 11, 10 and 12 are cleared and 11 is set; a checkId outside the range clears them all.
  for (int id = firstId; id <= lastId; ++id) {
    const HWND button = GetDlgItem(dialog, id);
    if (button != 0) SendMessageW(button, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// ---- Timers ------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT elapseMs, void* unusedCallback) {
  // Id 0 is refused because the id is also the return value, where 0 means failure.
  if (timerId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<UINT_PTR>(CallOnWindowThread(window, [&](CWindowImpl& impl) -> LRESULT {
    return impl.StartTimer(timerId, elapseMs) ? static_cast<LRESULT>(timerId) : 0;
  }));
}

BOOL KillTimer(HWND window, UINT_PTR timerId) {
  return static_cast<BOOL>(CallOnWindowThread(
      window, [&](CWindowImpl& impl) -> LRESULT { return impl.StopTimer(timerId) ? TRUE : FALSE; }, FALSE));
}

// ---- Input, colours, sounds ----------------------------------------------------------------

short GetKeyState(int virtualKey) {
  if (QGuiApplication::instance() == nullptr) return 0;
  // This is the modifier state Qt knows from its input events, not a reading of the keyboard at
  // this moment.
  const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
  bool down = false;
  switch (virtualKey) {
    case VK_SHIFT:
      down = modifiers.testFlag(Qt::ShiftModifier);
      break;
    case VK_CONTROL:
      down = modifiers.testFlag(Qt::ControlModifier);
      break;
    case VK_MENU:
      down = modifiers.testFlag(Qt::AltModifier);
      break;
    default:
      break;
  }
  // As a short, 0x8000 is -32768, so callers can test for a negative result as well as for the
  // high bit.
  return down ? static_cast<short>(0x8000) : 0;
}

COLORREF GetSysColor(int index) {
  struct Entry {
    int index;
    // Needed beside the role because grey text is the same Text role as window text, taken from
    // the Disabled group.
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    COLORREF fallback;
  };
  static constexpr Entry kColors[] = {
      {COLOR_WINDOW, QPalette::Active, QPalette::Base, RGB(255, 255, 255)},
      {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text, RGB(0, 0, 0)},
      {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight, RGB(0, 120, 215)},
      {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText, RGB(255, 255, 255)},
      {COLOR_BTNFACE, QPalette::Active, QPalette::Button, RGB(240, 240, 240)},
      {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text, RGB(109, 109, 109)},
      {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText, RGB(0, 0, 0)},
  };
  for (const Entry& entry : kColors) {
    if (entry.index != index) continue;
    // The palette belongs to the GUI thread.
    if (!vorIsGuiThread()) return entry.fallback;
    const QColor color = QGuiApplication::palette().color(entry.group, entry.role);
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
  }
  // An index outside the table gives 0, which is also the value of black.
  return 0;
}

BOOL MessageBeep(UINT type) {
  // The type does not change the sound, and a call from another thread makes none yet still
  // returns TRUE.
  if (vorIsGuiThread()) QApplication::beep();
  return TRUE;
}

// ---- Widgets -----------------------------------------------------------------------------

QWidget* vorWidgetFromHandle(HWND window) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  // The thread is checked before the widget is handed out, since the result is a raw pointer that
  // only the owning thread may use. It does not keep the widget alive, so callers should not store
  // it.
  return impl && impl->OnOwnerThread() ? impl->Widget() : nullptr;
}

HWND vorHandleFromWidget(const QWidget* widget) { return HandleOfWidget(widget); }
