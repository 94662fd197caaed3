/*
 * Plays a picture file in a QLabel through a QMovie owned by this object. Load decodes and keeps
 * the movie, Draw hands it to the label and starts it, and UnLoad detaches it before destroying
 * it. The label holds a bare pointer to the movie, so that order matters. Draw needs a successful
 * Load and an attached label.
 */
#include "suite/uibase/CPictureEx.h"

#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPalette>

#include "suite/support/EventLog.h"

namespace {

// Null when the handle's widget is not a QLabel, which callers must check.
QLabel* LabelOf(HWND window) { return qobject_cast<QLabel*>(vorWidgetFromHandle(window)); }

}  // namespace

CPictureEx::CPictureEx() = default;

CPictureEx::~CPictureEx() { UnLoad(); }

BOOL CPictureEx::Load(LPCWSTR path) {
  UnLoad();
  if (path == nullptr || *path == 0) return FALSE;
  const QString file = QString::fromUtf16(path);
  if (!QFileInfo(file).isFile()) {
    basLogEvent(3, "Picture \"%s\" not found", file.toUtf8().constData());
    return FALSE;
  }
  // Held locally until the checks pass, so a failed load leaves m_movie empty.
  auto movie = std::make_unique<QMovie>(file);
  movie->setCacheMode(QMovie::CacheAll);
  // isValid only looks at the header; the first frame proves the data can be decoded.
  if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) {
    basLogEvent(3, "Picture \"%s\" cannot be read", file.toUtf8().constData());
    return FALSE;
  }
  m_movie = std::move(movie);
  return TRUE;
}

BOOL CPictureEx::Draw() {
  QLabel* label = LabelOf(GetSafeHwnd());
  if (!m_movie || label == nullptr) return FALSE;
  ApplyBackground();
  label->setMovie(m_movie.get());
  m_movie->start();
  return m_movie->state() == QMovie::Running ? TRUE : FALSE;
}

void CPictureEx::Stop() {
  if (m_movie) m_movie->stop();
}

void CPictureEx::UnLoad() {
  if (!m_movie) return;
  m_movie->stop();
  // The label is cleared only if it still shows this movie; one set by other code stays.
  if (QLabel* label = LabelOf(GetSafeHwnd()); label != nullptr && label->movie() == m_movie.get()) {
    label->setMovie(nullptr);
    label->clear();
  }
  m_movie.reset();
}

bool CPictureEx::IsPlaying() const { return m_movie && m_movie->state() == QMovie::Running; }

int CPictureEx::GetFrameCount() const { return m_movie ? m_movie->frameCount() : 0; }

COLORREF CPictureEx::SetBkColor(COLORREF color) {
  const COLORREF previous = m_background;
  m_background = color;
  // Without a label this does nothing, and Draw applies the stored colour later.
  ApplyBackground();
  return previous;
}

void CPictureEx::ApplyBackground() {
  QLabel* label = LabelOf(GetSafeHwnd());
  if (label == nullptr) return;
  if (m_background == CLR_DEFAULT) {
    label->setAutoFillBackground(false);
    return;
  }
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
  label->setPalette(palette);
  // A label does not paint its Window colour unless auto-fill is on.
  label->setAutoFillBackground(true);
}
