/*
 * Runs a modal dialog on top of Qt. DoModal builds a QDialog with its controls from the template,
 * sends WM_INITDIALOG, gives the automation hook a turn and then blocks in a nested event loop.
 * Closing gestures and F1 become window messages that WindowProc routes to OnOK, OnCancel and
 * OnHelp; EndDialog records the result and stops the loop. Handlers may delete the dialog object,
 * so DoModal holds a shared alive flag and tests it after they have run, before it touches a
 * member.
 */
#include "platform/ui/CDialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <mutex>
#include <new>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/ControlFactory.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/UiLog.h"
#include "platform/win/WinError.h"

namespace {

// Allocated once and never freed, so the mutex can still be locked while static objects are being
// destroyed.
std::mutex& HookMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Callers hold HookMutex while they read or replace the function.
DialogAutomationHook& Hook() {
  static auto* hook = new DialogAutomationHook;
  return *hook;
}

// The dialog window: Escape, the close button and F1 become the messages a dialog expects.
class CDialogWidget final : public QDialog {
public:
  using QDialog::QDialog;

  // QDialog calls this for Escape. The base version is not called, as it would hide the window
  // before OnCancel has had its say.
  void reject() override { SendCancel(); }
  void accept() override {
    if (const HWND hwnd = HandleOfWidget(this)) {
      SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), static_cast<LPARAM>(GetDlgItem(hwnd, IDOK)));
    }
  }

protected:
  void closeEvent(QCloseEvent* event) override {
    // The dialog decides in OnCancel; the window never closes by itself.
    event->ignore();
    // WM_CLOSE comes back as an IDCANCEL click through CDialogImpl::DefaultProc, unless the dialog
    // handles it earlier.
    if (const HWND hwnd = HandleOfWidget(this)) SendMessageW(hwnd, WM_CLOSE, 0, 0);
  }

  void keyPressEvent(QKeyEvent* event) override {
    // F1 is accepted whatever WM_HELP returns, so Qt does not pass the key on to a parent widget.
    // Other keys keep QDialog's handling, where Escape ends in reject() and Enter presses the
    // default button.
    if (event->key() == Qt::Key_F1) {
      if (const HWND hwnd = HandleOfWidget(this)) SendMessageW(hwnd, WM_HELP, 0, 0);
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }

private:
  void SendCancel() {
    if (const HWND hwnd = HandleOfWidget(this)) {
      SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
    }
  }
};

class CDialogImpl final : public CWindowImpl {
public:
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      // As Windows' dialog procedure: closing is a Cancel, which the dialog may refuse.
      return Dispatch(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(FindChild(IDCANCEL)));
    }
    return CWindowImpl::DefaultProc(message, wParam, lParam);
  }
};

// The control a DDX_ call exchanges with; 0 (and the exchange marked failed) when the dialog
// lacks it.
HWND ExchangedControl(CDataExchange* exchange, int controlId) {
  if (exchange == nullptr) return 0;
  const HWND control = exchange->m_dialog.GetDlgItem(controlId);
  // The mark makes UpdateData return FALSE, which in turn keeps OnOK from ending the dialog.
  if (control == 0) exchange->m_bFailed = true;
  return control;
}

}  // namespace

// ---- Data exchange -----------------------------------------------------------------------

void DDX_Control(CDataExchange* exchange, int controlId, CWnd& control) {
  // DoDataExchange runs on every UpdateData, in both directions, so a control attached by the
  // first pass has to be passed over later.
  if (exchange == nullptr || control.GetSafeHwnd() != 0) return;
  if (!control.SubclassDlgItem(static_cast<UINT>(controlId), exchange->m_dialog.GetSafeHwnd())) {
    vorUiLog(2, "DDX_Control: dialog %u has no control %d to attach", exchange->m_dialog.GetTemplateId(), controlId);
    exchange->m_bFailed = true;
  }
}

void DDX_Text(CDataExchange* exchange, int controlId, std::u16string& value) {
  const HWND control = ExchangedControl(exchange, controlId);
  if (control == 0) return;
  if (exchange->m_bSaveAndValidate) {
    value = GetWindowTextString(control);
  } else {
    SetWindowTextW(control, value.c_str());
  }
}

void DDX_Check(CDataExchange* exchange, int controlId, int& value) {
  const HWND control = ExchangedControl(exchange, controlId);
  if (control == 0) return;
  if (exchange->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
  } else {
    SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// ---- CDialog -----------------------------------------------------------------------------

CDialog::CDialog(const DialogTemplate* dialogTemplate, HWND parent) : m_template(dialogTemplate), m_owner(parent) {}

CDialog::~CDialog() {
  *m_alive = false;
  // The loop lives on DoModal's stack, and exit only asks it to return. DoModal resumes after this
  // destructor is done and finds the alive flag false.
  if (m_loop != nullptr) m_loop->exit(-1);
  // The window must not reach the half-destroyed object: detach first, then destroy it.
  if (const HWND hwnd = GetSafeHwnd(); hwnd != 0) {
    UnsubclassWindow();
    ::DestroyWindow(hwnd);
  }
}

UINT CDialog::GetTemplateId() const { return m_template != nullptr ? m_template->id : 0; }

HWND CDialog::GetDlgItem(int controlId) const { return ::GetDlgItem(GetSafeHwnd(), controlId); }

namespace {
// True when the text holds a "&" that is not part of a doubled "&&".
bool HasMnemonic(const char16_t* text) {
  if (text == nullptr) return false;
  // A doubled "&&" is stepped over as a pair: "R&&D &x" passes the pair and answers true at the
  // "&" before x. A single "&" at the very end marks no key and gives false.
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c != u'&') continue;
    if (c[1] == u'&') {
      ++c;
      continue;
    }
    return c[1] != 0;
  }
  return false;
}
}  // namespace

// Returns 0 or an error code. When a control cannot be made, the whole window is destroyed, so no
// half-built dialog is left behind.
DWORD CDialog::CreateFromTemplate() {
  if (GetSafeHwnd() != 0) return ERROR_ALREADY_EXISTS;
  QWidget* ownerWidget = vorWidgetFromHandle(m_owner);
  try {
    auto impl = std::make_shared<CDialogImpl>();
    auto* widget = new CDialogWidget(ownerWidget != nullptr ? ownerWidget->window() : nullptr);
    widget->setWindowTitle(QString::fromUtf16(m_template->caption != nullptr ? m_template->caption : u""));
    widget->setSizeGripEnabled(m_template->resizable);
    if (m_template->resizable) {
      widget->resize(m_template->cx, m_template->cy);
      // Controls are placed in pixels; shrinking below the template would pile them up.
      widget->setMinimumSize(m_template->cx, m_template->cy);
    } else {
      widget->setFixedSize(m_template->cx, m_template->cy);
    }
    impl->SetWidget(widget, true);
    if (const DWORD code = impl->Register(0, 0); code != 0) {
      delete widget;
      return code;
    }
    // From here GetSafeHwnd() is the new window, which the controls below need as their parent.
    TakeWindow(impl, true);
    // A label's "&" marks the key that moves the focus to the control after it, as in the
    // templates' tab order; Qt shows the mark (instead of a literal "&") only with a buddy.
    QLabel* pendingLabel = nullptr;
    for (const ControlTemplate& control : m_template->controls) {
      HWND created = 0;
      if (const DWORD code = vorCreateControl(GetSafeHwnd(), control, &created); code != 0) {
        vorUiLog(2, "Dialog %u: control %u cannot be created, error 0x%08X", m_template->id, control.id, code);
        ::DestroyWindow(GetSafeHwnd());
        return code;
      }
      QWidget* const createdWidget = vorWidgetFromHandle(created);
      if (control.kind == ControlKind::Static) {
        // Each static control replaces the pending label or clears it. With "&Name:", a group box
        // and an edit in that order, the group box is passed over and the edit becomes the buddy.
        pendingLabel = HasMnemonic(control.text) ? qobject_cast<QLabel*>(createdWidget) : nullptr;
        continue;
      }
      if (pendingLabel != nullptr && createdWidget != nullptr && control.kind != ControlKind::GroupBox) {
        pendingLabel->setBuddy(createdWidget);
        pendingLabel = nullptr;
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

INT_PTR CDialog::DoModal() {
  // Refused before any state is reset, so the run in progress keeps its result and its loop.
  if (m_running) {
    vorUiLog(2, "Dialog %u is already running: a second DoModal is refused", GetTemplateId());
    return -1;
  }
  if (m_template == nullptr) {
    vorUiLog(2, "CDialog::DoModal: no dialog template");
    return -1;
  }
  CApplicationScope scope;
  if (!scope.IsReady()) {
    vorUiLog(2, "Dialog %u: no application on this thread", m_template->id);
    return -1;
  }
  // A copy of the pointer, not of the flag: the bool stays readable after the dialog object is
  // gone.
  const std::shared_ptr<bool> alive = m_alive;
  m_running = true;
  m_ended = false;
  m_result = -1;
  if (const DWORD code = CreateFromTemplate(); code != 0) {
    vorUiLog(2, "Dialog %u cannot be created, error 0x%08X", m_template->id, code);
    m_running = false;
    return -1;
  }
  // Handle, id and widget are kept in locals because the handlers below may delete this object.
  // The QPointer turns null if Qt deletes the widget.
  const HWND hwnd = GetSafeHwnd();
  const UINT templateId = m_template->id;
  QPointer<QWidget> widget = vorWidgetFromHandle(hwnd);

  // Sent, not posted, so an EndDialog made in OnInitDialog has already set m_ended when it is
  // tested below.
  SendMessageW(hwnd, WM_INITDIALOG, 0, 0);
  if (!*alive) return -1;

  if (!m_ended && IsWindow(hwnd)) {
    DialogAutomationHook hook;
    {
      // The hook is copied under the lock and called outside it; a hook that calls
      // SetDialogAutomationHook would otherwise block on the mutex its own thread holds.
      std::lock_guard lock(HookMutex());
      hook = Hook();
    }
    if (hook) {
      try {
        hook(hwnd, templateId);
      } catch (...) {
        vorUiLogInternalError("CDialog", "AutomationHook");
      }
      if (!*alive) return -1;
    }
  }

  if (!m_ended && IsWindow(hwnd) && widget) {
    // Done after WM_INITDIALOG and the hook, so that controls they replaced are the ones put in
    // order.
    ArrangeTabOrder();
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    // `this` may have been deleted by one of its handlers: only locals until checked.
    if (!*alive) return -1;
    // The loop is a local of this block, so the pointer must not outlast it.
    m_loop = nullptr;
  }

  // The loop's exit code is not used: WM_DESTROY exits with -1 even after EndDialog(IDOK), but
  // m_ended and m_result still give IDOK. Without EndDialog the answer is -1.
  const INT_PTR result = m_ended ? m_result : -1;
  if (IsWindow(hwnd)) ::DestroyWindow(hwnd);
  // WM_DESTROY handlers may delete the dialog too, which is why the result was copied before the
  // window was destroyed.
  if (!*alive) return result;
  m_running = false;
  return result;
}

void CDialog::ArrangeTabOrder() {
  // Tab goes in template order, which is the order the controls are laid out in. A control
  // that the dialog's code made again at start-up (a richer list or combo box in place of the
  // template's) would otherwise come last.
  QWidget* previous = nullptr;
  std::vector<HWND> placed;
  for (const ControlTemplate& control : m_template->controls) {
    const HWND item = GetDlgItem(static_cast<int>(control.id));
    // GetDlgItem gives the same window for a repeated id; placing it twice would break the chain.
    // Controls A, B, C are linked as the pairs A-B and B-C.
    if (item == 0 || std::find(placed.begin(), placed.end(), item) != placed.end()) continue;
    placed.push_back(item);
    QWidget* next = vorWidgetFromHandle(item);
    if (next == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

void CDialog::EndDialog(int result) {
  const HWND hwnd = GetSafeHwnd();
  const std::shared_ptr<CWindowImpl> impl = Impl();
  // The result, the ended flag and the loop pointer have no lock, so a call from another thread is
  // run on the window's own thread.
  if (impl && !impl->OnOwnerThread()) {
    CallOnWindowThread(hwnd, [this, result](CWindowImpl&) -> LRESULT {
      EndOnOwnThread(result);
      return 0;
    });
    return;
  }
  EndOnOwnThread(result);
}

// Before the loop runs m_loop is null and only the result is recorded; DoModal then skips showing
// the window. A second call before the loop returns overwrites the first: IDOK followed by
// IDCANCEL gives IDCANCEL.
void CDialog::EndOnOwnThread(int result) {
  m_result = result;
  m_ended = true;
  if (m_loop != nullptr) m_loop->exit(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(*this, saveAndValidate != FALSE);
  // The failure mark is read only after the whole exchange, so on FALSE the members whose controls
  // were found may already hold new values.
  DoDataExchange(&exchange);
  return exchange.m_bFailed ? FALSE : TRUE;
}

void CDialog::CenterWindow() {
  QWidget* widget = vorWidgetFromHandle(GetSafeHwnd());
  if (widget == nullptr) return;
  QRect area;
  if (QWidget* owner = vorWidgetFromHandle(m_owner)) {
    area = owner->window()->frameGeometry();
  } else if (const QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  const QSize size = widget->frameGeometry().size();
  // With the area's centre at (500, 400) and a 300 x 200 window, the top left corner goes to (350,
  // 300).
  widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

HWND CDialog::CreateControl(const ControlTemplate& control) {
  HWND created = 0;
  // Unlike in CreateFromTemplate, a failure here leaves the dialog and its other controls
  // standing.
  if (const DWORD code = vorCreateControl(GetSafeHwnd(), control, &created); code != 0) {
    vorUiLog(2, "Dialog %u: control %u cannot be created, error 0x%08X", GetTemplateId(), control.id, code);
    return 0;
  }
  return created;
}

BOOL CDialog::OnInitDialog() {
  // This first exchange also attaches the DDX_Control members, so an override that uses them calls
  // the base version first.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const BOOL focusFirst = OnInitDialog();
      return focusFirst;
    }
    case WM_COMMAND:
      // BN_CLICKED is 0, so a plain WM_COMMAND with wParam IDOK, as a hook may post, counts as a
      // click on the button.
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
        OnOK();
        return 0;
      }
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return 0;
      }
      break;
    case WM_HELP:
      return OnHelp();
    case WM_DESTROY:
      // Destroyed from outside while running: the loop ends without a result.
      if (m_loop != nullptr) m_loop->exit(-1);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void SetDialogAutomationHook(DialogAutomationHook hook) {
  // A dialog that has already copied the old hook still runs it; the new one applies from the next
  // copy on.
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}
