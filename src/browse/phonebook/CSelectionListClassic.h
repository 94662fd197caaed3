// A report list whose rows stand for objects of the model, each known by a 32-bit value.
#pragma once

#include "platform/ui/CListCtrl.h"

class CSelectionListClassic : public CListCtrl {
public:
  // The value that identifies the object shown in the row.
  [[nodiscard]] virtual DWORD RowData(int row) const = 0;
};
