/*
 * Fills, orders, groups and paints a virtual list whose rows are read from an array of part
 * pointers owned elsewhere. SetPhonebook and Refresh both lead to RefreshRows, which runs the
 * filter pass on the calling thread into a local vector and then sends a function to the window's
 * thread, where CommitRows replaces the shared array and sets the row count. Cells are asked for
 * later through CModel or PaintCell, and both find their part with GetRowPart. AttachParameters
 * belongs before SetPhonebook, since only that call rebuilds the columns.
 */
#include "src/browse/phonebook/CPhonebookList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <new>
#include <unordered_set>

#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Window.h"
#include "platform/win/WinError.h"
#include "src/browse/phonebook/CPhonebookListDelegate.h"
#include "src/browse/phonebook/PhonebookCellStyle.h"
#include "src/browse/phonebook/PhonebookRowGroups.h"
#include "src/browse/phonebook/PhonebookRowSearch.h"
#include "src/core/Log.h"
#include "src/core/ModuleResources.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CPhonebookVorData.h"
#include "src/phonebook/CResourceModuleStrings.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "suite/vormina/VorErrors.h"

namespace {

// Runs a function on the list's window thread: lParam points at a std::function<void()>.
constexpr UINT WM_PBLIST_CALL = WM_APP + 0x31;

constexpr int kSmallIconSize = 16;
// Only a starting width: RebuildColumns ends with FitColumnWidths, which replaces it.
constexpr int kColumnWidth = 100;
// The gap beside a cell's text; FitColumnWidths and PaintCell must use the same value or value
// texts would be cut.
constexpr int kTextMargin = 5;
constexpr int kWidthPadding = 15;
// The two sort images are indexes into m_images, so they hold only while the sort icons are the
// first ones added to it.
constexpr int kSortImageDown = 0;
constexpr int kSortImageUp = 1;

// A COLORREF keeps red in its lowest byte, so 0x000000FF is pure red; the channels are taken out
// one by one because QColor orders them differently.
QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

}  // namespace

// Lets the control read cells from the list. It holds only a reference, so the destructor takes it
// off the control before the members go.
class CPhonebookList::CModel final : public IListViewModel {
public:
  explicit CModel(const CPhonebookList& list) : m_list(list) {}

  std::u16string CellText(int row, int column) const override { return m_list.GetCellText(row, column); }
  // Always no image: the type icons are drawn by PaintCell, and an index here would offer the
  // control a second one.
  int CellImage(int row, int column) const override { return -1; }
  LPARAM RowData(int row) const override { return static_cast<LPARAM>(m_list.RowData(row)); }

private:
  const CPhonebookList& m_list;
};

namespace {

// Sends `function` to the list's window thread and waits for it; runs it here when the list
// has no window (or this is that thread, where SendMessageW calls straight through).
void RunOnWindowThread(HWND window, const std::function<void()>& function) {
  if (window == 0) {
    function();
    return;
  }
  // The call must be a blocking send: the message carries only the address of the caller's
  // function object, which would be gone by the time a posted message arrived.
  SendMessageW(window, WM_PBLIST_CALL, 0, reinterpret_cast<LPARAM>(&function));
}

}  // namespace

CPhonebookList::CPhonebookList() : m_model(std::make_unique<CModel>(*this)) {}

CPhonebookList::~CPhonebookList() {
  // The window outlives the members otherwise (the base destroys it): it must stop asking.
  if (m_delegate != nullptr) {
    m_delegate->Detach();
  }
  if (GetSafeHwnd() != 0) {
    SetModel(nullptr);
    DestroyWindow();
  }
}

// The display data and the selection mode are stored before the window is made. A failure of the
// image list destroys the window again, so a failed call leaves none behind.
DWORD CPhonebookList::Create(const CPhonebookVorData* displayData, DWORD style, const RECT& rect, HWND parent,
                             UINT id) {
  m_displayData = displayData;
  m_singleSelection = (style & LVS_SINGLESEL) != 0;
  if (const DWORD code = CListCtrl::Create(style | kBaseStyle, rect, parent, id); code != 0) {
    ErrorLog("CSelectionListClassic::OnCreate() failed");
    ErrorLog("Unable to create phonebook list control, error 0x%08X", code);
    return code;
  }
  if (!m_images.Create(kSmallIconSize, kSmallIconSize)) {
    ErrorLog("Unable to create image list");
    DestroyWindow();
    ErrorLog("Unable to create phonebook list control, error 0x%08X", ERROR_VOR_GENERIC);
    return ERROR_VOR_GENERIC;
  }
  SetModel(m_model.get());
  if (auto* view = qobject_cast<QAbstractItemView*>(vorWidgetFromHandle(GetSafeHwnd()))) {
    // The view is the delegate's QObject parent and deletes it; m_delegate is kept only so that
    // the destructor can detach it.
    m_delegate = new CPhonebookListDelegate(this, view);
    view->setItemDelegate(m_delegate);
  }
  // The image list was created just above and is still empty, which gives the sort icons the
  // indexes 0 and 1 that ShowSortIcon uses.
  if (m_displayData != nullptr) {
    (void)m_displayData->AddSortIcons(m_images);
  }
  return 0;
}

// GetColumns reads the parameters anew on each call, so the column mapping changes at once, while
// the control keeps its old columns until SetPhonebook rebuilds them.
DWORD CPhonebookList::AttachParameters(const CPhonebookParameters* parameters) {
  m_parameters = parameters;
  return 0;
}

DWORD CPhonebookList::SetPhonebook(const CPhonebook* phonebook, std::vector<CRawItemPart*>* rows,
                                   const std::atomic<bool>* cancel) {
  // Painting reads m_rows on the window's thread, so the pointers are switched there. Until the
  // commit the control may still count more rows than the new array has; the range check in
  // GetRowPart answers null for those.
  RunOnWindowThread(GetSafeHwnd(), [&] {
    m_phonebook = phonebook;
    m_rows = rows;
    SetImageList(&m_images);
  });
  return RefreshRows(cancel, true);
}

DWORD CPhonebookList::Refresh(const std::atomic<bool>* cancel) { return RefreshRows(cancel, false); }

// The pass fills a local vector and m_rows is touched only after it succeeded, which is why a
// cancelled or failed pass leaves the shown rows intact.
DWORD CPhonebookList::RefreshRows(const std::atomic<bool>* cancel, bool rebuildColumns) {
  if (m_phonebook == nullptr) {
    RunOnWindowThread(GetSafeHwnd(), [&] {
      Clear();
      if (rebuildColumns) {
        RebuildColumns();
      }
    });
    return 0;
  }
  std::vector<CRawItemPart*> fresh;
  // Name order, the usual one, comes from the phonebook's kept order; the other keys reorder
  // the pass's rows afterwards.
  const bool byName = m_filter.GetSortKey() == PBSORT_NAME;
  const DWORD code = byName ? m_phonebook->FilterByName(fresh, m_filter, m_filter.GetSortFlag(), cancel)
                         : m_phonebook->Filter(fresh, m_filter, cancel);
  if (code != 0) {
    // Cancelling is a normal way for a pass to end, so it is returned to the caller but not
    // logged.
    if (code != VOR_E_CANCELLED) {
      ErrorLog("Phonebook filtering failed with 0x%08X error", code);
    }
    return code;
  }
  // The rows and the columns they are shown in change in one step on the window's thread: a
  // list with rows but no columns yet cannot select them, and a click or a scripted pick
  // served in between would take nothing.
  RunOnWindowThread(GetSafeHwnd(), [&] {
    // Capturing the local vector by reference works because RunOnWindowThread returns only after
    // the function has run; CommitRows moves its content out.
    CommitRows(fresh, byName);
    if (rebuildColumns) {
      RebuildColumns();
    }
  });
  return 0;
}

void CPhonebookList::CommitRows(std::vector<CRawItemPart*>& fresh, bool ordered) {
  if (m_rows == nullptr) {
    return;
  }
  const CResourceModuleStrings strings(GetModuleResourceHandle());
  // Rows in name order arrive sorted with the direction already applied by FilterByName; sorting
  // them again would be wasted work.
  if (!ordered) {
    OrderRowsByKey(fresh, m_filter.GetSortKey(), m_filter.GetSortFlag(), strings);
  }
  *m_rows = std::move(fresh);
  // The whole masked field is compared, not a single bit, so another value within the same mask
  // does not group by label.
  const bool byLabel = m_parameters != nullptr && (m_parameters->GetFlags() & PBPARAM_SAMELABELS_MASK) == PBPARAM_GROUP_BY_LABEL;
  // Grouping comes after ordering and before the item count is set, because the control may ask
  // for cells as soon as it knows the new count.
  GroupRows(*m_rows, byLabel);
  // Clears every row's selection and repaints the whole list.
  SetItemCount(static_cast<int>(m_rows->size()));
}

void CPhonebookList::Clear() {
  if (m_rows != nullptr) {
    m_rows->clear();
  }
  SetItemCount(0);
}

LRESULT CPhonebookList::OnHeaderClick(const NMHEADERW& header) {
  // Button 0 is the left one in a header notification.
  if (header.iButton != 0 || GetSafeHwnd() == 0) {
    return 0;
  }
  const CPhonebookColumns columns = GetColumns();
  const int marked = columns.GetSortColumn(m_filter.GetSortKey());
  // The check for a marked column matters when no column is marked: a click reported with item -1
  // would otherwise equal the -1 in marked and flip the direction.
  if (header.iItem == marked && marked >= 0) {
    m_filter.SetSortFlag(!m_filter.GetSortFlag());
  } else {
    // ShowSortIcon only sets an icon and never removes one, so the old column's icon has to be
    // taken away before the key changes.
    if (marked >= 0) {
      SetColumnImage(marked, -1);
    }
    m_filter.SetSortKey(columns.GetColumnSortKey(header.iItem));
    m_filter.SetSortFlag(true);
  }

  // The selection is remembered by unique id, since the refresh clears it and moves the parts to
  // other rows. If rows 0 and 2 were selected and their parts end up in rows 5 and 1, rows 1 and 5
  // are selected afterwards.
  std::unordered_set<DWORD> selected;
  std::vector<CRawItemPart*> parts;
  GetSelectedParts(parts);
  for (const CRawItemPart* part : parts) {
    selected.insert(part->GetUniqueId());
  }
  (void)Refresh(nullptr);
  if (m_rows != nullptr && !selected.empty()) {
    for (std::size_t row = 0; row < m_rows->size(); ++row) {
      if (selected.count((*m_rows)[row]->GetUniqueId()) != 0) {
        SetItemState(static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
      }
    }
  }
  // A plain refresh leaves the columns alone, so the icon for the new key or direction is set
  // here.
  ShowSortIcon();
  return 0;
}

void CPhonebookList::RebuildColumns() {
  // Deleting from the last column down keeps the indexes of the remaining ones valid.
  for (int column = GetColumnCount() - 1; column >= 0; --column) {
    DeleteColumn(column);
  }
  const CPhonebookColumns columns = GetColumns();
  // Counts only the columns really inserted, so physical indexes have no gaps: without the
  // position column, name becomes 0 and value 1, as ToLogical expects.
  int at = 0;
  for (int logical = PART_COLUMN_INDEX; logical <= PART_COLUMN_DETAIL; ++logical) {
    if (!columns.IsShown(logical)) {
      continue;
    }
    const std::u16string title =
        m_displayData != nullptr ? m_displayData->GetTitle(static_cast<std::size_t>(logical)) : std::u16string();
    InsertColumn(at++, title.c_str(), logical == PART_COLUMN_INDEX ? LVCFMT_RIGHT : LVCFMT_LEFT, kColumnWidth);
  }
  // Both steps need the inserted columns: the icon is put on one of them, and the fitting reads
  // their titles back.
  ShowSortIcon();
  FitColumnWidths();
}

// Measures the title and the text of every row in each column, so the cost grows with rows times
// columns.
void CPhonebookList::FitColumnWidths() {
  const CPhonebookColumns columns = GetColumns();
  const int count = columns.GetPhysicalCount();
  for (int physical = 0; physical < count; ++physical) {
    const int logical = columns.ToLogical(physical);
    const std::u16string title = GetColumnText(physical);
    int widest = GetStringWidth(title.c_str());
    for (int row = 0; row < GetRowCount(); ++row) {
      const std::u16string text = GetCellText(row, physical);
      int width = GetStringWidth(text.c_str());
      if (logical == PART_COLUMN_VALUE) {
        // The value column also holds the type icon and the gap after it: a text 80 wide needs 80
        // + 16 + 5 = 101, and the final padding makes the column 116.
        width += kSmallIconSize + kTextMargin;
      }
      widest = std::max(widest, width);
    }
    SetColumnWidth(physical, widest + kWidthPadding);
  }
}

void CPhonebookList::ShowSortIcon() {
  const int column = GetColumns().GetSortColumn(m_filter.GetSortKey());
  if (column < 0) {
    return;
  }
  SetColumnImage(column, m_filter.GetSortFlag() ? kSortImageUp : kSortImageDown);
}

void CPhonebookList::GetSelectedParts(std::vector<CRawItemPart*>& parts) const {
  parts.clear();
  for (const int row : GetSelectedRows()) {
    if (CRawItemPart* part = GetRowPart(row)) {
      parts.push_back(part);
    }
  }
}

// The one place where a row number is checked against the array. Callers rely on null for a
// missing array, a negative row or a row past the end.
CRawItemPart* CPhonebookList::GetRowPart(int row) const {
  if (m_rows == nullptr || row < 0 || static_cast<std::size_t>(row) >= m_rows->size()) {
    return nullptr;
  }
  return (*m_rows)[static_cast<std::size_t>(row)];
}

// Answers 0 for a row without a part.
DWORD CPhonebookList::RowData(int row) const {
  const CRawItemPart* part = GetRowPart(row);
  return part != nullptr ? part->GetUniqueId() : 0;
}

void CPhonebookList::InvertSelection() {
  const int count = GetRowCount();
  if (count == 0) {
    return;
  }
  // Every row change is a notification to the dialog: touch as few rows one by one as the
  // inversion allows.
  const std::vector<int> selected = GetSelectedRows();
  // One call with row -1 changes all rows. With 3 of 10 selected (6 <= 10), everything is selected
  // and 3 rows are cleared, 4 calls in all; with 8 of 10, everything is cleared and 2 rows are
  // selected, 3 calls.
  if (selected.size() * 2 <= static_cast<std::size_t>(count)) {
    SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    for (const int row : selected) {
      SetItemState(row, 0, LVIS_SELECTED);
    }
    return;
  }
  // The selection is copied into flags by row, so that the loop below can test each row directly
  // after the control's own selection is cleared.
  std::vector<bool> wasSelected(static_cast<std::size_t>(count), false);
  for (const int row : selected) {
    wasSelected[static_cast<std::size_t>(row)] = true;
  }
  SetItemState(-1, 0, LVIS_SELECTED);
  for (int row = 0; row < count; ++row) {
    if (!wasSelected[static_cast<std::size_t>(row)]) {
      SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
}

void CPhonebookList::SelectAll() {
  const int count = GetRowCount();
  if (count == 0) {
    return;
  }
  // Selects everything in one call and then takes back the items' own rows, which saves a call for
  // each ordinary row.
  SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  for (int row = 0; row < count; ++row) {
    if (GetRowPart(row)->GetType() == PBN_TYPE_EMPTY) {
      SetItemState(row, 0, LVIS_SELECTED);
    }
  }
}

// A timestamp shows the icon of the number bound to it; without such a number, or for other
// formats, the part's own type is used.
WORD CPhonebookList::ImageType(const CRawItemPart& part) const {
  if (part.GetFormat() == PBN_FORMAT_DATETIME) {
    if (const auto* timestamp = dynamic_cast<const CTimestampPart*>(&part)) {
      if (const CNumberPart* number = timestamp->GetNumberPart()) {
        return number->GetType();
      }
    }
  }
  return part.GetType();
}

std::u16string CPhonebookList::GetCellText(int row, int physicalColumn) const {
  const CRawItemPart* part = GetRowPart(row);
  if (part == nullptr) {
    return {};
  }
  const int logical = GetColumns().ToLogical(physicalColumn);
  // The other columns take their text from the part itself; the position is worked out here
  // because it depends on the list's parameters.
  if (logical != PART_COLUMN_INDEX) {
    std::u16string text;
    part->GetColumnText(logical, text, CResourceModuleStrings(GetModuleResourceHandle()));
    return text;
  }
  if (m_parameters == nullptr || part->GetOwner() == nullptr) {
    return {};
  }
  // With an item base of 1, the item with stream id 4 gets position 5. The sum is unsigned and
  // printed as a signed number, so 0xFFFFFFFF reads "-1".
  const DWORD position = m_parameters->GetItemBase() + part->GetOwner()->GetStreamId();
  const std::string text = std::to_string(static_cast<int>(position));
  // Copying char by char into UTF-16 is enough, as the text holds only ASCII digits and perhaps a
  // minus sign.
  return std::u16string(text.begin(), text.end());
}

int CPhonebookList::GetCellImage(int row) const {
  const CRawItemPart* part = GetRowPart(row);
  if (part == nullptr || m_displayData == nullptr) {
    return -1;
  }
  return m_displayData->GetTypeImage(ImageType(*part));
}

// The answer -1 means no match; it is also given for other kinds of request, a null text or a list
// without rows.
int CPhonebookList::FindItem(int start, const LVFINDINFOW& request) const {
  if ((request.flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) == 0 || request.psz == nullptr || m_rows == nullptr) {
    return -1;
  }
  return FindRowByLabelPrefix(*m_rows, start, std::u16string_view(request.psz));
}

void CPhonebookList::OnKeyDown(WORD virtualKey, bool controlDown) {
  // Selecting all or the opposite of the selection means several rows, which a single pick
  // cannot hold.
  if (m_singleSelection) {
    return;
  }
  if (virtualKey == 'A' && controlDown) {
    SelectAll();
    return;
  }
  if (virtualKey == VK_MULTIPLY) {
    InvertSelection();
  }
}

// Returning true ends the handling with the answer in result; returning false lets the
// notification travel on to the parent.
bool CPhonebookList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY || lParam == 0) {
    return CSelectionListClassic::OnChildNotify(message, wParam, lParam, result);
  }
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case LVN_ODFINDITEMW: {
      const auto* find = reinterpret_cast<const NMLVFINDITEMW*>(lParam);
      *result = FindItem(find->iStart, find->lvfi);
      return true;
    }
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
      // GetKeyState sets the high bit while the key is down, which makes the value negative.
      OnKeyDown(key->wVKey, GetKeyState(VK_CONTROL) < 0);
      // The dialog may want the key too.
      return false;
    }
    default:
      return CSelectionListClassic::OnChildNotify(message, wParam, lParam, result);
  }
}

// Runs the functions sent by RunOnWindowThread. An exception must not pass through the message
// dispatch, so it is logged here and the sender gets 0 as after a normal run.
LRESULT CPhonebookList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PBLIST_CALL && lParam != 0) {
    try {
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
    } catch (const std::bad_alloc&) {
      ErrorLog("CPhonebookList ran out of memory");
    } catch (...) {
      LogInternalError(kModuleName, "CPhonebookList::WindowProc");
    }
    return 0;
  }
  return CSelectionListClassic::WindowProc(message, wParam, lParam);
}

// Paints background, icon and text in that order, with left marking where the next piece starts.
// The painter's clip, font and pen stay changed on return, so the caller must save and restore
// them.
void CPhonebookList::PaintCell(QPainter& painter, const QStyleOptionViewItem& option, int row,
                               int physicalColumn) const {
  const CRawItemPart* part = GetRowPart(row);
  if (part == nullptr) {
    return;
  }
  const int logical = GetColumns().ToLogical(physicalColumn);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool focused = option.widget != nullptr && option.widget->hasFocus();
  const CCellColors colors = ChooseCellColors(*part, logical, selected, focused, CListColors::FromSystem());

  QRect rect = option.rect;
  painter.setClipRect(rect);
  painter.fillRect(rect, ToQColor(colors.background));
  int left = rect.left();
  // Centres the icon vertically: in a row 20 high it starts (20 - 16) / 2 = 2 below the top. Its x
  // is 0 and is shifted by left when drawn.
  const QRect iconBox(0, rect.top() + (rect.height() - kSmallIconSize) / 2, kSmallIconSize, kSmallIconSize);
  QFont font = option.font;

  if (logical == PART_COLUMN_NAME && ShowsErrorIcon(*part)) {
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->standardIcon(QStyle::SP_MessageBoxCritical).paint(&painter, iconBox.translated(left, 0));
    left += kSmallIconSize;
  }
  if (logical == PART_COLUMN_VALUE) {
    if (m_displayData != nullptr) {
      const int image = m_displayData->GetTypeImage(ImageType(*part));
      const QIcon icon = vorIconFromHandle(m_displayData->GetTypeIcon(static_cast<std::size_t>(image)));
      if (!icon.isNull()) {
        icon.paint(&painter, iconBox.translated(left, 0));
      }
      // The item's default number is recognised by pointer identity; the cast to the common base
      // type makes the two pointers comparable.
      if (const CRawPhonebookItem* item = part->GetOwner();
          item != nullptr && static_cast<const CRawItemPart*>(item->GetDefaultNumber()) == part) {
        font = vorFontFromHandle(m_displayData->GetBoldFont());
      }
    }
    // The space is used up even when no icon was drawn, so the texts of the column stay aligned.
    left += kSmallIconSize;
  }

  std::u16string text;
  part->GetColumnText(logical, text, CResourceModuleStrings(GetModuleResourceHandle()));
  painter.setFont(font);
  painter.setPen(ToQColor(colors.text));
  painter.setBackgroundMode(Qt::TransparentMode);
  const QString shown = QString::fromStdU16String(text);
  if (logical == PART_COLUMN_INDEX) {
    // The right-aligned text ends before the cell's edge: for a cell from 0 to 99 the box is 99 -
    // 5 = 94 wide.
    const QRect box(left, rect.top(), rect.right() - kTextMargin - left, rect.height());
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  } else {
    // The margin moves the start and is taken off the width too: in a value cell from 0 to 99,
    // left is 16, so the box starts at 21 and is 78 wide.
    const QRect box(left + kTextMargin, rect.top(), rect.right() - left - kTextMargin, rect.height());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
}
