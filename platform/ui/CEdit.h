// Single- and multi-line edits. Every change of the text, typed or set, reaches the parent as
// WM_COMMAND with EN_CHANGE. Multi-line texts use "\r\n" between lines, as on Windows.
#pragma once

#include "platform/ui/Window.h"

class CEdit : public CWnd {
public:
  CEdit() = default;
  explicit CEdit(HWND window) : CWnd(window) {}

  // At most `maxChars` characters (0: no limit of its own); longer texts are cut.
  void SetLimitText(UINT maxChars);
  UINT GetLimitText() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  // Selects [start, end); end -1 selects to the end, start -1 removes the selection.
  void SetSel(int start, int end);
  void GetSel(int& start, int& end) const;
};
