/*
 * Supplies a background colour for self-painted controls, with a fixed grey off the GUI thread,
 * where the application palette must not be read.
 */
#include "suite/uibase/CColorDlgBase.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/ui/CApplicationScope.h"

COLORREF CColorDlgBase::GetCtlBkColor() {
  if (!vorIsGuiThread()) return RGB(240, 240, 240);
  const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
  return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
}
