// Fonts with 32-bit handles.
//
// An HFONT names a font description (family, size, weight, italic) in a process-wide
// registry; the QFont is made from it only when a widget or a measurement needs one, so fonts
// can be created and released on any thread and before any QApplication exists. Empty family
// and size 0 mean "as the application's font".
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

class QFont;

inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// The stock font of dialogs and controls (DEFAULT_GUI_FONT); 0 for any other index. Stock
// handles are never destroyed: DeleteObject on one succeeds and does nothing.
HFONT GetStockObject(int index);
HFONT GetDefaultGuiFont();
// A new font like `base` but bold; 0 with ERROR_INVALID_HANDLE for a bad base.
HFONT CreateBoldFont(HFONT base);
// A new font; pointSize 0 and an empty family follow the application's font.
HFONT vorCreateFont(const std::u16string& family, int pointSize, int weight, bool italic);
// Releases a font made by one of the Create functions; FALSE with ERROR_INVALID_HANDLE for a
// bad handle.
BOOL DeleteObject(HFONT font);

struct FontDescription {
  std::u16string family;
  int pointSize = 0;
  int weight = FW_NORMAL;
  bool italic = false;
};
// False for a bad handle.
bool vorDescribeFont(HFONT font, FontDescription& description);
// The QFont for a handle (the application's font for 0 or a bad handle). Needs a
// QGuiApplication.
QFont vorFontFromHandle(HFONT font);
// Width in pixels of the text drawn in that font. Needs a QGuiApplication.
int vorTextWidth(HFONT font, const std::u16string& text);
