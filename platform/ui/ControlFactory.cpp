/*
 * Builds one control from a template at run time. vorCreateControl checks the parent, has MakeImpl
 * choose the maker for the control's kind, applies rectangle and state to the new widget, and
 * registers the result last to get its handle. Once cleared, *created is set again only after
 * registration has succeeded.
 */
#include "platform/ui/ControlFactory.h"

#include <QWidget>

#include <new>

#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/win/WinError.h"

namespace {

// Related kinds share a maker, which receives the whole template and so can still read the kind. A
// value outside the enum falls through to null, which the caller turns into
// ERROR_INVALID_PARAMETER.
std::shared_ptr<CWindowImpl> MakeImpl(QWidget* parent, const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::Static:
    case ControlKind::Picture:
    case ControlKind::GroupBox:
    case ControlKind::HyperLink:
      return MakeStaticImpl(parent, control);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      return MakeButtonImpl(parent, control);
    case ControlKind::Edit:
    case ControlKind::MultiLineEdit:
      return MakeEditImpl(parent, control);
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
      return MakeComboImpl(parent, control);
    case ControlKind::ListView:
      return MakeListImpl(parent, control);
    case ControlKind::TreeView:
      return MakeTreeImpl(parent, control);
    case ControlKind::ProgressBar:
      return MakeProgressImpl(parent, control);
  }
  return nullptr;
}

}  // namespace

DWORD vorCreateControl(HWND parent, const ControlTemplate& control, HWND* created) {
  if (created == nullptr) return ERROR_INVALID_PARAMETER;
  *created = 0;
  const std::shared_ptr<CWindowImpl> parentImpl = FindWindowImpl(parent);
  if (!parentImpl) return ERROR_INVALID_WINDOW_HANDLE;
  if (!parentImpl->OnOwnerThread()) return ERROR_INVALID_FUNCTION;
  QWidget* parentWidget = parentImpl->Widget();
  // A window without a widget, such as one from CWnd::CreateMessageWindow, cannot hold a child
  // control.
  if (parentWidget == nullptr) return ERROR_INVALID_WINDOW_HANDLE;
  try {
    const std::shared_ptr<CWindowImpl> impl = MakeImpl(parentWidget, control);
    if (!impl) return ERROR_INVALID_PARAMETER;
    QWidget* widget = impl->Widget();
    widget->setGeometry(impl->FitGeometry(QRect(control.x, control.y, control.cx, control.cy)));
    if ((control.style & CTL_DISABLED) != 0) widget->setEnabled(false);
    if ((control.style & CTL_HIDDEN) != 0) widget->hide();
    // A child made after its parent was shown stays hidden until asked for otherwise.
    else if (parentWidget->isVisible()) widget->show();
    // The parent already owns the widget through Qt, so without this delete a control with no
    // handle would stay in the parent.
    if (const DWORD code = impl->Register(parent, control.id); code != 0) {
      delete widget;
      return code;
    }
    *created = impl->Hwnd();
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
