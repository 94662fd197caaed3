/*
 * Backs Windows-style combo boxes with a QComboBox, editable or a plain drop-down list depending
 * on the template. Most CComboBox calls become CB_ messages that DefaultProc carries out on the
 * widget; those that involve images or need several steps at once reach the implementation
 * directly. Qt and Windows differ over what happens to the edit field when items come and go, so
 * the code saves and restores the typed text around such changes and then drops a selection that
 * no longer matches it. The parent hears only of what the user does, through CBN_SELCHANGE and
 * CBN_EDITCHANGE.
 */
#include "platform/ui/CComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/CImageList.h"
#include "platform/ui/ControlImpls.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/win/TextConv.h"

namespace {

// Item data and image indexes are stored in the items themselves, under roles Qt leaves to
// applications, so they stay with their item when others are inserted or deleted before it.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

class CComboImpl final : public CWindowImpl {
public:
  CComboImpl(QWidget* parent, const ControlTemplate& control) {
    auto* combo = new QComboBox(parent);
    const bool editable = control.kind == ControlKind::ComboBox;
    combo->setEditable(editable);
    if (editable) {
      // A Windows combo box neither completes nor keeps what is typed by itself.
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setCompleter(nullptr);
      if (control.text != nullptr) combo->setEditText(QString::fromUtf16(control.text));
      // textEdited is emitted for the user's typing but not for setText, so text set by the
      // program causes no CBN_EDITCHANGE.
      QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo](const QString&) {
        if (const auto impl = FindWindowImplAs<CComboImpl>(HandleOfWidget(combo))) impl->OnEdited();
      });
    }
    // activated is emitted when the user picks an item, even the current one, but not when
    // setCurrentIndex is called; CB_SETCURSEL therefore does not notify the parent.
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int) {
      if (const auto impl = FindWindowImpl(HandleOfWidget(combo))) impl->NotifyParentCommand(CBN_SELCHANGE);
    });
    m_combo = combo;
    SetWidget(combo, true);
  }

  std::u16string Text() const override { return m_combo ? m_combo->currentText().toStdU16String() : std::u16string(); }

  // On Windows a combo box's height covers its open list too; here the list opens by itself.
  QRect FitGeometry(const QRect& requested) const override {
    if (!m_combo) return requested;
    const int natural = m_combo->sizeHint().height();
    // Only the height is cut, and only when it is too large: with a natural height of 24, a
    // request for 100 by 120 becomes 100 by 24, while one for 100 by 20 is left alone.
    return requested.height() > natural ? QRect(requested.topLeft(), QSize(requested.width(), natural)) : requested;
  }

  void SetText(const std::u16string& text) override {
    if (!m_combo) return;
    const QString value = QString::fromStdU16String(text);
    if (m_combo->isEditable()) {
      const QSignalBlocker block(m_combo);
      m_combo->setEditText(value);
      KeepSelectionWithText();
      return;
    }
    // A drop-down list shows only its items: the text selects the item that has it.
    const int index = m_combo->findText(value, Qt::MatchFixedString);
    // MatchFixedString ignores case. A text that no item has leaves the selection as it was.
    if (index >= 0) m_combo->setCurrentIndex(index);
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (!m_combo) return CWindowImpl::DefaultProc(message, wParam, lParam);
    // Silences the combo box while a message is handled. The line edit is a separate object, and
    // its signals are not blocked by this.
    const QSignalBlocker block(m_combo);
    const int count = m_combo->count();
    // The callers pass -1 widened to pointer size; going back through the signed type restores it
    // as -1.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
      case CB_ADDSTRING:
        return Insert(count, TextOf(lParam), -1, -1, 0);
      case CB_INSERTSTRING:
        return Insert(index == -1 ? count : index, TextOf(lParam), -1, -1, 0);
      case CB_DELETESTRING:
        if (!Valid(index)) return CB_ERR;
        // Success returns the number of items left, not the index.
        RemoveKeepingText(index);
        return m_combo->count();
      case CB_RESETCONTENT:
        m_combo->clear();
        if (m_combo->isEditable()) m_combo->setEditText(QString());
        return 0;
      case CB_GETCOUNT:
        return count;
      case CB_GETCURSEL:
        return m_combo->currentIndex() >= 0 ? m_combo->currentIndex() : CB_ERR;
      case CB_SETCURSEL:
        // Passing -1 is the way to clear the selection. It takes this branch too, so the answer is
        // CB_ERR although the request was carried out; the edit field is emptied with it.
        if (!Valid(index)) {
          ClearSelection(false);
          return CB_ERR;
        }
        m_combo->setCurrentIndex(index);
        return index;
      case CB_GETLBTEXTLEN:
        return Valid(index) ? static_cast<LRESULT>(m_combo->itemText(index).size()) : CB_ERR;
      case CB_GETLBTEXT: {
        if (!Valid(index) || lParam == 0) return CB_ERR;
        // The caller's buffer holds CB_GETLBTEXTLEN + 1 characters, as on Windows.
        const QString text = m_combo->itemText(index);
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), buffer);
        buffer[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
      }
      case CB_GETITEMDATA:
        // Data with all bits set reads the same as CB_ERR, so a caller that stores such a value
        // cannot tell it from a bad index.
        return Valid(index) ? static_cast<LRESULT>(m_combo->itemData(index, kDataRole).toULongLong()) : CB_ERR;
      case CB_SETITEMDATA:
        if (!Valid(index)) return CB_ERR;
        m_combo->setItemData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)), kDataRole);
        return TRUE;
      case CB_FINDSTRING:
        return Find(index, TextOf(lParam), false);
      case CB_FINDSTRINGEXACT:
        return Find(index, TextOf(lParam), true);
      case CB_SELECTSTRING: {
        // Matches by prefix; when nothing is found the selection stays unchanged.
        const LRESULT found = Find(index, TextOf(lParam), false);
        if (found != CB_ERR) m_combo->setCurrentIndex(static_cast<int>(found));
        return found;
      }
      case CB_SETEDITSEL: {
        QLineEdit* edit = m_combo->lineEdit();
        if (edit == nullptr) return CB_ERR;
        // Both positions are packed into lParam as signed 16-bit halves, start in the low one. The
        // casts to short bring back negative values, which have meanings of their own: a negative
        // start removes the selection, a negative end stands for the end of the text.
        const int start = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        int end = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        const int length = static_cast<int>(edit->text().size());
        if (start < 0) {
          edit->deselect();
          return TRUE;
        }
        // With a text of 5 characters, start 0 and end -1 select all 5. Start 10 and end 3 give
        // first 5 and a length of -2, which selects characters 3 and 4.
        if (end < 0 || end > length) end = length;
        const int first = std::min(start, length);
        if (end == first) {
          edit->setCursorPosition(first);
          return TRUE;
        }
        edit->setSelection(first, end - first);  // negative: a selection that ends before `first`
        return TRUE;
      }
      case CB_GETEDITSEL: {
        QLineEdit* edit = m_combo->lineEdit();
        if (edit == nullptr) return CB_ERR;
        // Without a selection both ends are the cursor position, since selectionStart would return
        // -1.
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        // The packed result holds only 16 bits for each position; the two optional DWORD outputs
        // carry the full values.
        return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
      }
      case CB_LIMITTEXT:
        // Zero lifts the limit to 32767, which is also QLineEdit's default. Qt cuts a text that is
        // already longer than the new limit. A drop-down list has no line edit and still answers
        // TRUE.
        if (QLineEdit* edit = m_combo->lineEdit()) edit->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
        return TRUE;
      case CB_SHOWDROPDOWN:
        if (wParam != 0) {
          m_combo->showPopup();
        } else {
          m_combo->hidePopup();
        }
        return TRUE;
      default:
        return CWindowImpl::DefaultProc(message, wParam, lParam);
    }
  }

  // Items hold image indexes rather than pictures, so a new list requires every icon to be looked
  // up again. A null list removes the icons.
  void SetImages(std::shared_ptr<CImageList::Data> images) {
    m_images = std::move(images);
    if (!m_combo) return;
    if (m_images) m_combo->setIconSize(m_images->m_size);
    for (int i = 0; i < m_combo->count(); ++i) ShowImage(i);
  }

  // Common end of CB_ADDSTRING, CB_INSERTSTRING and InsertItem. An index equal to the count
  // appends; -1 must already have been turned into the count by the caller, as here it is an
  // error.
  LRESULT Insert(int index, const QString& text, int image, int selectedImage, DWORD_PTR data) {
    if (index < 0 || index > m_combo->count()) return CB_ERR;
    // Needed here as well, because InsertItem calls this method without passing through
    // DefaultProc.
    const QSignalBlocker block(m_combo);
    // Inserting into an editable combo box may move its current item and with it the text.
    const QString edited = m_combo->currentText();
    m_combo->insertItem(index, text);
    m_combo->setItemData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(data)), kDataRole);
    m_combo->setItemData(index, image, kImageRole);
    m_combo->setItemData(index, selectedImage, kSelectedImageRole);
    ShowImage(index);
    // For example, Qt makes the first item added to an empty combo box current. If "Home" is
    // inserted while the edit field is empty, the field would show "Home"; the empty text is put
    // back, and the selection is then dropped because it no longer matches.
    if (m_combo->isEditable() && m_combo->currentText() != edited) {
      m_combo->setEditText(edited);
      KeepSelectionWithText();
    }
    return index;
  }

  // Gives -1 for an item without an image, for an index out of range and when the widget is gone.
  int ImageOf(int index) const {
    if (!m_combo || !Valid(index)) return -1;
    const QVariant value = m_combo->itemData(index, kImageRole);
    return value.isValid() ? value.toInt() : -1;
  }

  void OnEdited() {
    // The selection is settled before the parent is told, so a handler that asks for the current
    // item does not get one the typed text has already left.
    KeepSelectionWithText();
    NotifyParentCommand(CBN_EDITCHANGE);
  }

private:
  static QString TextOf(LPARAM lParam) {
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // A null pointer counts as an empty text. In a prefix search an empty text matches any item,
    // so the first one examined is found.
    return text != nullptr ? QString::fromUtf16(text) : QString();
  }

  bool Valid(int index) const { return index >= 0 && index < m_combo->count(); }

  // Searches circularly, ignoring case, and examines the item at startAfter last. With 4 items and
  // startAfter 2 the order is 3, 0, 1, 2. A start of -1 or beyond the last item begins at item 0.
  LRESULT Find(int startAfter, const QString& text, bool exact) const {
    const int count = m_combo->count();
    if (count == 0) return CB_ERR;
    const int first = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    for (int step = 0; step < count; ++step) {
      const int i = (first + step) % count;
      const QString item = m_combo->itemText(i);
      const bool match = exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive);
      if (match) return i;
    }
    return CB_ERR;
  }

  void ShowImage(int index) {
    const int image = ImageOf(index);
    // An empty icon is set explicitly, which clears one left from an earlier image list.
    m_combo->setItemIcon(index, m_images && image >= 0 ? m_images->At(image) : QIcon());
  }

  void RemoveKeepingText(int index) {
    const QString edited = m_combo->currentText();
    // Must be read before the removal, after which Qt may have made a neighbouring item current.
    const bool wasCurrent = index == m_combo->currentIndex();
    m_combo->removeItem(index);
    if (!m_combo->isEditable()) return;
    if (wasCurrent) ClearSelection(true);
    // ClearSelection preserves the text it finds, which after the removal may already be the
    // neighbour's. The text saved at the top is therefore restored here.
    if (m_combo->currentText() != edited) m_combo->setEditText(edited);
    KeepSelectionWithText();
  }

  // No item selected; an editable combo box keeps its text when asked to.
  void ClearSelection(bool keepText) {
    // Setting the index to -1 empties the edit field, so the text has to be read first.
    const QString edited = m_combo->currentText();
    m_combo->setCurrentIndex(-1);
    if (m_combo->isEditable() && keepText) m_combo->setEditText(edited);
  }

  // The selected item must be the one the edit field shows; otherwise none is selected.
  void KeepSelectionWithText() {
    if (!m_combo || !m_combo->isEditable()) return;
    const int current = m_combo->currentIndex();
    // The comparison is exact, including case. This method only drops a selection and does not
    // make one: with "Ann" selected, typing "Anna" leaves no item selected, and deleting the last
    // letter again does not bring the selection back here.
    if (current < 0 || m_combo->itemText(current) == m_combo->lineEdit()->text()) return;
    const QSignalBlocker block(m_combo);
    QLineEdit* edit = m_combo->lineEdit();
    const QString text = edit->text();
    // Dropping the selection empties the field and setText moves the cursor to the end. Without
    // saving the position, a user typing in the middle of a word would see the cursor jump.
    const int cursor = edit->cursorPosition();
    m_combo->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
  }

  QPointer<QComboBox> m_combo;
  // Shared with the CImageList it came from, so the images remain available for items inserted
  // later. Null when no list is set.
  std::shared_ptr<CImageList::Data> m_images;
};

}  // namespace

std::shared_ptr<CWindowImpl> MakeComboImpl(QWidget* parent, const ControlTemplate& control) {
  return std::make_shared<CComboImpl>(parent, control);
}

int CComboBox::AddString(LPCWSTR text) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CComboBox::InsertString(int index, LPCWSTR text) {
  // The index goes through INT_PTR so that -1, which appends, keeps its sign on 64-bit builds.
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_INSERTSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(index)),
                                       reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_DELETESTRING, index, 0)); }

void CComboBox::ResetContent() { SendMessageW(GetSafeHwnd(), CB_RESETCONTENT, 0, 0); }

int CComboBox::GetCount() const { return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_GETCOUNT, 0, 0)); }

int CComboBox::GetCurSel() const { return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_GETCURSEL, 0, 0)); }

int CComboBox::SetCurSel(int index) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0));
}

int CComboBox::GetLBTextLen(int index) const {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_GETLBTEXTLEN, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0));
}

// Asks for the length and then the text within one call on the implementation. An invalid index,
// or a window that is not such a combo box, gives an empty string.
std::u16string CComboBox::GetLBText(int index) const {
  std::u16string text;
  CallOnWindowImpl<CComboImpl>(GetSafeHwnd(), [&](CComboImpl& impl) -> LRESULT {
    const LRESULT length = impl.DefaultProc(CB_GETLBTEXTLEN, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0);
    if (length < 0) return 0;
    // CB_GETLBTEXT also writes a terminating zero: for "Home" the string grows to 5 characters and
    // is then cut back to 4.
    text.resize(static_cast<std::size_t>(length) + 1);
    impl.DefaultProc(CB_GETLBTEXT, static_cast<WPARAM>(static_cast<INT_PTR>(index)), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return 0;
  });
  return text;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  // An invalid index comes back as CB_ERR converted to an unsigned value, that is, with all bits
  // set.
  return static_cast<DWORD_PTR>(
      SendMessageW(GetSafeHwnd(), CB_GETITEMDATA, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_SETITEMDATA, static_cast<WPARAM>(static_cast<INT_PTR>(index)),
                                       static_cast<LPARAM>(data)));
}

int CComboBox::FindString(int startAfter, LPCWSTR text) const {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_FINDSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(startAfter)),
                                       reinterpret_cast<LPARAM>(text)));
}

int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_FINDSTRINGEXACT,
                                       static_cast<WPARAM>(static_cast<INT_PTR>(startAfter)), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SelectString(int startAfter, LPCWSTR text) {
  return static_cast<int>(SendMessageW(GetSafeHwnd(), CB_SELECTSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(startAfter)),
                                       reinterpret_cast<LPARAM>(text)));
}

BOOL CComboBox::SetEditSel(int start, int end) {
  // Each position is narrowed to 16 bits, so -1 travels as 0xFFFF and is read back as -1. CB_ERR
  // from a drop-down list becomes FALSE.
  return SendMessageW(GetSafeHwnd(), CB_SETEDITSEL, 0,
                      MAKELPARAM(static_cast<WORD>(static_cast<short>(start)), static_cast<WORD>(static_cast<short>(end)))) ==
                 TRUE
             ? TRUE
             : FALSE;
}

BOOL CComboBox::LimitText(int maxChars) {
  // Negative limits are raised to 0, which the message handler treats as 32767.
  return static_cast<BOOL>(SendMessageW(GetSafeHwnd(), CB_LIMITTEXT, static_cast<WPARAM>(std::max(0, maxChars)), 0));
}

void CComboBox::ShowDropDown(BOOL show) { SendMessageW(GetSafeHwnd(), CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0); }

void CComboBox::SetImageList(const CImageList* images) {
  // The implementation receives shared ownership of the image data rather than a pointer to the
  // caller's CImageList.
  std::shared_ptr<CImageList::Data> data = images != nullptr ? images->Share() : nullptr;
  CallOnWindowImpl<CComboImpl>(GetSafeHwnd(), [&](CComboImpl& impl) -> LRESULT {
    impl.SetImages(data);
    return 0;
  });
}

// Calls the implementation directly because CB_INSERTSTRING has no room for images and data. An
// index of -1 appends; a window without such an implementation gives CB_ERR.
int CComboBox::InsertItem(int index, LPCWSTR text, int image, int selectedImage, DWORD_PTR data) {
  const QString value = text != nullptr ? QString::fromUtf16(text) : QString();
  return static_cast<int>(CallOnWindowImpl<CComboImpl>(
      GetSafeHwnd(),
      [&](CComboImpl& impl) -> LRESULT {
        const int count = static_cast<int>(impl.DefaultProc(CB_GETCOUNT, 0, 0));
        return impl.Insert(index == -1 ? count : index, value, image, selectedImage, data);
      },
      CB_ERR));
}

int CComboBox::GetItemImage(int index) const {
  return static_cast<int>(CallOnWindowImpl<CComboImpl>(
      GetSafeHwnd(), [&](CComboImpl& impl) -> LRESULT { return impl.ImageOf(index); }, -1));
}
