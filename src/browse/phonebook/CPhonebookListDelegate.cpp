/*
 * Hands each cell to the list for painting, or to Qt's default drawing once Detach has cleared the
 * pointer. Saving and restoring the painter keeps one cell's clip, font and pen from reaching the
 * next, also after an exception.
 */
#include "src/browse/phonebook/CPhonebookListDelegate.h"

#include <QPainter>

#include "src/browse/phonebook/CPhonebookList.h"
#include "src/core/Log.h"

void CPhonebookListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  if (m_list == nullptr || painter == nullptr) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // A paint event is a callback of the toolkit: nothing may leave it.
  try {
    painter->save();
    m_list->PaintCell(*painter, option, index.row(), index.column());
    painter->restore();
  } catch (...) {
    painter->restore();
    LogInternalError(kModuleName, "CPhonebookList::PaintCell");
  }
}
