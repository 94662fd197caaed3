/*
 * Implements edit controls over two Qt widgets, QLineEdit for one line and QPlainTextEdit for
 * several, behind one set of EM_ messages. The CEdit calls mostly send those messages, and
 * CEditImpl::DefaultProc carries them out on whichever widget the constructor made. Text changes
 * travel the other way: Qt's textChanged signal leads to OnChanged, which cuts over-long
 * multi-line text and notifies the parent with EN_CHANGE.
 */
#include "platform/ui/CEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>

#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"

namespace {

// Stands for "no limit" on a QLineEdit and equals Qt's default maximum; passing 0 to setMaxLength
// would allow no text at all.
constexpr int kNoLimit = 32767;

// The constructor sets one of m_single and m_multi, and the methods test both. They are QPointers,
// so once Qt has deleted the widget, reads give empty results and writes do nothing.
class CEditImpl final : public CWindowImpl {
public:
  CEditImpl(QWidget* parent, const ControlTemplate& control) {
    const QString text = QString::fromUtf16(control.text != nullptr ? control.text : u"");
    if (control.kind == ControlKind::MultiLineEdit) {
      auto* edit = new QPlainTextEdit(text, parent);
      edit->setTabChangesFocus(true);
      edit->setReadOnly((control.style & CTL_READONLY) != 0);
      m_multi = edit;
      // The text was given to the widget before this connection, so the initial text sends no
      // EN_CHANGE. The handler finds the implementation through the window handle instead of
      // capturing `this`, so it does nothing once the handle no longer leads to one.
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        if (const auto impl = FindWindowImplAs<CEditImpl>(HandleOfWidget(edit))) impl->OnChanged();
      });
      SetWidget(edit, true);
      return;
    }
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly((control.style & CTL_READONLY) != 0);
    if ((control.style & CTL_PASSWORD) != 0) edit->setEchoMode(QLineEdit::Password);
    if ((control.style & CTL_NUMBER) != 0) {
      // The pattern also accepts an empty field. The validator is a child of the edit and is
      // deleted with it.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    m_single = edit;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
      if (const auto impl = FindWindowImplAs<CEditImpl>(HandleOfWidget(edit))) impl->OnChanged();
    });
    SetWidget(edit, true);
  }

  std::u16string Text() const override {
    if (m_single) return m_single->text().toStdU16String();
    if (m_multi) {
      QString text = m_multi->toPlainText();
      // Qt separates lines with "\n" alone, so "a\nb" is returned as "a\r\nb"; SetText strips the
      // "\r" again on the way in.
      text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
      return text.toStdU16String();
    }
    return {};
  }

  void SetText(const std::u16string& text) override {
    QString value = QString::fromStdU16String(text);
    if (m_limit > 0 && value.size() > static_cast<qsizetype>(m_limit)) value.truncate(m_limit);
    if (m_single) {
      m_single->setText(value);
      return;
    }
    if (m_multi) {
      value.remove(QLatin1Char('\r'));
      m_multi->setPlainText(value);
    }
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case EM_LIMITTEXT:
        m_limit = static_cast<UINT>(wParam);
        // QLineEdit enforces the limit by itself. For a multi-line edit it is only stored here,
        // and SetText and OnChanged apply it.
        if (m_single) m_single->setMaxLength(m_limit == 0 ? kNoLimit : static_cast<int>(m_limit));
        return 0;
      case EM_SETREADONLY:
        if (m_single) m_single->setReadOnly(wParam != 0);
        if (m_multi) m_multi->setReadOnly(wParam != 0);
        return TRUE;
      case EM_SETSEL:
        // Going through INT_PTR brings a start of -1, which SetSel widened to pointer size, back
        // as -1.
        SetSelection(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return 0;
      case EM_GETSEL: {
        const auto [start, end] = Selection();
        // Either pointer may be 0. The return value holds 16 bits per position, so 2 and 5 give
        // 0x00050002, while positions above 65535 arrive whole only through the pointers.
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
      }
      default:
        return CWindowImpl::DefaultProc(message, wParam, lParam);
    }
  }

  UINT Limit() const { return m_limit; }

  void OnChanged() {
    // A multi-line edit has no length limit of its own in Qt: cut what was typed past it.
    if (m_multi && m_limit > 0 && m_multi->toPlainText().size() > static_cast<qsizetype>(m_limit)) {
      QString text = m_multi->toPlainText();
      text.truncate(m_limit);
      // With a limit of 5, "abcdefg" becomes "abcde"; the nested OnChanged sends EN_CHANGE and
      // this outer call returns without a second one. Replacing the text resets the cursor, hence
      // the move to the end.
      m_multi->setPlainText(text);  // notifies again with the cut text
      m_multi->moveCursor(QTextCursor::End);
      return;
    }
    NotifyParentCommand(EN_CHANGE);
  }

private:
  void SetSelection(int start, int end) {
    if (m_single) {
      const int length = static_cast<int>(m_single->text().size());
      if (start < 0) {
        m_single->deselect();
        return;
      }
      if (end < 0 || end > length) end = length;
      start = std::min(start, length);
      // QLineEdit takes a start and a length, so the ends must be in order: in a text of 5, (4, 2)
      // selects from 2 with length 2, and (3, -1) selects from 3 to 5.
      if (end < start) std::swap(start, end);
      m_single->setSelection(start, end - start);
      return;
    }
    if (m_multi) {
      QTextCursor cursor = m_multi->textCursor();
      const int length = static_cast<int>(m_multi->toPlainText().size());
      if (start < 0) {
        cursor.clearSelection();
      } else {
        if (end < 0 || end > length) end = length;
        // The anchor goes to the start and the cursor to the end, so reversed ends need no swap
        // here.
        cursor.setPosition(std::min(start, length));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
      }
      m_multi->setTextCursor(cursor);
    }
  }

  std::pair<int, int> Selection() const {
    if (m_single) {
      // Without a selection both positions are the cursor's.
      if (!m_single->hasSelectedText()) return {m_single->cursorPosition(), m_single->cursorPosition()};
      return {m_single->selectionStart(), m_single->selectionEnd()};
    }
    if (m_multi) {
      const QTextCursor cursor = m_multi->textCursor();
      return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    return {0, 0};
  }

  QPointer<QLineEdit> m_single;
  QPointer<QPlainTextEdit> m_multi;
  UINT m_limit = 0;
};

}  // namespace

std::shared_ptr<CWindowImpl> MakeEditImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CEditImpl>(parent, control);
}

void CEdit::SetLimitText(UINT maxChars) { SendMessageW(GetSafeHwnd(), EM_LIMITTEXT, maxChars, 0); }

UINT CEdit::GetLimitText() const {
  // DefaultProc has no message that reads the limit, so it is taken from the implementation
  // directly.
  return static_cast<UINT>(CallOnWindowImpl<CEditImpl>(GetSafeHwnd(), [](CEditImpl& impl) {
    return static_cast<LRESULT>(impl.Limit());
  }));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  return static_cast<BOOL>(SendMessageW(GetSafeHwnd(), EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0));
}

void CEdit::SetSel(int start, int end) {
  SendMessageW(GetSafeHwnd(), EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)), end);
}

void CEdit::GetSel(int& start, int& end) const {
  // Zeroed first, so the caller gets defined positions even when no edit answers the message.
  DWORD first = 0;
  DWORD last = 0;
  SendMessageW(GetSafeHwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
  start = static_cast<int>(first);
  end = static_cast<int>(last);
}
