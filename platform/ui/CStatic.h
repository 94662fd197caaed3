// Static controls: labels, picture areas, group boxes and link labels.
//
// A link label (ControlKind::HyperLink) reports a click to its parent as WM_COMMAND with
// BN_CLICKED, as a button would.
#pragma once

#include "platform/ui/Window.h"

class CStatic : public CWnd {
public:
  CStatic() = default;
  explicit CStatic(HWND window) : CWnd(window) {}

  // Shows the icon instead of the text (0 shows the text again); returns the icon shown
  // before. The handle stays the caller's.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
};
