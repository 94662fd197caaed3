// The colours and marks of one cell of the phonebook list, decided apart from the painting so
// the rules can be checked without a screen:
// - background: highlight when the row is selected and the list has the focus, button face
//   when it is selected without focus, else the window colour, a shade darker on the rows of
//   odd groups;
// - text: red for a changed value (the part's modified flag in the value and detail columns,
//   the item's modified state in the position and name columns), else highlight text on a
//   selected focused row, else window text;
// - the error icon before the name of an item that was read damaged, unknown or unreadable.
#pragma once

#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"

class CRawItemPart;

// The system colours the list paints with (COLOR_WINDOW, ... as GetSysColor gives them).
struct CListColors {
  COLORREF window = 0;
  COLORREF windowText = 0;
  COLORREF highlight = 0;
  COLORREF highlightText = 0;
  COLORREF buttonFace = 0;

  [[nodiscard]] static CListColors FromSystem();
};

struct CCellColors {
  COLORREF background = 0;
  COLORREF text = 0;
};

// Windows' red (0x0000FF as a COLORREF).
inline constexpr COLORREF kChangedTextColor = 0x000000FF;
// Item status bits that put the error icon before the name.
inline constexpr DWORD kItemTroubleFlags = 0x1 | 0x2 | 0x4 | 0x8;

// Each of red, green and blue above 128 is scaled by 95/100.
[[nodiscard]] COLORREF ShadeForOddGroup(COLORREF color);
// Whether the value the cell of that logical column shows has been changed.
[[nodiscard]] bool IsCellChanged(const CRawItemPart& row, int logicalColumn);
[[nodiscard]] CCellColors ChooseCellColors(const CRawItemPart& row, int logicalColumn, bool selected, bool focused,
                                           const CListColors& colors);
// The name cell of a group's first row whose item has any trouble bit set.
[[nodiscard]] bool ShowsErrorIcon(const CRawItemPart& row);
