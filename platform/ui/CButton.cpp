/*
 * Backs Windows-style buttons with Qt widgets. The factory builds an implementation around the Qt
 * button that fits the template's kind. CButton's calls travel as BM_ messages to DefaultProc,
 * which reads or changes that widget, while clicks travel the other way, from Qt's clicked signal
 * to the parent window.
 */
#include "platform/ui/CButton.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"

namespace {

class CButtonImpl final : public CWindowImpl {
public:
  CButtonImpl(QWidget* parent, const ControlTemplate& control) {
    const QString text = QString::fromUtf16(control.text != nullptr ? control.text : u"");
    switch (control.kind) {
      case ControlKind::CheckBox:
        m_button = new QCheckBox(text, parent);
        break;
      case ControlKind::RadioButton:
        m_button = new QRadioButton(text, parent);
        break;
      case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(true);
        m_button = button;
        break;
      }
      default: {
        auto* button = new QPushButton(text, parent);
        // Only the template's default button answers Enter, as on Windows.
        button->setAutoDefault(false);
        m_button = button;
        break;
      }
    }
    QAbstractButton* button = m_button;
    // The button is also the connection's context object, so the connection ends with it. The
    // implementation is looked up by handle at each click instead of being captured, so a click
    // that finds none does nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
      if (const auto impl = FindWindowImpl(HandleOfWidget(button))) impl->NotifyParentCommand(BN_CLICKED);
    });
    SetWidget(button, true);
  }

  std::u16string Text() const override { return m_button ? m_button->text().toStdU16String() : std::u16string(); }
  void SetText(const std::u16string& text) override {
    if (m_button) m_button->setText(QString::fromStdU16String(text));
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (!m_button) return CWindowImpl::DefaultProc(message, wParam, lParam);
    switch (message) {
      case BM_GETCHECK:
        // A partially checked QCheckBox also answers true to isChecked, so this state must be
        // tested first or it would be reported as BST_CHECKED.
        if (auto* box = qobject_cast<QCheckBox*>(m_button.data()); box != nullptr && box->checkState() == Qt::PartiallyChecked) {
          return BST_INDETERMINATE;
        }
        return m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      case BM_SETCHECK:
        SetCheck(wParam);
        return 0;
      case BM_CLICK:
        m_button->click();
        return 0;
      default:
        return CWindowImpl::DefaultProc(message, wParam, lParam);
    }
  }

private:
  // Qt emits clicked for clicks, not for state changes made here, so the parent gets no
  // BN_CLICKED.
  void SetCheck(WPARAM check) {
    if (auto* box = qobject_cast<QCheckBox*>(m_button.data())) {
      // A box that is already tristate stays so, whichever state is set.
      box->setTristate(check == BST_INDETERMINATE || box->isTristate());
      box->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
      return;
    }
    if (!m_button->isCheckable()) return;
    // An exclusive radio button refuses to be unchecked directly.
    const bool exclusive = m_button->autoExclusive();
    m_button->setAutoExclusive(false);
    m_button->setChecked(check == BST_CHECKED);
    m_button->setAutoExclusive(exclusive);
  }

  // Becomes null when Qt deletes the widget, hence the tests before each use.
  QPointer<QAbstractButton> m_button;
};

}  // namespace

std::shared_ptr<CWindowImpl> MakeButtonImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CButtonImpl>(parent, control);
}

int CButton::GetCheck() const { return static_cast<int>(SendMessageW(GetSafeHwnd(), BM_GETCHECK, 0, 0)); }

void CButton::SetCheck(int check) { SendMessageW(GetSafeHwnd(), BM_SETCHECK, static_cast<WPARAM>(check), 0); }

void CButton::Click() { SendMessageW(GetSafeHwnd(), BM_CLICK, 0, 0); }
