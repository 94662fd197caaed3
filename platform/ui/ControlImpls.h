// Makers of the windows behind each control kind (internal to platform/ui).
#pragma once

#include <memory>

#include "suite/resources/DialogTemplate.h"

class CWindowImpl;
class QWidget;

// Each makes the control's widget as a child of `parent` and its window state; the caller
// registers it. Null when out of memory.
std::shared_ptr<CWindowImpl> MakeStaticImpl(QWidget* parent, const ControlTemplate& control);
std::shared_ptr<CWindowImpl> MakeButtonImpl(QWidget* parent, const ControlTemplate& control);
std::shared_ptr<CWindowImpl> MakeEditImpl(QWidget* parent, const ControlTemplate& control);
std::shared_ptr<CWindowImpl> MakeComboImpl(QWidget* parent, const ControlTemplate& control);
std::shared_ptr<CWindowImpl> MakeProgressImpl(QWidget* parent, const ControlTemplate& control);
std::shared_ptr<CWindowImpl> MakeListImpl(QWidget* parent, const ControlTemplate& control);
std::shared_ptr<CWindowImpl> MakeTreeImpl(QWidget* parent, const ControlTemplate& control);
