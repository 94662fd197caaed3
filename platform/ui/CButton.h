// Push buttons, check boxes and radio buttons. A click by the user (or BM_CLICK) reaches the
// parent as WM_COMMAND with BN_CLICKED; setting the check state does not notify.
#pragma once

#include "platform/ui/Window.h"

class CButton : public CWnd {
public:
  CButton() = default;
  explicit CButton(HWND window) : CWnd(window) {}

  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
  int GetCheck() const;
  void SetCheck(int check);
  void Click();
};
