// Modal dialogs built from the resource module's dialog templates.
//
// DoModal makes the dialog window and its controls from the template (each control with its
// own HWND, found by id with GetDlgItem), sends WM_INITDIALOG (OnInitDialog), lets the
// automation hook act, and runs a nested event loop until EndDialog. The buttons with the ids
// IDOK and IDCANCEL go to OnOK and OnCancel; so do Enter on the default button, Escape and the
// window's close button (both through IDCANCEL). A dialog refuses to close simply by not
// calling EndDialog in OnCancel. The window is destroyed (WM_DESTROY) before DoModal returns.
//
// Re-entrancy: DoModal is usually called from inside a message handler, and handlers of the
// dialog may open further dialogs and message boxes; every posted message and timer of every
// window keeps arriving inside the loop. Calling DoModal on a dialog that is already running
// is refused (-1), and a dialog object deleted by one of its own handlers ends its loop
// without touching its freed memory.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Window.h"
#include "suite/resources/DialogTemplate.h"

class QEventLoop;
class CDialog;

// Data exchange between a dialog's controls and its members (DoDataExchange).
class CDataExchange {
public:
  CDataExchange(CDialog& dialog, bool saveAndValidate) : m_dialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CDialog& m_dialog;
  // true: controls -> members (OK); false: members -> controls (start-up).
  const bool m_bSaveAndValidate;
  // Set by an exchange that found a control missing or a value it cannot take.
  bool m_bFailed = false;
};

// Routes the control `controlId` of the dialog to `control` (once; later calls do nothing).
void DDX_Control(CDataExchange* exchange, int controlId, CWnd& control);
// The window text of the control.
void DDX_Text(CDataExchange* exchange, int controlId, std::u16string& value);
// The check state of a check box or radio button (BST_*).
void DDX_Check(CDataExchange* exchange, int controlId, int& value);

class CDialog : public CWnd {
public:
  // The template must outlive the dialog; null makes DoModal fail with -1.
  CDialog(const DialogTemplate* dialogTemplate, HWND parent);
  ~CDialog() override;

  // The code given to EndDialog; -1 when the dialog could not run (no template, no
  // QApplication on this thread, not the GUI thread, already running) or when its window was
  // destroyed without EndDialog.
  virtual INT_PTR DoModal();
  // Ends the modal loop with `result` once the current handler returns. From another thread
  // it is carried to the dialog's thread. Calling it during OnInitDialog ends the dialog
  // before it is shown.
  void EndDialog(int result);

  UINT GetTemplateId() const;
  const DialogTemplate* GetTemplate() const { return m_template; }
  HWND GetOwner() const { return m_owner; }
  HWND GetDlgItem(int controlId) const;
  // FALSE when an exchange failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Centres the window on its owner, or on the screen without one.
  // Puts the controls' Tab order back into template order (DoModal does it before showing).
  void ArrangeTabOrder();
  void CenterWindow();
  bool IsRunning() const { return m_running; }

protected:
  // TRUE lets the dialog give the focus to its first control.
  virtual BOOL OnInitDialog();
  // UpdateData(TRUE), then EndDialog(IDOK) when that succeeded.
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* exchange) {}
  // F1 (WM_HELP); TRUE when help was shown.
  virtual BOOL OnHelp() { return FALSE; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // A control made at run time in this dialog, as its template would have made it; 0 on
  // failure (see vorCreateControl).
  HWND CreateControl(const ControlTemplate& control);

private:
  [[nodiscard]] DWORD CreateFromTemplate();
  void EndOnOwnThread(int result);

  const DialogTemplate* const m_template;
  const HWND m_owner;
  bool m_running = false;
  bool m_ended = false;
  int m_result = -1;
  QEventLoop* m_loop = nullptr;
  // Cleared by the destructor so a loop that outlives this object knows it.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Called on the GUI thread after a dialog's OnInitDialog, before the dialog is shown. Tests
// and scripted hosts use it to drive dialogs (PostMessageW(dialog, WM_COMMAND, IDOK, 0)).
// An empty function removes it. Whatever the hook throws is caught and logged.
using DialogAutomationHook = std::function<void(HWND dialog, UINT templateId)>;
void SetDialogAutomationHook(DialogAutomationHook hook);
