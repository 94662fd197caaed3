// Where the Tab key takes the focus in a shown dialog: the control ids in the order Tab visits
// them, starting from the given control, once round.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

#include "platform/ui/CWindowImpl.h"
#include "platform/ui/Window.h"

// The control id of the window that holds the widget (a control may be made of several
// widgets); -1 for a widget outside every control.
inline int ControlIdOfFocus(QWidget* dialog, QWidget* focus) {
  for (QWidget* widget = focus; widget != nullptr && widget != dialog; widget = widget->parentWidget()) {
    const HWND window = HandleOfWidget(widget);
    if (window != 0 && GetParent(window) != 0) {
      return GetDlgCtrlID(window);
    }
  }
  return -1;
}

inline std::vector<int> TabChain(HWND dialogWindow, int firstControlId) {
  std::vector<int> chain;
  QWidget* dialog = vorWidgetFromHandle(dialogWindow);
  QWidget* first = vorWidgetFromHandle(GetDlgItem(dialogWindow, firstControlId));
  if (dialog == nullptr || first == nullptr) return chain;
  dialog->activateWindow();
  QApplication::setActiveWindow(dialog);
  first->setFocus(Qt::TabFocusReason);
  QWidget* start = QApplication::focusWidget();
  for (int step = 0; step < 64 && start != nullptr; ++step) {
    QWidget* focus = QApplication::focusWidget();
    chain.push_back(ControlIdOfFocus(dialog, focus));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    if (QApplication::focusWidget() == start) break;
  }
  return chain;
}
