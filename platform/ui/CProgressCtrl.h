// Progress bars. The range defaults to 0..100 and the step to 10; positions outside the range
// are pulled into it. PBM_SETRANGE carries each bound in 16 bits (0..65535); PBM_SETRANGE32
// takes full integers. A range of one value shows an empty bar.
#pragma once

#include "platform/ui/Window.h"

class CProgressCtrl : public CWnd {
public:
  CProgressCtrl() = default;
  explicit CProgressCtrl(HWND window) : CWnd(window) {}

  void SetRange(WORD lower, WORD upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Each returns the position before.
  int SetPos(int position);
  int OffsetPos(int delta);
  int SetStep(int step);
  // Past the upper end the bar starts over from the lower end.
  int StepIt();
  int GetPos() const;
};
