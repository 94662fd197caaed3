/*
 * Implements the tree control on QTreeWidget with Win32 handles and TVN_ notifications. CTreeCtrl
 * forwards its calls to CTreeImpl, which maps handles to items; CTreeWidget and CTreeDelegate pass
 * Qt's edit, drag and key events to the same object. Changes are reported to the parent window,
 * whose handlers may delete items while a method is still running, so code here looks a handle up
 * again after notifying. The m_quiet counter mutes Qt's expand and selection signals while code
 * makes a change that it reports itself or not at all.
 */
#include "platform/ui/CTreeCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <map>
#include <new>

#include "platform/ui/CImageList.h"
#include "platform/ui/ControlFactory.h"
#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/win/WinError.h"

namespace {

// Item handles stay below this value, so none can be taken for TVI_ROOT or a special value above
// it.
constexpr HTREEITEM kFirstReserved = TVI_ROOT;

// The order SortChildrenCB asks for, while one sort runs on this thread.
struct CSortOrder {
  CTreeCtrl::CompareFunction compare = nullptr;
  LPARAM sortParam = 0;
};
// Qt's sort calls operator< with no context argument, so the callback travels here. Being per
// thread, it lets trees on different threads sort at the same time.
thread_local CSortOrder t_sortOrder;

// A tree row with the Win32 fields that Qt has no place for. Insert creates the rows, which is
// what makes the static casts from QTreeWidgetItem valid.
class CTreeItem final : public QTreeWidgetItem {
public:
  explicit CTreeItem(HTREEITEM handle) : m_handle(handle) {}

  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& item = static_cast<const CTreeItem&>(other);
    // A negative callback result means this item goes first: -1 gives true, 0 and 1 give false.
    // Without a callback the texts are compared, ignoring case.
    if (t_sortOrder.compare != nullptr) return t_sortOrder.compare(m_data, item.m_data, t_sortOrder.sortParam) < 0;
    return text(0).compare(item.text(0), Qt::CaseInsensitive) < 0;
  }

  const HTREEITEM m_handle;
  LPARAM m_data = 0;
  int m_image = -1;
  int m_selectedImage = -1;
  // What the caller declared about children, possibly I_CHILDRENCALLBACK; it is not the number of
  // child rows.
  int m_children = 0;
};

class CTreeImpl;

class CTreeWidget final : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;

protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Hands an edited label to the parent instead of storing it.
class CTreeDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Keeps the handle map and translates between Qt items and TVITEMW. Where a method goes on after
// calling a handler that could destroy the control, it holds shared_from_this() to stay alive.
class CTreeImpl final : public CWindowImpl {
public:
  CTreeImpl(QWidget* parent, const ControlTemplate& control) {
    auto* tree = new CTreeWidget(parent);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks and keys open no editor until SetEditLabels allows it; StartEdit works regardless,
    // because editItem does not depend on these triggers.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setItemDelegate(new CTreeDelegate(tree));
    // Needed for Qt to call startDrag, which CTreeWidget turns into a notification.
    tree->setDragEnabled(true);
    tree->setExpandsOnDoubleClick(true);
    tree->setIconSize(QSize(16, 16));
    m_tree = tree;
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [tree](QTreeWidgetItem* item) {
      if (const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(tree))) impl->OnUserToggled(item, true);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [tree](QTreeWidgetItem* item) {
      if (const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(tree))) impl->OnUserToggled(item, false);
    });
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [tree] {
      if (const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(tree))) impl->OnSelectionChanged();
    });
    SetWidget(tree, true);
  }

  QTreeWidget* Tree() const { return m_tree; }

  CTreeItem* Find(HTREEITEM handle) const {
    const auto found = m_items.find(handle);
    return found != m_items.end() ? found->second : nullptr;
  }

  // Must not be given the invisible root, which is a plain QTreeWidgetItem; callers compare
  // against it first or use parent(), which is null for top-level rows.
  static CTreeItem* AsItem(QTreeWidgetItem* item) { return static_cast<CTreeItem*>(item); }
  static HTREEITEM HandleOf(const QTreeWidgetItem* item) {
    return item != nullptr ? static_cast<const CTreeItem*>(item)->m_handle : 0;
  }

  // A null list takes the icons off the rows and leaves the icon size as it was.
  void SetImages(std::shared_ptr<CImageList::Data> images) {
    m_images = std::move(images);
    if (m_tree && m_images) m_tree->setIconSize(m_images->m_size);
    for (const auto& [handle, item] : m_items) ShowImage(item);
  }

  // Returns the new handle, or 0 when the tree is gone, the parent is unknown, the item to insert
  // after is not a child of that parent, or no handle is free. These checks come before the item
  // is created, so a failure leaves nothing behind.
  HTREEITEM Insert(const TVINSERTSTRUCTW& insert) {
    if (!m_tree) return 0;
    QTreeWidgetItem* parent = nullptr;
    if (insert.hParent == TVI_ROOT || insert.hParent == 0) {
      parent = m_tree->invisibleRootItem();
    } else {
      parent = Find(insert.hParent);
      if (parent == nullptr) return 0;
    }
    const TVITEMW& fields = insert.item;
    const QString text = (fields.mask & TVIF_TEXT) != 0 && fields.pszText != nullptr ? QString::fromUtf16(fields.pszText) : QString();
    int position = parent->childCount();
    switch (insert.hInsertAfter) {
      case TVI_FIRST:
        position = 0;
        break;
      case TVI_LAST:
        break;
      case TVI_SORT:
        // Expects siblings already in text order. The <= puts a new item behind its equals: "beta"
        // among "alpha", "Beta", "gamma" passes the first two and lands at position 2.
        position = 0;
        while (position < parent->childCount() &&
               parent->child(position)->text(0).compare(text, Qt::CaseInsensitive) <= 0) {
          ++position;
        }
        break;
      default: {
        CTreeItem* after = Find(insert.hInsertAfter);
        // A top-level item reports a null parent, not the invisible root, so the root is mapped to
        // null before the comparison.
        if (after == nullptr || after->parent() != (parent == m_tree->invisibleRootItem() ? nullptr : parent)) return 0;
        position = parent->indexOfChild(after) + 1;
        break;
      }
    }
    const HTREEITEM handle = NextHandle();
    if (handle == 0) return 0;
    auto* item = new CTreeItem(handle);
    item->setText(0, text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEditable);
    if ((fields.mask & TVIF_IMAGE) != 0) item->m_image = fields.iImage;
    // Falls back to the normal image, so m_image has to be set first.
    item->m_selectedImage = (fields.mask & TVIF_SELECTEDIMAGE) != 0 ? fields.iSelectedImage : item->m_image;
    if ((fields.mask & TVIF_PARAM) != 0) item->m_data = fields.lParam;
    if ((fields.mask & TVIF_CHILDREN) != 0) item->m_children = fields.cChildren;
    if ((fields.mask & TVIF_STATE) != 0 && (fields.stateMask & TVIS_BOLD) != 0) SetBold(item, (fields.state & TVIS_BOLD) != 0);
    ShowImage(item);
    // Registered before RefreshIndicator, which may call the parent window; a handler there can
    // already use the new handle.
    m_items.emplace(handle, item);
    {
      Quiet quiet(*this);
      parent->insertChild(position, item);
    }
    RefreshIndicator(item);
    if (parent != m_tree->invisibleRootItem()) RefreshIndicator(AsItem(parent));
    return handle;
  }

  // Notifies for the whole subtree, drops its handles, deletes it, and then reports a selection
  // that changed as a result. Returns true as well when a handler removed the item during the
  // notification, since the item is gone either way.
  bool Delete(HTREEITEM handle) {
    CTreeItem* item = Find(handle);
    if (item == nullptr) return false;
    const std::shared_ptr<CWindowImpl> self = shared_from_this();
    const HTREEITEM selectedBefore = SelectedHandle();
    // Read now, because the selected item may be inside the subtree and no longer exist when the
    // change is reported.
    const LPARAM selectedData = selectedBefore != 0 ? Find(selectedBefore)->m_data : 0;
    NotifyDeleted(item);
    item = Find(handle);  // a handler may have deleted it already
    if (item == nullptr) return true;
    QTreeWidgetItem* parent = item->parent();
    // Has to run before the delete: it walks the children, which Qt destroys together with the
    // item.
    Forget(item);
    {
      Quiet quiet(*this);
      delete item;
    }
    if (parent != nullptr) RefreshIndicator(AsItem(parent));
    // Quiet kept Qt's own signal from being reported, so the change is found by comparing handles
    // and is announced once, after the deletion is complete.
    if (SelectedHandle() != selectedBefore) NotifySelection(selectedBefore, selectedData);
    return true;
  }

  bool DeleteAll() {
    if (!m_tree) return false;
    // Starts from the first row again each time, because handlers may remove other rows while one
    // is being deleted.
    while (m_tree->topLevelItemCount() > 0) {
      if (!Delete(HandleOf(m_tree->topLevelItem(0)))) break;
    }
    return true;
  }

  std::size_t Count() const { return m_items.size(); }

  HTREEITEM SelectedHandle() const {
    if (!m_tree) return 0;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? 0 : HandleOf(selected.front());
  }

  // Handle 0 clears the selection. No Quiet is used, so a change reaches the parent as
  // TVN_SELCHANGEDW through OnSelectionChanged, just as after a click.
  bool Select(HTREEITEM handle) {
    if (!m_tree) return false;
    if (handle == 0) {
      m_tree->clearSelection();
      m_tree->setCurrentItem(nullptr);
      return true;
    }
    CTreeItem* item = Find(handle);
    if (item == nullptr) return false;
    m_tree->setCurrentItem(item);
    item->setSelected(true);
    return true;
  }

  // Opens or closes by code, with the notifications the user's click would give.
  bool Toggle(HTREEITEM handle, UINT code) {
    CTreeItem* item = Find(handle);
    if (item == nullptr) return false;
    bool open = false;
    // The action sits in the low two bits; flags above them are ignored, and an action of 0 is
    // refused.
    switch (code & 0x3) {
      case TVE_EXPAND:
        open = true;
        break;
      case TVE_COLLAPSE:
        open = false;
        break;
      case TVE_TOGGLE:
        open = !item->isExpanded();
        break;
      default:
        return false;
    }
    // Already in the wanted state: success, with no notification.
    if (item->isExpanded() == open) return true;
    const std::shared_ptr<CWindowImpl> self = shared_from_this();
    // A nonzero answer from the parent forbids the change, and nothing has been altered yet.
    if (NotifyExpand(TVN_ITEMEXPANDINGW, item, open) != 0) return false;
    item = Find(handle);
    if (item == nullptr) return false;
    {
      // Without this, Qt's itemExpanded or itemCollapsed signal would enter OnUserToggled and
      // notify the parent a second time.
      Quiet quiet(*this);
      item->setExpanded(open);
    }
    NotifyExpand(TVN_ITEMEXPANDEDW, item, open);
    if ((item = Find(handle)) != nullptr) RefreshIndicator(item);
    return true;
  }

  // Qt signals after the row has already opened or closed, so the parent's refusal cannot prevent
  // the change; it is undone instead, quietly, so that the reversal is not reported as another
  // click.
  void OnUserToggled(QTreeWidgetItem* widgetItem, bool open) {
    if (m_quiet > 0) return;
    const HTREEITEM handle = HandleOf(widgetItem);
    CTreeItem* item = Find(handle);
    if (item == nullptr) return;
    const std::shared_ptr<CWindowImpl> self = shared_from_this();
    if (NotifyExpand(TVN_ITEMEXPANDINGW, item, open) != 0) {
      if ((item = Find(handle)) != nullptr) {
        Quiet quiet(*this);
        item->setExpanded(!open);
      }
      return;
    }
    if ((item = Find(handle)) == nullptr) return;
    NotifyExpand(TVN_ITEMEXPANDEDW, item, open);
    // The expanded handler may have added or removed children, or the item itself, so the button
    // is worked out again only if the handle still resolves.
    if ((item = Find(handle)) != nullptr) RefreshIndicator(item);
  }

  void OnSelectionChanged() {
    if (m_quiet > 0) return;
    const HTREEITEM old = m_lastSelected;
    const CTreeItem* oldItem = Find(old);
    // Prefers the item's present data, which SetItemData may have changed since it was selected;
    // the remembered value serves when the item is gone.
    NotifySelection(old, oldItem != nullptr ? oldItem->m_data : m_lastSelectedData);
  }

  // TRUE from the parent refuses the edit.
  bool BeginEdit(QTreeWidgetItem* widgetItem) {
    CTreeItem* item = AsItem(widgetItem);
    NMTVDISPINFOW info;
    info.hdr.code = TVN_BEGINLABELEDITW;
    info.item = Describe(item);
    const std::u16string text = item->text(0).toStdU16String();
    // The parent gets a writable copy, so nothing it does to the buffer reaches the row. The size
    // counts the terminator: "Docs" gives cchTextMax 5.
    std::u16string buffer = text;
    info.item.pszText = buffer.data();
    info.item.cchTextMax = static_cast<int>(buffer.size() + 1);
    if (NotifyParent(info.hdr) != 0) return false;
    // Set only once the parent has agreed; StartEdit reads it to learn whether the edit began.
    m_editing = item->m_handle;
    m_editEnded = false;
    return true;
  }

  // newText null: the edit was cancelled.
  void EndEdit(const QString* newText) {
    // A commit arrives first through setModelData and then again, with null, when the editor
    // closes. Only the first of the two is reported, so an accepted label is not followed by a
    // cancel.
    if (m_editing == 0 || m_editEnded) return;
    // Set before notifying, so an editor that closes while the handler runs does not report the
    // edit twice.
    m_editEnded = true;
    const HTREEITEM handle = m_editing;
    CTreeItem* item = Find(handle);
    if (item == nullptr) return;
    std::u16string buffer = newText != nullptr ? newText->toStdU16String() : std::u16string();
    NMTVDISPINFOW info;
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item = Describe(item);
    info.item.pszText = newText != nullptr ? buffer.data() : nullptr;
    info.item.cchTextMax = static_cast<int>(buffer.size() + 1);
    const LRESULT accepted = NotifyParent(info.hdr);
    // The text changes only if the parent answers nonzero and the item survived the handler.
    if (newText != nullptr && accepted != 0 && (item = Find(handle)) != nullptr) item->setText(0, *newText);
  }

  void EditClosed() {
    // Comes before m_editing is cleared, because EndEdit needs the handle. After a commit this
    // call does nothing.
    EndEdit(nullptr);
    m_editing = 0;
  }

  bool StartEdit(HTREEITEM handle) {
    CTreeItem* item = Find(handle);
    if (item == nullptr || !m_tree) return false;
    m_tree->setCurrentItem(item);
    m_tree->editItem(item, 0);
    // editItem runs CTreeWidget::edit before it returns, so m_editing holds this handle exactly
    // when the parent let the edit begin.
    return m_editing == handle;
  }

  void BeginDrag() {
    // The dragged row is taken to be the current one; without a current row nothing is reported.
    QTreeWidgetItem* current = m_tree ? m_tree->currentItem() : nullptr;
    if (current == nullptr) return;
    NMTREEVIEWW info;
    info.hdr.code = TVN_BEGINDRAGW;
    info.itemNew = Describe(AsItem(current));
    NotifyParent(info.hdr);
  }

  void OnKey(WORD virtualKey) {
    NMTVKEYDOWN info;
    info.hdr.code = TVN_KEYDOWN;
    info.wVKey = virtualKey;
    NotifyParent(info.hdr);
  }

  void SetText(CTreeItem* item, const QString& text) { item->setText(0, text); }

  void SetImage(CTreeItem* item, int image, int selectedImage) {
    item->m_image = image;
    item->m_selectedImage = selectedImage;
    ShowImage(item);
  }

  void SetBold(CTreeItem* item, bool bold) {
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
  }

  // Unlike Toggle, sends the parent no notifications and gives it no chance to refuse.
  void SetExpandedQuietly(CTreeItem* item, bool open) {
    Quiet quiet(*this);
    item->setExpanded(open);
  }

  void SetChildren(CTreeItem* item, int children) {
    item->m_children = children;
    RefreshIndicator(item);
  }

  // Orders the direct children of one parent, not their descendants; TVI_ROOT or 0 means the top
  // level.
  bool Sort(HTREEITEM parentHandle, CTreeCtrl::CompareFunction compare, LPARAM sortParam) {
    if (!m_tree) return false;
    QTreeWidgetItem* parent = parentHandle == TVI_ROOT || parentHandle == 0 ? m_tree->invisibleRootItem() : Find(parentHandle);
    if (parent == nullptr) return false;
    // Saved and put back, so a sort started from inside a compare callback leaves the outer sort's
    // order intact.
    const CSortOrder saved = t_sortOrder;
    t_sortOrder = CSortOrder{compare, sortParam};
    {
      Quiet quiet(*this);
      parent->sortChildren(0, Qt::AscendingOrder);
    }
    t_sortOrder = saved;
    return true;
  }

  // Reads the indicator policy, so an item declared to have children answers true even before a
  // child row exists.
  bool HasChildrenButton(CTreeItem* item) const {
    switch (item->childIndicatorPolicy()) {
      case QTreeWidgetItem::ShowIndicator:
        return true;
      case QTreeWidgetItem::DontShowIndicator:
        return false;
      case QTreeWidgetItem::DontShowIndicatorWhenChildless:
        return item->childCount() > 0;
    }
    return false;
  }

  // Fills a TVITEMW for notifications and GetItemState. The text is left out, as the mask shows;
  // the label-edit notifications add it themselves.
  TVITEMW Describe(const CTreeItem* item) const {
    TVITEMW info;
    info.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    info.hItem = item->m_handle;
    info.lParam = item->m_data;
    info.iImage = item->m_image;
    info.iSelectedImage = item->m_selectedImage;
    info.cChildren = item->m_children;
    info.stateMask = TVIS_EXPANDED | TVIS_SELECTED | TVIS_BOLD;
    if (item->isExpanded()) info.state |= TVIS_EXPANDED;
    if (item->isSelected()) info.state |= TVIS_SELECTED;
    if (item->font(0).bold()) info.state |= TVIS_BOLD;
    return info;
  }

private:
  // Changes made by code that must not come back as the user's.
  class Quiet {
  public:
    // A counter rather than a flag, so scopes can nest: 0, 1, 2, then back to 1, and the signals
    // stay muted until the outermost scope ends.
    explicit Quiet(CTreeImpl& impl) : m_impl(impl) { ++m_impl.m_quiet; }
    ~Quiet() { --m_impl.m_quiet; }

  private:
    CTreeImpl& m_impl;
  };

  // Counts upwards from 1, skips handles in use and wraps to 1 at the reserved range; 0 is never
  // given out because it means "no item". After 1,048,576 taken handles in a row it gives up, and
  // Insert fails.
  HTREEITEM NextHandle() {
    for (int attempt = 0; attempt < 1 << 20; ++attempt) {
      if (++m_nextHandle >= kFirstReserved) m_nextHandle = 1;
      if (m_items.count(m_nextHandle) == 0) return m_nextHandle;
    }
    return 0;
  }

  void ShowImage(CTreeItem* item) {
    item->setIcon(0, m_images && item->m_image >= 0 ? m_images->At(item->m_image) : QIcon());
  }

  // Shows or hides the expand button. For I_CHILDRENCALLBACK the parent is asked each time, and
  // its answer is applied but not stored in m_children, so the next refresh asks again.
  void RefreshIndicator(CTreeItem* item) {
    int children = item->m_children;
    if (children == I_CHILDRENCALLBACK) {
      const HTREEITEM handle = item->m_handle;
      NMTVDISPINFOW info;
      info.hdr.code = TVN_GETDISPINFOW;
      info.item = Describe(item);
      info.item.mask = TVIF_CHILDREN;
      // Preset, so a parent that does not answer means no children.
      info.item.cChildren = 0;
      NotifyParent(info.hdr);
      // The handler may have deleted the item.
      if ((item = Find(handle)) == nullptr) return;
      children = info.item.cChildren;
    }
    item->setChildIndicatorPolicy(children != 0 ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
  }

  // Returns the parent's answer, which the callers heed for TVN_ITEMEXPANDINGW and ignore for
  // TVN_ITEMEXPANDEDW.
  LRESULT NotifyExpand(UINT code, CTreeItem* item, bool open) {
    NMTREEVIEWW info;
    info.hdr.code = code;
    info.action = open ? TVE_EXPAND : TVE_COLLAPSE;
    info.itemNew = Describe(item);
    return NotifyParent(info.hdr);
  }

  void NotifySelection(HTREEITEM old, LPARAM oldData) {
    NMTREEVIEWW info;
    info.hdr.code = TVN_SELCHANGEDW;
    info.itemOld.hItem = old;
    info.itemOld.lParam = oldData;
    const HTREEITEM now = SelectedHandle();
    if (const CTreeItem* item = Find(now)) info.itemNew = Describe(item);
    // Recorded before the parent is told, so a handler that selects something else produces a
    // nested notification with the right old item.
    m_lastSelected = now;
    m_lastSelectedData = info.itemNew.lParam;
    NotifyParent(info.hdr);
  }

  // Children first, then the item, as the tree takes them away.
  void NotifyDeleted(CTreeItem* item) {
    const HTREEITEM handle = item->m_handle;
    // Goes backwards, so when a handler removes the child just reported, the indexes still to be
    // visited do not shift.
    for (int i = item->childCount() - 1; i >= 0; --i) {
      NotifyDeleted(AsItem(item->child(i)));
      // A handler for a child may have deleted this item too; its notifications are then finished.
      if ((item = Find(handle)) == nullptr) return;
    }
    NMTREEVIEWW info;
    info.hdr.code = TVN_DELETEITEMW;
    info.itemOld = Describe(item);
    NotifyParent(info.hdr);
  }

  // Removes the handles of an item and everything below it, since deleting the item frees the
  // whole subtree. Clearing m_lastSelected keeps a later TVN_SELCHANGEDW from naming a dead handle
  // as the old item.
  void Forget(CTreeItem* item) {
    for (int i = 0; i < item->childCount(); ++i) Forget(AsItem(item->child(i)));
    m_items.erase(item->m_handle);
    if (m_lastSelected == item->m_handle) m_lastSelected = 0;
  }

  // Turns null when Qt destroys the widget, hence the null tests before it is used.
  QPointer<CTreeWidget> m_tree;
  // An entry must leave the map before its item is deleted, or Find would return a dangling
  // pointer.
  std::map<HTREEITEM, CTreeItem*> m_items;  // owned by the tree widget
  HTREEITEM m_nextHandle = 0;
  std::shared_ptr<CImageList::Data> m_images;
  int m_quiet = 0;
  HTREEITEM m_lastSelected = 0;
  LPARAM m_lastSelectedData = 0;
  // The item whose label is being edited, or 0; set by BeginEdit and cleared by EditClosed.
  HTREEITEM m_editing = 0;
  bool m_editEnded = false;
};

bool CTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Every label edit opens through AllEditTriggers (editItem, or the click-to-edit delay).
  if (trigger == QAbstractItemView::AllEditTriggers && index.isValid() && state() != QAbstractItemView::EditingState) {
    const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(this));
    if (!impl || !impl->BeginEdit(itemFromIndex(index))) return false;
  }
  return QTreeWidget::edit(index, trigger, event);
}

// Runs for committed and cancelled edits alike. EditClosed reports a cancel only if setModelData
// has not already ended the edit.
void CTreeWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(this))) impl->EditClosed();
  QTreeWidget::closeEditor(editor, hint);
}

// Leaves out the base call on purpose, so Qt starts no drag of its own; what follows
// TVN_BEGINDRAGW is up to the parent.
void CTreeWidget::startDrag(Qt::DropActions supportedActions) {
  if (const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(this))) impl->BeginDrag();
}

// The parent hears of the key before the tree acts on it. Keys without a virtual-key code (0) are
// not reported, but still reach Qt.
void CTreeWidget::keyPressEvent(QKeyEvent* event) {
  if (const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(this))) {
    if (const WORD virtualKey = VirtualKeyFromQt(event->key(), event->modifiers())) impl->OnKey(virtualKey);
  }
  // Opening every level at once would start a load for each of them.
  if (event->key() == Qt::Key_Asterisk) {
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

// Leaves the model untouched: EndEdit writes the text only if the parent accepts it. The tree is
// found through the delegate's parent, so the delegate must be created with the tree as its
// parent.
void CTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* tree = qobject_cast<QTreeWidget*>(parent());
  const auto impl = FindWindowImplAs<CTreeImpl>(HandleOfWidget(tree));
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!impl || line == nullptr) return;
  const QString text = line->text();
  impl->EndEdit(&text);
}

}  // namespace

std::shared_ptr<CWindowImpl> MakeTreeImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CTreeImpl>(parent, control);
}

// ---- CTreeCtrl -----------------------------------------------------------------------------

namespace {

// Runs the function on the item behind a handle. The fallback stands for both a missing tree and
// an unknown handle, so callers cannot tell the two apart. Callers capture locals by reference and
// read them afterwards, which relies on the call being finished on return.
template <class Function>
LRESULT WithItem(HWND tree, HTREEITEM handle, LRESULT fallback, Function&& function) {
  return CallOnWindowImpl<CTreeImpl>(
      tree,
      [&](CTreeImpl& impl) -> LRESULT {
        CTreeItem* item = impl.Find(handle);
        return item != nullptr ? function(impl, *item) : fallback;
      },
      fallback);
}

}  // namespace

DWORD CTreeCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  // The object stands for one window at a time.
  if (GetSafeHwnd() != 0) return ERROR_ALREADY_EXISTS;
  // The template takes a position and a size, so corners (10, 20) and (110, 220) become a width of
  // 100 and a height of 200.
  ControlTemplate control{id, ControlKind::TreeView, nullptr, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, 0};
  // The senses are opposite: the window style has to ask for visibility, while the template shows
  // a control unless told to hide it.
  if ((style & WS_VISIBLE) == 0) control.style |= CTL_HIDDEN;
  if ((style & WS_DISABLED) != 0) control.style |= CTL_DISABLED;
  HWND created = 0;
  if (const DWORD code = vorCreateControl(parent, control, &created); code != 0) return code;
  TakeWindow(FindWindowImpl(created), true);
  if ((style & TVS_EDITLABELS) != 0) SetEditLabels(true);
  return 0;
}

void CTreeCtrl::SetImageList(const CImageList* images) {
  std::shared_ptr<CImageList::Data> data = images != nullptr ? images->Share() : nullptr;
  CallOnWindowImpl<CTreeImpl>(GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT {
    impl.SetImages(data);
    return 0;
  });
}

void CTreeCtrl::SetEditLabels(bool enable) {
  CallOnWindowImpl<CTreeImpl>(GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT {
    if (QTreeWidget* tree = impl.Tree()) {
      // With editing on, a click on a row that is already selected opens its label.
      tree->setEditTriggers(enable ? QAbstractItemView::SelectedClicked : QAbstractItemView::NoEditTriggers);
    }
    return 0;
  });
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW& insert) {
  return static_cast<HTREEITEM>(
      CallOnWindowImpl<CTreeImpl>(GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.Insert(insert); }));
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM insertAfter) {
  // pszText is a writable pointer, so the constant text is copied; null becomes an empty label.
  std::u16string buffer = text != nullptr ? std::u16string(text) : std::u16string();
  TVINSERTSTRUCTW insert;
  insert.hParent = parent;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = buffer.data();
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  return InsertItem(insert);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.Delete(item) ? TRUE : FALSE; }, FALSE));
}

BOOL CTreeCtrl::DeleteAllItems() {
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [](CTreeImpl& impl) -> LRESULT { return impl.DeleteAll() ? TRUE : FALSE; }, FALSE));
}

UINT CTreeCtrl::GetCount() const {
  return static_cast<UINT>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [](CTreeImpl& impl) -> LRESULT { return static_cast<LRESULT>(impl.Count()); }));
}

// Does all the walking for the Get...Item methods below. The root and the selection are answered
// first because they do not depend on the item; after that an unknown handle, or a code not
// listed, gives 0.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  return static_cast<HTREEITEM>(CallOnWindowImpl<CTreeImpl>(GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT {
    QTreeWidget* tree = impl.Tree();
    if (tree == nullptr) return 0;
    if (code == TVGN_ROOT) return tree->topLevelItemCount() > 0 ? CTreeImpl::HandleOf(tree->topLevelItem(0)) : 0;
    if (code == TVGN_CARET) return impl.SelectedHandle();
    // Both 0 and TVI_ROOT stand for the invisible root, so their first child is the first
    // top-level row.
    if (code == TVGN_CHILD && (item == TVI_ROOT || item == 0)) {
      return tree->topLevelItemCount() > 0 ? CTreeImpl::HandleOf(tree->topLevelItem(0)) : 0;
    }
    CTreeItem* current = impl.Find(item);
    if (current == nullptr) return 0;
    // Top-level rows have a null parent, so their siblings are found through the invisible root.
    QTreeWidgetItem* parent = current->parent() != nullptr ? current->parent() : tree->invisibleRootItem();
    const int index = parent->indexOfChild(current);
    switch (code) {
      case TVGN_NEXT:
        return index + 1 < parent->childCount() ? CTreeImpl::HandleOf(parent->child(index + 1)) : 0;
      case TVGN_PREVIOUS:
        return index > 0 ? CTreeImpl::HandleOf(parent->child(index - 1)) : 0;
      case TVGN_PARENT:
        // Gives 0 for a top-level row, not TVI_ROOT.
        return CTreeImpl::HandleOf(current->parent());
      case TVGN_CHILD:
        return current->childCount() > 0 ? CTreeImpl::HandleOf(current->child(0)) : 0;
      default:
        return 0;
    }
  }));
}

HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(0, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(0, TVGN_CARET); }

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.Select(item) ? TRUE : FALSE; }, FALSE));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.Toggle(item, code) ? TRUE : FALSE; }, FALSE));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  // Opens closed ancestors from the nearest one up to the top through Toggle, so the parent window
  // is notified and may refuse. TRUE means the item was found, not that each ancestor opened.
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    for (QTreeWidgetItem* parent = entry.parent(); parent != nullptr; parent = parent->parent()) {
      if (!parent->isExpanded()) impl.Toggle(CTreeImpl::HandleOf(parent), TVE_EXPAND);
    }
    if (QTreeWidget* tree = impl.Tree()) tree->scrollToItem(&entry);
    return TRUE;
  }));
}

BOOL CTreeCtrl::EditLabel(HTREEITEM item) {
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.StartEdit(item) ? TRUE : FALSE; }, FALSE));
}

std::u16string CTreeCtrl::GetItemText(HTREEITEM item) const {
  std::u16string text;
  WithItem(GetSafeHwnd(), item, 0, [&](CTreeImpl&, CTreeItem& entry) -> LRESULT {
    text = entry.text(0).toStdU16String();
    return 0;
  });
  return text;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
  const QString value = text != nullptr ? QString::fromUtf16(text) : QString();
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [&](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    impl.SetText(&entry, value);
    return TRUE;
  }));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  return static_cast<DWORD_PTR>(
      WithItem(GetSafeHwnd(), item, 0, [](CTreeImpl&, CTreeItem& entry) -> LRESULT { return entry.m_data; }));
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [&](CTreeImpl&, CTreeItem& entry) -> LRESULT {
    entry.m_data = static_cast<LPARAM>(data);
    return TRUE;
  }));
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  // When the item is not found, both output values stay as the caller left them.
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [&](CTreeImpl&, CTreeItem& entry) -> LRESULT {
    image = entry.m_image;
    selectedImage = entry.m_selectedImage;
    return TRUE;
  }));
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [&](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    impl.SetImage(&entry, image, selectedImage);
    return TRUE;
  }));
}

// Only bits in the mask are touched: state TVIS_BOLD with mask TVIS_BOLD | TVIS_EXPANDED makes the
// row bold and closes it. Expanding is silent here, unlike Expand(), while a change of selection
// is still reported to the parent.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [&](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    if ((mask & TVIS_BOLD) != 0) impl.SetBold(&entry, (state & TVIS_BOLD) != 0);
    if ((mask & TVIS_EXPANDED) != 0) impl.SetExpandedQuietly(&entry, (state & TVIS_EXPANDED) != 0);
    if ((mask & TVIS_SELECTED) != 0) entry.setSelected((state & TVIS_SELECTED) != 0);
    return TRUE;
  }));
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  // Bits that Describe does not fill in read as clear, even when the mask asks for them.
  return static_cast<UINT>(WithItem(GetSafeHwnd(), item, 0, [&](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    return impl.Describe(&entry).state & mask;
  }));
}

// Accepts I_CHILDRENCALLBACK as well, in which case the parent is asked for the answer right away.
BOOL CTreeCtrl::SetItemChildren(HTREEITEM item, int children) {
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [&](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    impl.SetChildren(&entry, children);
    return TRUE;
  }));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  return static_cast<BOOL>(WithItem(GetSafeHwnd(), item, FALSE, [](CTreeImpl& impl, CTreeItem& entry) -> LRESULT {
    return impl.HasChildrenButton(&entry) ? TRUE : FALSE;
  }));
}

BOOL CTreeCtrl::SortChildrenCB(HTREEITEM parent, CompareFunction compare, LPARAM sortParam) {
  // Refused here because Sort takes a null callback to mean text order, which is what SortChildren
  // uses.
  if (compare == nullptr) return FALSE;
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.Sort(parent, compare, sortParam) ? TRUE : FALSE; },
      FALSE));
}

BOOL CTreeCtrl::SortChildren(HTREEITEM parent) {
  return static_cast<BOOL>(CallOnWindowImpl<CTreeImpl>(
      GetSafeHwnd(), [&](CTreeImpl& impl) -> LRESULT { return impl.Sort(parent, nullptr, 0) ? TRUE : FALSE; }, FALSE));
}
