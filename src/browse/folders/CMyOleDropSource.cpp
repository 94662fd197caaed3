/*
 * Runs one file drag as a blocking QDrag loop, translating the DROPEFFECT_* bits into Qt actions
 * before it and the chosen action back afterwards.
 */
#include "src/browse/folders/CMyOleDropSource.h"

#include <QDrag>
#include <QPointer>
#include <QWidget>

#include "src/browse/folders/CFilesDataSource.h"
#include "src/browse/folders/DragFormats.h"

DWORD CMyOleDropSource::DoDragDrop(std::unique_ptr<CFilesDataSource> data, DWORD allowedEffects) {
  QWidget* widget = vorWidgetFromHandle(m_window);
  // Returning here destroys the data, since the parameter still owns it.
  if (widget == nullptr || !data) {
    return DROPEFFECT_NONE;
  }
  Qt::DropActions actions;
  if ((allowedEffects & DROPEFFECT_COPY) != 0) {
    actions |= Qt::CopyAction;
  }
  if ((allowedEffects & DROPEFFECT_MOVE) != 0) {
    actions |= Qt::MoveAction;
  }
  // The drag owns the data from here on and destroys it with itself.
  QPointer<QDrag> drag = new QDrag(widget);
  drag->setMimeData(data.release());
  const Qt::DropAction action = drag->exec(actions, Qt::CopyAction);
  // The QPointer is null if the drag object was already destroyed during exec, which keeps it from
  // being deleted twice.
  if (drag) {
    delete drag;
  }
  switch (action) {
    case Qt::CopyAction:
      return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
      return DROPEFFECT_MOVE;
    case Qt::LinkAction:
    case Qt::IgnoreAction:
    case Qt::ActionMask:
      return DROPEFFECT_NONE;
  }
  return DROPEFFECT_NONE;
}
