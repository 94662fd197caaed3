// The suite's image list (16 x 16 icons for source lists and trees).
#pragma once

#include "platform/ui/CImageList.h"

class CVorImageList : public CImageList {
public:
  // Non-zero on success: an empty list of cx x cy images.
  BOOL Create(int cx, int cy) { return CImageList::Create(cx, cy); }
};
