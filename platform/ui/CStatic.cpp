/*
 * Builds static controls on Qt widgets: a QGroupBox for group boxes and a QLabel for the other
 * kinds. CStatic holds no state and only sends STM_SETICON and STM_GETICON to its window, where
 * CStaticImpl::DefaultProc answers them. The implementation keeps the text and the icon handle
 * itself, because the label shows one or the other and cannot give both back.
 */
#include "platform/ui/CStatic.h"

#include <QGroupBox>
#include <QIcon>
#include <QFocusEvent>
#include <QLabel>

#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/Icons.h"

namespace {

// A link label is one stop for Tab: the link itself takes the focus when Tab arrives, and the
// next Tab leaves. A plain QLabel first takes the focus with no link shown as focused and
// needs a second Tab to reach its link.
class CLinkLabel final : public QLabel {
public:
  using QLabel::QLabel;

protected:
  void focusInEvent(QFocusEvent* event) override {
    QLabel::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason) {
      (void)QLabel::focusNextPrevChild(true);  // onto the link
    } else if (event->reason() == Qt::BacktabFocusReason) {
      (void)QLabel::focusNextPrevChild(false);
    }
  }
  // Bypasses QLabel's stepping from link to link, so Tab leaves the label at once; focusInEvent
  // names the QLabel version explicitly to get that stepping when it needs it.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

class CStaticImpl final : public CWindowImpl {
public:
  CStaticImpl(QWidget* parent, const ControlTemplate& control) : m_kind(control.kind) {
    const QString text = QString::fromUtf16(control.text != nullptr ? control.text : u"");
    m_text = text.toStdU16String();
    switch (m_kind) {
      case ControlKind::GroupBox: {
        auto* box = new QGroupBox(text, parent);
        // Controls drawn over a group box are its siblings: keep the frame beneath them.
        box->lower();
        box->setFocusPolicy(Qt::NoFocus);
        SetWidget(box, true);
        return;
      }
      case ControlKind::HyperLink: {
        auto* label = new CLinkLabel(parent);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->setCursor(Qt::PointingHandCursor);
        // The label is the connection's context object, so the connection ends with it. The
        // implementation is looked up at each click rather than captured.
        QObject::connect(label, &QLabel::linkActivated, label, [label](const QString&) {
          if (const auto impl = FindWindowImpl(HandleOfWidget(label))) impl->NotifyParentCommand(BN_CLICKED);
        });
        m_label = label;
        SetWidget(label, true);
        ShowText();
        return;
      }
      case ControlKind::Picture: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        m_label = label;
        // The template's text stays readable through Text() but is not drawn, since ShowText is
        // not called for this kind here.
        SetWidget(label, true);
        return;
      }
      default: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label = label;
        SetWidget(label, true);
        ShowText();
        return;
      }
    }
  }

  std::u16string Text() const override { return m_text; }

  void SetText(const std::u16string& text) override {
    m_text = text;
    // A group box leaves m_label null, so ShowText would do nothing for it and the title is set
    // directly.
    if (auto* box = qobject_cast<QGroupBox*>(Widget())) {
      box->setTitle(QString::fromStdU16String(text));
      return;
    }
    ShowText();
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case STM_SETICON:
        return static_cast<LRESULT>(SetIcon(static_cast<HICON>(wParam)));
      case STM_GETICON:
        return static_cast<LRESULT>(m_icon);
      default:
        return CWindowImpl::DefaultProc(message, wParam, lParam);
    }
  }

  // The picture is drawn from the icon now; the handle stays the caller's, as on Windows.
  HICON SetIcon(HICON icon) {
    const HICON previous = m_icon;
    m_icon = icon;
    if (m_label) {
      const QIcon image = vorIconFromHandle(m_icon);
      // Without a usable image the label goes back to the stored text.
      if (image.isNull()) {
        ShowText();
      } else {
        // The pixmap is chosen for the label's size at this moment.
        m_label->setPixmap(image.pixmap(m_label->size()));
      }
    }
    return previous;
  }

private:
  void ShowText() {
    if (!m_label) return;
    const QString text = QString::fromStdU16String(m_text);
    if (m_kind == ControlKind::HyperLink) {
      // The text is escaped so that it cannot act as markup: "A<B" goes in as "A&lt;B" and reads
      // "A<B" on screen. The href only has to exist for linkActivated to fire.
      m_label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
      return;
    }
    m_label->setText(text);
  }

  const ControlKind m_kind;
  // Null for a group box, and turns null by itself when Qt deletes the label.
  QPointer<QLabel> m_label;
  std::u16string m_text;
  HICON m_icon = 0;
};

}  // namespace

std::shared_ptr<CWindowImpl> MakeStaticImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CStaticImpl>(parent, control);
}

HICON CStatic::SetIcon(HICON icon) { return static_cast<HICON>(SendMessageW(GetSafeHwnd(), STM_SETICON, icon, 0)); }

HICON CStatic::GetIcon() const { return static_cast<HICON>(SendMessageW(GetSafeHwnd(), STM_GETICON, 0, 0)); }
