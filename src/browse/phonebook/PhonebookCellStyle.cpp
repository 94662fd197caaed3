/*
 * Decides the look of one cell from its row's flags and modified state. ChooseCellColors settles
 * the background first, with ShadeForOddGroup, then the text, with IsCellChanged; ShowsErrorIcon
 * answers on its own. The odd-group and continuation flags must already be set on the rows, as
 * nothing here works them out.
 */
#include "src/browse/phonebook/PhonebookCellStyle.h"

#include "platform/ui/Window.h"
#include "src/phonebook/CRawItemPart.h"
#include "src/phonebook/CRawPhonebookItem.h"

CListColors CListColors::FromSystem() {
  return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_HIGHLIGHT),
          GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_BTNFACE)};
}

COLORREF ShadeForOddGroup(COLORREF color) {
  const auto shade = [](BYTE component) -> BYTE {
    // The division rounds down: 255 becomes 242 and 129 becomes 122, while 128 stays 128.
    return component > 128 ? static_cast<BYTE>(static_cast<DWORD>(component) * 95 / 100) : component;
  };
  return RGB(shade(GetRValue(color)), shade(GetGValue(color)), shade(GetBValue(color)));
}

bool IsCellChanged(const CRawItemPart& row, int logicalColumn) {
  if (logicalColumn == PART_COLUMN_VALUE || logicalColumn == PART_COLUMN_DETAIL) {
    return row.IsModified();
  }
  const CRawPhonebookItem* item = row.GetOwner();
  return item != nullptr && item->IsModified();
}

CCellColors ChooseCellColors(const CRawItemPart& row, int logicalColumn, bool selected, bool focused,
                             const CListColors& colors) {
  CCellColors cell;
  if (selected && focused) {
    cell.background = colors.highlight;
  } else if (selected) {
    cell.background = colors.buttonFace;
  } else {
    cell.background = (row.GetFlags() & PART_FLAG_ODD_GROUP) != 0 ? ShadeForOddGroup(colors.window) : colors.window;
  }
  // The change test comes before the selection test, so a changed value stays red even on a
  // selected, focused row.
  if (IsCellChanged(row, logicalColumn)) {
    cell.text = kChangedTextColor;
  } else {
    cell.text = selected && focused ? colors.highlightText : colors.windowText;
  }
  return cell;
}

bool ShowsErrorIcon(const CRawItemPart& row) {
  if ((row.GetFlags() & PART_FLAG_CONTINUATION) != 0) {
    return false;
  }
  const CRawPhonebookItem* item = row.GetOwner();
  return item != nullptr && (item->GetFlags() & kItemTroubleFlags) != 0;
}
