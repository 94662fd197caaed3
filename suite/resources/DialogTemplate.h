// Dialog templates of the host's resource module: what a dialog window is made of before its
// code runs. platform/ui builds the window and its controls from a template; the dialog's code
// then finds each control by its numeric id.
#pragma once

#include <span>

#include "platform/win/WinTypes.h"

enum class ControlKind {
  Static,         // a label
  Picture,        // an image or animation area (CPictureEx draws into it)
  GroupBox,
  PushButton,
  DefPushButton,  // the default button (Enter)
  CheckBox,
  RadioButton,
  Edit,           // single line
  MultiLineEdit,
  ComboBox,       // editable drop-down with a list of texts
  DropDownList,   // drop-down list without editing
  ListView,       // report list view (virtual, model/view)
  TreeView,       // lazy tree view
  ProgressBar,
  HyperLink,
};

// Style bits of a control (beyond its kind).
inline constexpr DWORD CTL_DISABLED = 0x1;
inline constexpr DWORD CTL_HIDDEN = 0x2;
inline constexpr DWORD CTL_READONLY = 0x4;
inline constexpr DWORD CTL_PASSWORD = 0x8;
inline constexpr DWORD CTL_NUMBER = 0x10;       // an edit that accepts digits only
inline constexpr DWORD CTL_MULTISELECT = 0x20;  // a list view that allows several selected rows
inline constexpr DWORD CTL_NOSORT = 0x40;

struct ControlTemplate {
  UINT id;            // 0xFFFF for static labels nobody looks up
  ControlKind kind;
  const char16_t* text;
  // Position and size in pixels of the dialog's client area.
  int x, y, cx, cy;
  DWORD style = 0;
};

struct DialogTemplate {
  UINT id;
  const char16_t* caption;
  int cx, cy;          // client size in pixels
  bool resizable;      // SizeChanged is called when the user resizes it
  std::span<const ControlTemplate> controls;
};

// Null when the module holds no template of that id.
const DialogTemplate* vorFindDialogTemplate(HINSTANCE module, UINT templateId);
// Every template of the resource module (for tools and tests).
std::span<const DialogTemplate> vorAllDialogTemplates();
