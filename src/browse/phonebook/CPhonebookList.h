// The list of the phonebook browse dialog: one row per part of the items of a classic
// phonebook that pass the list's filter, grouped by item (the first row of a group shows the
// name), with position numbers, type icons, the default number in bold and changed values in
// red. It is virtual: the rows array (the dialog's) holds the parts, and the cells are asked
// for and painted by this class.
//
// Threads. The window lives on the GUI thread. Refresh and SetPhonebook may also be called
// from the dialog's refresh task: the filter pass then runs on the task's thread, and the new
// rows are handed to the GUI thread (a sent message), which alone writes the rows array, the
// part flags of the grouping and the control. The filter is read by the pass: change it only
// while no refresh runs.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CImageList.h"
#include "src/browse/phonebook/CPhonebookColumns.h"
#include "src/browse/phonebook/CPhonebookFilter.h"
#include "src/browse/phonebook/CSelectionListClassic.h"

class CPhonebook;
class CPhonebookParameters;
class CPhonebookVorData;
class CRawItemPart;
class QPainter;
class QStyleOptionViewItem;
class CPhonebookListDelegate;

class CPhonebookList : public CSelectionListClassic {
public:
  // The style Create always adds: child, visible, tab stop, report view with the selection
  // always shown, shared image lists, label editing and owner data.
  static constexpr DWORD kBaseStyle = 0x50010000 | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                                      LVS_EDITLABELS | LVS_OWNERDATA;

  CPhonebookList();
  ~CPhonebookList() override;

  // Makes the window; keeps the display data (which must outlive the list) and puts its sort
  // icons into the list's image list (down icon 0, up icon 1). On failure logs "Unable to
  // create phonebook list control, error 0x%08X" and returns the code.
  [[nodiscard]] DWORD Create(const CPhonebookVorData* displayData, DWORD style, const RECT& rect, HWND parent,
                             UINT id);
  // The parameters decide the columns, the grouping and the position numbers; kept, not owned.
  DWORD AttachParameters(const CPhonebookParameters* parameters);
  // Keeps the phonebook and the rows array (neither owned), refreshes, and rebuilds the
  // columns when the refresh succeeded. The refresh's code.
  [[nodiscard]] DWORD SetPhonebook(const CPhonebook* phonebook, std::vector<CRawItemPart*>* rows,
                                   const std::atomic<bool>* cancel);
  // Runs the filter pass into fresh rows; on success they replace the rows, are ordered by the
  // sort key, grouped, and shown with nothing selected. 11006 (cancelled) and failures leave
  // the rows and the control as they were; failures are logged "Phonebook filtering failed
  // with 0x%08X error". Without a phonebook the list is cleared and 0 returned.
  [[nodiscard]] DWORD Refresh(const std::atomic<bool>* cancel = nullptr);
  void Clear();

  // The dialog passes the header's click notification. Only the left button sorts: the same
  // column again flips the direction, another column sorts by its key ascending. The
  // selection is kept by part. Answers 0.
  LRESULT OnHeaderClick(const NMHEADERW& header);

  // The parts of the selected rows, in row order.
  void GetSelectedParts(std::vector<CRawItemPart*>& parts) const;
  [[nodiscard]] DWORD RowData(int row) const override;
  // Every row's selection flips.
  virtual void InvertSelection();
  // Selects every row but the items' own rows (PBN_TYPE_EMPTY).
  virtual void SelectAll();

  CPhonebookFilter& GetFilter() { return m_filter; }
  const CPhonebookFilter& GetFilter() const { return m_filter; }
  [[nodiscard]] CPhonebookColumns GetColumns() const { return CPhonebookColumns::FromParameters(m_parameters); }
  [[nodiscard]] const CPhonebook* GetPhonebook() const { return m_phonebook; }
  [[nodiscard]] const std::vector<CRawItemPart*>* GetRows() const { return m_rows; }
  [[nodiscard]] int GetRowCount() const { return m_rows != nullptr ? static_cast<int>(m_rows->size()) : 0; }
  [[nodiscard]] CRawItemPart* GetRowPart(int row) const;

  // The display information of a cell, by physical column: its text (position "%d" of item
  // base + stream number; empty without parameters) and the type image of its part (for a
  // timestamp, its bound number's).
  [[nodiscard]] std::u16string GetCellText(int row, int physicalColumn) const;
  [[nodiscard]] int GetCellImage(int row) const;
  // The type-ahead answer (LVN_ODFINDITEMW): only partial or substring requests are answered.
  [[nodiscard]] int FindItem(int start, const LVFINDINFOW& request) const;
  // The key-down handling: Ctrl+A selects all, the keypad's multiply inverts.
  void OnKeyDown(WORD virtualKey, bool controlDown);

  // Paints one cell (the list's custom draw); the drawing delegate calls it.
  void PaintCell(QPainter& painter, const QStyleOptionViewItem& option, int row, int physicalColumn) const;

  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  class CModel;
  struct CCommit;

  // Refresh, and with rebuildColumns the columns are rebuilt together with the new rows.
  [[nodiscard]] DWORD RefreshRows(const std::atomic<bool>* cancel, bool rebuildColumns);
  // On the GUI thread: takes the fresh rows (CCommit), orders them by the sort key unless
  // they come `ordered` already, groups and shows them.
  void CommitRows(std::vector<CRawItemPart*>& fresh, bool ordered);
  void RebuildColumns();
  void FitColumnWidths();
  void ShowSortIcon();
  [[nodiscard]] WORD ImageType(const CRawItemPart& part) const;

  const CPhonebook* m_phonebook = nullptr;
  const CPhonebookParameters* m_parameters = nullptr;
  std::vector<CRawItemPart*>* m_rows = nullptr;
  CPhonebookFilter m_filter;
  const CPhonebookVorData* m_displayData = nullptr;
  // Created for a single pick (LVS_SINGLESEL): the keys that select several rows do nothing.
  bool m_singleSelection = false;
  CImageList m_images;
  std::unique_ptr<CModel> m_model;
  CPhonebookListDelegate* m_delegate = nullptr;  // owned by the view; cleared when the list goes
};
