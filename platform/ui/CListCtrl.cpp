/*
 * Runs a report list as a QTreeView over a table model that stores only a row count and the
 * columns; cell contents are fetched from an IListViewModel whenever Qt asks for them. CListCtrl
 * calls reach the CListImpl behind the window handle through CallOnWindowImpl and change the
 * model, the header or the selection there. In the other direction, Qt signals and key presses
 * look up the same CListImpl by handle and go to the parent as notifications. Source, row count
 * and columns are set independently, and cells show content only once all three are in place.
 */
#include "platform/ui/CListCtrl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <new>

#include "platform/ui/CImageList.h"
#include "platform/ui/ControlFactory.h"
#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/win/WinError.h"

namespace {

// Lies above Qt::UserRole, so it cannot collide with Qt's own roles. CListDelegate reads it,
// because Qt::ForegroundRole would colour normal text but not the text of a highlighted row.
constexpr int kTextColorRole = Qt::UserRole + 10;

QColor ToColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

struct CColumn {
  QString title;
  int format = LVCFMT_LEFT;
  int image = -1;
};

// The justification sits in the two lowest bits, so other format flags must be masked off first:
// 0x0801 gives 1 and aligns right. Left is 0, and the remaining value 3 also ends up left.
Qt::Alignment AlignmentOf(int format) {
  switch (format & 0x3) {
    case LVCFMT_RIGHT:
      return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Adapts the IListViewModel to Qt. Changes to m_count and m_columns must stay between the begin
// and end calls, which keep the view's rows, header sections and persistent indexes in step.
class CListModel final : public QAbstractTableModel {
public:
  // A valid parent is itself a row; answering 0 for it keeps the tree view flat.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (m_model == nullptr || !index.isValid() || index.row() >= m_count) return {};
    const int row = index.row();
    const int column = index.column();
    // Qt calls this while painting and does not support exceptions passing through its own code,
    // so a throwing cell is logged and left empty.
    try {
      switch (role) {
        case Qt::DisplayRole:
          return QString::fromStdU16String(m_model->CellText(row, column));
        case Qt::DecorationRole: {
          if (const HICON icon = m_model->CellIcon(row, column); icon != 0) return vorIconFromHandle(icon);
          const int image = m_model->CellImage(row, column);
          if (image >= 0 && m_images) return m_images->At(image);
          return {};
        }
        case Qt::FontRole: {
          const HFONT font = m_model->CellFont(row, column);
          return font != 0 ? QVariant(vorFontFromHandle(font)) : QVariant();
        }
        case kTextColorRole: {
          const COLORREF color = m_model->CellTextColor(row, column, IsSelected(row));
          return color != CLR_DEFAULT ? QVariant(ToColor(color)) : QVariant();
        }
        case Qt::BackgroundRole: {
          const COLORREF color = m_model->CellBackColor(row, column, IsSelected(row));
          return color != CLR_DEFAULT ? QVariant(QBrush(ToColor(color))) : QVariant();
        }
        case Qt::TextAlignmentRole:
          return static_cast<int>(AlignmentOf(column < static_cast<int>(m_columns.size()) ? m_columns[column].format : 0));
        default:
          return {};
      }
    } catch (...) {
      vorUiLogInternalError("CListCtrl", "Model");
      return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size())) return {};
    const CColumn& column = m_columns[static_cast<std::size_t>(section)];
    switch (role) {
      case Qt::DisplayRole:
        return column.title;
      case Qt::DecorationRole:
        return column.image >= 0 && m_images ? QVariant(m_images->At(column.image)) : QVariant();
      case Qt::TextAlignmentRole:
        return static_cast<int>(AlignmentOf(column.format));
      default:
        return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  // Tells the view only about rows at the end that come or go: from 10 to 12 inserts rows 10..11,
  // from 10 to 7 removes 7..9. Negative counts become 0.
  void SetCount(int count) {
    count = std::max(0, count);
    if (count > m_count) {
      beginInsertRows({}, m_count, count - 1);
      m_count = count;
      endInsertRows();
    } else if (count < m_count) {
      beginRemoveRows({}, count, m_count - 1);
      m_count = count;
      endRemoveRows();
    }
    // Rows that stay may now stand for other items, so they are repainted too, even when the count
    // is the same.
    Refresh(0, m_count - 1);
  }

  // Both ends are clamped rather than rejected: with 10 rows, 8..50 repaints 8..9 and 20..30
  // repaints just row 9. The early return is needed because an empty list would give std::clamp a
  // high bound below the low one.
  void Refresh(int first, int last) {
    if (m_count == 0 || m_columns.empty()) return;
    first = std::clamp(first, 0, m_count - 1);
    last = std::clamp(last, first, m_count - 1);
    emit dataChanged(index(first, 0), index(last, static_cast<int>(m_columns.size()) - 1));
  }

  // A position past the end appends, so 9 in a three-column list becomes 3, and the position
  // really used is returned. Columns at or after it move up by one, also in what the source is
  // asked for.
  int InsertColumn(int at, CColumn column) {
    at = std::clamp(at, 0, static_cast<int>(m_columns.size()));
    beginInsertColumns({}, at, at);
    m_columns.insert(m_columns.begin() + at, std::move(column));
    endInsertColumns();
    return at;
  }

  bool DeleteColumn(int at) {
    if (at < 0 || at >= static_cast<int>(m_columns.size())) return false;
    beginRemoveColumns({}, at, at);
    m_columns.erase(m_columns.begin() + at);
    endRemoveColumns();
    return true;
  }

  // The pointer goes into m_columns, so use it before the next insert or delete. Null for a bad
  // index, which callers use as their range check.
  CColumn* Column(int at) {
    return at >= 0 && at < static_cast<int>(m_columns.size()) ? &m_columns[static_cast<std::size_t>(at)] : nullptr;
  }

  void ColumnChanged(int at) { emit headerDataChanged(Qt::Horizontal, at, at); }

  // Without a model reset, which would also forget the column widths.
  void SetSource(IListViewModel* model) {
    m_model = model;
    Refresh(0, m_count - 1);
  }

  IListViewModel* m_model = nullptr;
  std::shared_ptr<CImageList::Data> m_images;
  const QItemSelectionModel* m_selection = nullptr;

private:
  bool IsSelected(int row) const { return m_selection != nullptr && m_selection->isRowSelected(row, {}); }

  int m_count = 0;
  std::vector<CColumn> m_columns;
};

// A text colour chosen by the model holds on selected rows too.
class CListDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  // The base class fills the option first, since it would otherwise overwrite the palette changes.
  // The colour goes into both entries because styles draw a selected row with HighlightedText and
  // the others with Text.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant color = index.data(kTextColorRole);
    if (!color.isValid()) return;
    const QColor value = color.value<QColor>();
    option->palette.setColor(QPalette::Text, value);
    option->palette.setColor(QPalette::HighlightedText, value);
  }
};

class CListImpl;

// Reports key presses to the parent before QTreeView acts on them, and lets the parent answer
// type-ahead instead of searching through the model.
class CListView final : public QTreeView {
public:
  explicit CListView(QWidget* parent) : QTreeView(parent) {}

  void keyboardSearch(const QString& search) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString m_typed;
  QElapsedTimer m_sinceTyped;
};

class CListImpl final : public CWindowImpl {
public:
  CListImpl(QWidget* parent, const ControlTemplate& control) {
    auto* view = new CListView(parent);
    m_model = new CListModel;
    m_model->setParent(view);
    view->setModel(m_model);
    view->setItemDelegate(new CListDelegate(view));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Lets the view measure one row and use that height for all, so that a long list does not
    // fetch every row's contents just to lay itself out.
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    // Must come after setSortingEnabled(false), which turns clickable sections off; without it no
    // header click would be reported.
    view->header()->setSectionsClickable(true);
    view->header()->setSectionsMovable(false);
    view->header()->setStretchLastSection(false);
    view->setIconSize(QSize(16, 16));
    m_view = view;
    // setModel created this selection model, so it can be taken only after that call. m_view has
    // to be set by now as well, because SetSingle does nothing without it.
    m_model->m_selection = view->selectionModel();
    SetSingle((control.style & CTL_MULTISELECT) == 0);

    // The slots capture only the view and find the CListImpl through its handle each time; a
    // signal that finds none is dropped. With the view as context object, the connections end when
    // it is destroyed.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [view](const QItemSelection& selected, const QItemSelection& deselected) {
                       if (const auto impl = FindWindowImplAs<CListImpl>(HandleOfWidget(view))) {
                         impl->OnSelectionChanged(selected, deselected);
                       }
                     });
    QObject::connect(view, &QAbstractItemView::clicked, view, [view](const QModelIndex& index) {
      if (const auto impl = FindWindowImplAs<CListImpl>(HandleOfWidget(view))) impl->OnActivate(NM_CLICK, index);
    });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [view](const QModelIndex& index) {
      if (const auto impl = FindWindowImplAs<CListImpl>(HandleOfWidget(view))) impl->OnActivate(NM_DBLCLK, index);
    });
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view, [view](int section) {
      if (const auto impl = FindWindowImplAs<CListImpl>(HandleOfWidget(view))) impl->OnHeaderClick(section);
    });
    SetWidget(view, true);
  }

  CListModel& Model() { return *m_model; }
  QTreeView* View() const { return m_view; }

  void SetSingle(bool single) {
    if (m_view) {
      m_view->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    }
  }

  // Reports one changed row with its old and new state, or several as one notification without a
  // row. Selecting row 4 alone gives iItem 4; moving a single selection from 4 to 6 changes two
  // rows, so the parent has to read the selection itself.
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    int changedRow = -1;
    int rows = 0;
    bool nowSelected = false;
    for (const QItemSelection* part : {&selected, &deselected}) {
      for (const QItemSelectionRange& range : *part) {
        rows += range.bottom() - range.top() + 1;
        changedRow = range.top();
        nowSelected = part == &selected;
      }
    }
    NMLISTVIEW info;
    info.hdr.code = LVN_ITEMCHANGED;
    info.uChanged = LVIF_STATE;
    if (rows == 1) {
      info.iItem = changedRow;
      info.uNewState = nowSelected ? LVIS_SELECTED : 0;
      info.uOldState = nowSelected ? 0 : LVIS_SELECTED;
      info.lParam = RowData(changedRow);
    }
    NotifyParent(info.hdr);
  }

  void OnActivate(UINT code, const QModelIndex& index) {
    NMITEMACTIVATE info;
    info.hdr.code = code;
    info.iItem = index.isValid() ? index.row() : -1;
    info.iSubItem = index.isValid() ? index.column() : 0;
    info.lParam = index.isValid() ? RowData(index.row()) : 0;
    NotifyParent(info.hdr);
  }

  // One click sends two notifications, the header's first. The column is in iItem of the first and
  // in iSubItem of the second.
  void OnHeaderClick(int section) {
    NMHEADERW header;
    header.hdr.code = HDN_ITEMCLICKW;
    header.iItem = section;
    header.iButton = 0;
    NotifyParent(header.hdr);
    NMLISTVIEW column;
    column.hdr.code = LVN_COLUMNCLICK;
    column.iSubItem = section;
    NotifyParent(column.hdr);
  }

  void OnKey(WORD virtualKey) {
    NMLVKEYDOWN info;
    info.hdr.code = LVN_KEYDOWN;
    info.wVKey = virtualKey;
    NotifyParent(info.hdr);
  }

  // The row the parent chose for the typed text, or -1.
  int Find(const QString& text, int start) {
    // Has to stay alive until NotifyParent returns, because psz points into it.
    const std::u16string typed = text.toStdU16String();
    NMLVFINDITEMW info;
    info.hdr.code = LVN_ODFINDITEMW;
    info.iStart = start;
    info.lvfi.flags = LVFI_STRING | LVFI_PARTIAL;
    info.lvfi.psz = typed.c_str();
    const LRESULT row = NotifyParent(info.hdr);
    // An answer outside the current rows counts as no match. 0 means row 0, so a parent that finds
    // nothing has to answer -1.
    return row >= 0 && row < static_cast<LRESULT>(m_model->rowCount({})) ? static_cast<int>(row) : -1;
  }

  // Checks only for a missing source and a negative row; the upper bound is left to the caller. An
  // exception is logged and gives 0, since callers include Qt slots, where it must not escape.
  LPARAM RowData(int row) const {
    if (m_model->m_model == nullptr || row < 0) return 0;
    try {
      return m_model->m_model->RowData(row);
    } catch (...) {
      vorUiLogInternalError("CListCtrl", "RowData");
      return 0;
    }
  }

  void SelectOnly(int row) {
    if (!m_view) return;
    const QModelIndex index = m_model->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
  }

private:
  // Turns null once Qt deletes the widget, so users of View() test it first.
  QPointer<CListView> m_view;
  CListModel* m_model = nullptr;  // owned by the view
};

void CListView::keyPressEvent(QKeyEvent* event) {
  const auto impl = FindWindowImplAs<CListImpl>(HandleOfWidget(this));
  if (impl) {
    // Sent before the view acts on the key, so the parent still sees the old current row. A key
    // that maps to 0 is not reported.
    if (const WORD virtualKey = VirtualKeyFromQt(event->key(), event->modifiers())) impl->OnKey(virtualKey);
  }
  // A Windows list leaves these to its owner: select-all and the keypad's expand-all.
  if (event->matches(QKeySequence::SelectAll) || event->key() == Qt::Key_Asterisk) {
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

// Typing "a" with row 4 current searches from row 5; if that selects row 7, a quick "b" searches
// for "ab" from row 7. With no current row the search starts at 0. With the last row current the
// start is one past the end, which the parent has to expect.
void CListView::keyboardSearch(const QString& search) {
  const auto impl = FindWindowImplAs<CListImpl>(HandleOfWidget(this));
  if (!impl || search.isEmpty()) return;
  const bool continuing = m_sinceTyped.isValid() && m_sinceTyped.elapsed() < QApplication::keyboardInputInterval();
  m_typed = continuing ? m_typed + search : search;
  m_sinceTyped.start();
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  // A longer text may still match the current row; a new one starts below it.
  const int start = continuing ? std::max(current, 0) : current + 1;
  const int row = impl->Find(m_typed, start);
  if (row >= 0) impl->SelectOnly(row);
}

}  // namespace

std::shared_ptr<CWindowImpl> MakeListImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CListImpl>(parent, control);
}

// ---- CListCtrl -----------------------------------------------------------------------------

DWORD CListCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  if (GetSafeHwnd() != 0) return ERROR_ALREADY_EXISTS;
  ControlTemplate control{id, ControlKind::ListView, nullptr, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, 0};
  // The Windows flags and the template's have opposite senses for selection and visibility: a
  // style of 0 gives a hidden multiple-selection list that is enabled.
  if ((style & LVS_SINGLESEL) == 0) control.style |= CTL_MULTISELECT;
  if ((style & WS_VISIBLE) == 0) control.style |= CTL_HIDDEN;
  if ((style & WS_DISABLED) != 0) control.style |= CTL_DISABLED;
  HWND created = 0;
  if (const DWORD code = vorCreateControl(parent, control, &created); code != 0) return code;
  TakeWindow(FindWindowImpl(created), true);
  return 0;
}

// Keeps the row count, so a source with a different number of rows needs SetItemCount as well.
// Null leaves the rows in place but empty.
void CListCtrl::SetModel(IListViewModel* model) {
  CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    impl.Model().SetSource(model);
    return 0;
  });
}

BOOL CListCtrl::SetItemCount(int count) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        // Comes before the count changes, so the parent's LVN_ITEMCHANGED arrives while the list
        // still has its old row count. clear() also drops the current row, which makes the next
        // type-ahead start from the top.
        if (QTreeView* view = impl.View()) view->selectionModel()->clear();
        impl.Model().SetCount(count);
        return TRUE;
      },
      FALSE));
}

int CListCtrl::GetItemCount() const {
  return static_cast<int>(CallOnWindowImpl<CListImpl>(GetSafeHwnd(),
                                                      [](CListImpl& impl) -> LRESULT { return impl.Model().rowCount({}); }));
}

BOOL CListCtrl::RedrawItems(int first, int last) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        impl.Model().Refresh(first, last);
        return TRUE;
      },
      FALSE));
}

int CListCtrl::InsertColumn(int index, LPCWSTR title, int format, int width) {
  const QString text = title != nullptr ? QString::fromUtf16(title) : QString();
  return static_cast<int>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        if (index < 0) return -1;
        const int at = impl.Model().InsertColumn(index, CColumn{text, format, -1});
        QTreeView* view = impl.View();
        if (view == nullptr) return at;
        // Sixteen pixels are added to the measured title, so one of 40 pixels gives 56. Any
        // negative width asks for this, not only -1. The section can be sized only now that the
        // column exists.
        const int fitted = view->header()->fontMetrics().horizontalAdvance(text) + 16;
        view->header()->resizeSection(at, width >= 0 ? width : fitted);
        return at;
      },
      -1));
}

BOOL CListCtrl::DeleteColumn(int index) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT { return impl.Model().DeleteColumn(index) ? TRUE : FALSE; }, FALSE));
}

int CListCtrl::GetColumnCount() const {
  return static_cast<int>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(), [](CListImpl& impl) -> LRESULT { return impl.Model().columnCount({}); }));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        QTreeView* view = impl.View();
        if (view == nullptr || impl.Model().Column(column) == nullptr) return FALSE;
        // Tested before the check for negative widths, since both constants are negative
        // themselves. Qt's fit takes the wider of header and cells, so the two give the same
        // result, and it asks the source for cell contents.
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
          view->resizeColumnToContents(column);
          return TRUE;
        }
        if (width < 0) return FALSE;
        view->header()->resizeSection(column, width);
        return TRUE;
      },
      FALSE));
}

int CListCtrl::GetColumnWidth(int column) const {
  return static_cast<int>(CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    QTreeView* view = impl.View();
    if (view == nullptr || impl.Model().Column(column) == nullptr) return 0;
    return view->header()->sectionSize(column);
  }));
}

BOOL CListCtrl::SetColumnImage(int column, int image) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        CColumn* entry = impl.Model().Column(column);
        if (entry == nullptr) return FALSE;
        entry->image = image < 0 ? -1 : image;
        impl.Model().ColumnChanged(column);
        return TRUE;
      },
      FALSE));
}

int CListCtrl::GetColumnImage(int column) const {
  return static_cast<int>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        const CColumn* entry = impl.Model().Column(column);
        return entry != nullptr ? entry->image : -1;
      },
      -1));
}

std::u16string CListCtrl::GetColumnText(int column) const {
  std::u16string text;
  CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    if (const CColumn* entry = impl.Model().Column(column)) text = entry->title.toStdU16String();
    return 0;
  });
  return text;
}

void CListCtrl::SetImageList(const CImageList* images) {
  // Null and an image list not yet created end the same way: no images, and the icon size stays as
  // it was.
  std::shared_ptr<CImageList::Data> data = images != nullptr ? images->Share() : nullptr;
  CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    impl.Model().m_images = data;
    if (QTreeView* view = impl.View(); view != nullptr && data) view->setIconSize(data->m_size);
    impl.Model().Refresh(0, impl.Model().rowCount({}) - 1);
    return 0;
  });
}

void CListCtrl::SetSingleSelection(bool single) {
  CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    impl.SetSingle(single);
    return 0;
  });
}

std::vector<int> CListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    QTreeView* view = impl.View();
    if (view == nullptr) return 0;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.push_back(index.row());
    return 0;
  });
  // Qt returns rows in the order of its selection ranges, which need not be ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(GetSelectedRows().size()); }

// Feeding each result back as start walks through all matches: with rows 2 and 5 selected, -1
// gives 2, 2 gives 5 and 5 gives -1. If both flags are given, the same row must meet both.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  return static_cast<int>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        QTreeView* view = impl.View();
        const int count = impl.Model().rowCount({});
        if (view == nullptr) return -1;
        for (int row = std::max(start + 1, 0); row < count; ++row) {
          if ((flags & LVNI_SELECTED) != 0 && !view->selectionModel()->isRowSelected(row, {})) continue;
          if ((flags & LVNI_FOCUSED) != 0 && view->currentIndex().row() != row) continue;
          return row;
        }
        return -1;
      },
      -1));
}

BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        QTreeView* view = impl.View();
        const int count = impl.Model().rowCount({});
        // Without columns there is no valid index to select, even when the count is positive.
        if (view == nullptr || row < -1 || row >= count || count == 0 || impl.Model().columnCount({}) == 0) return FALSE;
        QItemSelectionModel* selection = view->selectionModel();
        if ((mask & LVIS_SELECTED) != 0) {
          const bool select = (state & LVIS_SELECTED) != 0;
          // A single-selection list holds one selected row at most, whoever selects: every row
          // at once cannot be selected, and a row selected from code replaces the old one.
          const bool single = view->selectionMode() == QAbstractItemView::SingleSelection;
          if (single && select && row < 0) return FALSE;
          const int first = row < 0 ? 0 : row;
          const int last = row < 0 ? count - 1 : row;
          // Column 0 is enough, as the Rows flag below widens the range to whole rows.
          const QItemSelection range(impl.Model().index(first, 0), impl.Model().index(last, 0));
          QItemSelectionModel::SelectionFlags how = select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
          if (single && select) how = QItemSelectionModel::ClearAndSelect;
          selection->select(range, how | QItemSelectionModel::Rows);
        }
        if ((mask & LVIS_FOCUSED) != 0 && row >= 0 && (state & LVIS_FOCUSED) != 0) {
          // NoUpdate moves the focus alone, so the selection made above stays as it is.
          selection->setCurrentIndex(impl.Model().index(row, 0), QItemSelectionModel::NoUpdate);
        }
        return TRUE;
      },
      FALSE));
}

UINT CListCtrl::GetItemState(int row, UINT mask) const {
  return static_cast<UINT>(CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    QTreeView* view = impl.View();
    if (view == nullptr || row < 0 || row >= impl.Model().rowCount({})) return 0;
    UINT state = 0;
    if (view->selectionModel()->isRowSelected(row, {})) state |= LVIS_SELECTED;
    if (view->currentIndex().isValid() && view->currentIndex().row() == row) state |= LVIS_FOCUSED;
    return state & mask;
  }));
}

BOOL CListCtrl::EnsureVisible(int row, BOOL partialOk) {
  return static_cast<BOOL>(CallOnWindowImpl<CListImpl>(
      GetSafeHwnd(),
      [&](CListImpl& impl) -> LRESULT {
        QTreeView* view = impl.View();
        if (view == nullptr || row < 0 || row >= impl.Model().rowCount({})) return FALSE;
        view->scrollTo(impl.Model().index(row, 0));
        return TRUE;
      },
      FALSE));
}

LPARAM CListCtrl::GetItemData(int row) const {
  return CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    // The upper bound is checked here because RowData leaves it to its callers.
    return row >= 0 && row < impl.Model().rowCount({}) ? impl.RowData(row) : 0;
  });
}

int CListCtrl::GetStringWidth(LPCWSTR text) const {
  const QString value = text != nullptr ? QString::fromUtf16(text) : QString();
  return static_cast<int>(CallOnWindowImpl<CListImpl>(GetSafeHwnd(), [&](CListImpl& impl) -> LRESULT {
    QTreeView* view = impl.View();
    return view != nullptr ? view->fontMetrics().horizontalAdvance(value) : 0;
  }));
}
