/*
 * Ties a C++ object to a window state that it shares by shared_ptr. Attach merely refers to a
 * window, while TakeWindow, used for creation and subclassing, also makes this object the window's
 * wrapper. m_routed and m_owned record which applies and whether the destructor destroys the
 * window. WindowProc calls the handlers for a few messages and passes on what they leave to
 * DefWindowProc.
 */
#include <QThread>
#include <QWidget>

#include "platform/ui/CWindowImpl.h"
#include "platform/ui/Window.h"
#include "platform/win/WinError.h"

CWnd::CWnd(HWND window) { Attach(window); }

CWnd::~CWnd() {
  if (!m_impl) return;
  // Empties m_impl while a local copy keeps the window state alive through the rest of the
  // destructor; m_hwnd stays set for ::DestroyWindow.
  const std::shared_ptr<CWindowImpl> impl = std::move(m_impl);
  // The derived parts of this object are gone: their handlers must not see WM_DESTROY.
  if (m_routed && impl->OnOwnerThread() && impl->Wrapper() == this) impl->SetWrapper(nullptr);
  if (m_owned) ::DestroyWindow(m_hwnd);
}

HWND CWnd::GetSafeHwnd() const { return m_impl && !m_impl->IsDestroyed() ? m_hwnd : 0; }

std::shared_ptr<CWindowImpl> CWnd::Impl() const { return m_impl; }

void CWnd::TakeWindow(std::shared_ptr<CWindowImpl> impl, bool owned) {
  m_impl = std::move(impl);
  m_hwnd = m_impl->Hwnd();
  m_routed = true;
  m_owned = owned;
  m_impl->SetWrapper(this);
}

// PostNcDestroy runs last, on an already detached object, and no member is touched here after it,
// so an override that deletes the object does not upset this method.
void CWnd::OnWindowGone() {
  m_impl.reset();
  m_hwnd = 0;
  m_routed = false;
  m_owned = false;
  PostNcDestroy();
}

DWORD CWnd::CreateMessageWindow() {
  if (m_impl) return ERROR_ALREADY_EXISTS;
  auto impl = std::make_shared<CWindowImpl>();
  if (const DWORD code = impl->Register(0, 0); code != 0) return code;
  TakeWindow(std::move(impl), true);
  return 0;
}

DWORD CWnd::AttachWidget(QWidget* widget) {
  if (m_impl) return ERROR_ALREADY_EXISTS;
  if (widget == nullptr) return ERROR_INVALID_PARAMETER;
  if (widget->thread() != QThread::currentThread()) return ERROR_INVALID_FUNCTION;
  // A widget carries at most one window handle, so one that already has a handle is refused.
  if (vorHandleFromWidget(widget) != 0) return ERROR_ALREADY_EXISTS;
  auto impl = std::make_shared<CWindowImpl>();
  impl->SetWidget(widget, false);
  if (const DWORD code = impl->Register(0, 0); code != 0) return code;
  TakeWindow(std::move(impl), true);
  return 0;
}

// Drops the previous window without destroying it, even an owned one. An unknown handle leaves the
// object empty.
void CWnd::Attach(HWND window) {
  UnsubclassWindow();
  m_impl = FindWindowImpl(window);
  m_hwnd = m_impl ? window : 0;
  m_routed = false;
  m_owned = false;
}

BOOL CWnd::SubclassWindow(HWND window) {
  const std::shared_ptr<CWindowImpl> impl = FindWindowImpl(window);
  if (!impl || !impl->OnOwnerThread()) return FALSE;
  if (impl->Wrapper() != nullptr && impl->Wrapper() != this) return FALSE;
  // An object already attached to this same window skips the detaching and simply becomes its
  // wrapper.
  if (m_impl && m_impl != impl) UnsubclassWindow();
  TakeWindow(impl, false);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT controlId, HWND parent) {
  return SubclassWindow(GetDlgItem(parent, static_cast<int>(controlId)));
}

HWND CWnd::UnsubclassWindow() {
  const HWND hwnd = m_hwnd;
  if (m_impl && m_routed && m_impl->OnOwnerThread() && m_impl->Wrapper() == this) m_impl->SetWrapper(nullptr);
  m_impl.reset();
  m_hwnd = 0;
  m_routed = false;
  m_owned = false;
  return hwnd;
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(GetSafeHwnd()); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(LOWORD(wParam), HIWORD(wParam), static_cast<HWND>(lParam))) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (lParam != 0 && OnNotify(reinterpret_cast<NMHDR*>(lParam), &result)) return result;
      break;
    }
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_SIZE:
      // For lParam 0x00C80140 the low word gives width 0x140 = 320 and the high word height 0xC8 =
      // 200.
      OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
             HIWORD(static_cast<std::uintptr_t>(lParam)));
      break;
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}

bool CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_impl ? m_impl->DefaultProc(message, wParam, lParam) : 0;
}
