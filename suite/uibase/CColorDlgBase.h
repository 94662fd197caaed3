// The colours dialogs of the suite paint their own controls with.
#pragma once

#include "platform/ui/Messages.h"

class CColorDlgBase {
public:
  // The dialog's background colour (the palette's window colour on the GUI thread, the
  // classic light grey elsewhere), for controls that fill their own background.
  static COLORREF GetCtlBkColor();
};
