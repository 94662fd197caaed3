// Report list views over a virtual model: the control holds no texts, it asks its model for
// the cells of the rows it shows. The item count is set with SetItemCount.
//
// Notifications to the parent (WM_NOTIFY, first offered to the list's own CWnd through
// OnChildNotify): LVN_ITEMCHANGED when the selection changes (iItem the row, or -1 when
// several rows changed at once), NM_CLICK and NM_DBLCLK (NMITEMACTIVATE with row and column),
// HDN_ITEMCLICKW and LVN_COLUMNCLICK when a column header is clicked (the list never sorts by
// itself), LVN_KEYDOWN for keys (the list itself does not select all on Ctrl+A), and
// LVN_ODFINDITEMW for type-ahead: the answer is the row to select, or -1.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Window.h"

class CImageList;

// What a list shows, asked for on the GUI thread while the list paints. Columns are physical
// (the list's own column indexes). Whatever the model throws is caught and shows as empty.
class IListViewModel {
public:
  virtual ~IListViewModel() = default;

  virtual std::u16string CellText(int row, int column) const = 0;
  // An icon drawn left of the text: a handle (the model keeps owning it), or an index into
  // the list's image list. 0 and -1 for none.
  virtual HICON CellIcon(int row, int column) const { return 0; }
  virtual int CellImage(int row, int column) const { return -1; }
  // 0 for the list's font.
  virtual HFONT CellFont(int row, int column) const { return 0; }
  // CLR_DEFAULT for the list's colours. A text colour also holds on selected rows.
  virtual COLORREF CellTextColor(int row, int column, bool selected) const { return CLR_DEFAULT; }
  virtual COLORREF CellBackColor(int row, int column, bool selected) const { return CLR_DEFAULT; }
  // The row's item data (GetItemData, NMLISTVIEW::lParam).
  virtual LPARAM RowData(int row) const { return 0; }
};

class CListCtrl : public CWnd {
public:
  CListCtrl() = default;
  explicit CListCtrl(HWND window) : CWnd(window) {}

  // Makes the list as a child of `parent` at `rect` (parent client coordinates), routed to
  // this object and destroyed with it. Looks at WS_VISIBLE, WS_DISABLED and LVS_SINGLESEL.
  // 0 on success.
  [[nodiscard]] DWORD Create(DWORD style, const RECT& rect, HWND parent, UINT id);

  // The model is not owned: it must outlive the list's window, or be replaced first. A list
  // class that is its own model and owns its window (Create) meets this by itself.
  void SetModel(IListViewModel* model);
  // Rows 0..count-1; clears the selection and repaints.
  BOOL SetItemCount(int count);
  int GetItemCount() const;
  // Repaints the rows (their cells are asked for again).
  BOOL RedrawItems(int first, int last);

  // Returns the new column's index or -1. width -1 fits the title.
  int InsertColumn(int index, LPCWSTR title, int format = LVCFMT_LEFT, int width = -1);
  BOOL DeleteColumn(int index);
  int GetColumnCount() const;
  // LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER fit the contents.
  BOOL SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  // An image of the list's image list in the column's header (the sort mark); -1 removes it.
  BOOL SetColumnImage(int column, int image);
  int GetColumnImage(int column) const;
  std::u16string GetColumnText(int column) const;
  // The list shares the images (see CImageList).
  void SetImageList(const CImageList* images);
  // Single or multiple selection.
  void SetSingleSelection(bool single);

  UINT GetSelectedCount() const;
  // Ascending.
  std::vector<int> GetSelectedRows() const;
  // The next row after `start` (-1: from the first) with the state LVNI_SELECTED or
  // LVNI_FOCUSED; LVNI_ALL gives the next row. -1 when there is none.
  int GetNextItem(int start, UINT flags) const;
  // LVIS_SELECTED and LVIS_FOCUSED; row -1 changes every row. In a single-selection list a
  // selected row replaces the one selected before, and selecting every row fails.
  BOOL SetItemState(int row, UINT state, UINT mask);
  UINT GetItemState(int row, UINT mask) const;
  BOOL EnsureVisible(int row, BOOL partialOk);
  LPARAM GetItemData(int row) const;
  // Width of the text in the list's font.
  int GetStringWidth(LPCWSTR text) const;
};
