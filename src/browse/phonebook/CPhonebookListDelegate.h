// The drawing of the phonebook list's cells: every cell is painted by the list itself
// (CPhonebookList::PaintCell), as a custom-drawn Windows list would be.
#pragma once

#include <QStyledItemDelegate>

class CPhonebookList;

class CPhonebookListDelegate final : public QStyledItemDelegate {
public:
  CPhonebookListDelegate(const CPhonebookList* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

  // The list is going away before its view: cells are drawn the default way from now on.
  void Detach() { m_list = nullptr; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  const CPhonebookList* m_list;
};
