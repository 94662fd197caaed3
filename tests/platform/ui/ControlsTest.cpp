// Typed access to the template's controls: combo boxes, edits, buttons, progress bars, static
// pictures, list views over a model and lazily filled trees.
#include <QTest>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>
#include <QTreeWidget>

#include "platform/ui/CButton.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/CListCtrl.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CStatic.h"
#include "platform/ui/CTreeCtrl.h"
#include "platform/ui/Icons.h"
#include "tests/platform/ui/TestDialogTemplate.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using namespace testdialog;

// One flat colour, so a single pixel is enough to tell which icon a control shows.
QIcon SquareIcon(Qt::GlobalColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// Keeps a dialog from the test template open (created, not run modally) for one test, and
// records the notifications it gets.
class CHostDialog : public CDialog {
public:
  CHostDialog() : CDialog(&kTemplate, 0) {}

  // Runs `body` inside the dialog's modal loop; the dialog ends when it returns.
  void Run(const std::function<void(CHostDialog&)>& body) {
    m_body = body;
    // The hook only posts the start message, so the body runs when the modal loop dispatches it
    // and not from inside the hook.
    SetDialogAutomationHook([](HWND hwnd, UINT) { PostMessageW(hwnd, WM_USER + 1, 0, 0); });
    DoModal();
    // An empty hook goes back in, so that dialogs opened by later tests are not sent the start
    // message.
    SetDialogAutomationHook({});
  }

  // WM_USER + 1 is the private start signal from Run. Notifications are recorded and answered here
  // without reaching CDialog; other messages take the normal way.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 1) {
      m_body(*this);
      // A failed ASSERT in the body returns from the lambda only, so the dialog still ends and the
      // test does not hang in the modal loop.
      EndDialog(IDOK);
      return 0;
    }
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Recorded before the callback runs, so Count includes the notification that is being
      // handled.
      m_notifications.push_back(header->code);
      // The callback's result becomes the answer the control gets, which lets a test refuse an
      // action or name a row.
      if (m_onNotify) return m_onNotify(header);
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

  // Counts from the construction of the dialog on, setup included; a test interested in one step
  // compares with a count taken before it.
  std::size_t Count(UINT code) const { return std::count(m_notifications.begin(), m_notifications.end(), code); }

  std::function<void(CHostDialog&)> m_body;
  // Set before Run when a test wants to answer notifications; while it is empty each one is
  // answered with 0.
  std::function<LRESULT(const NMHDR*)> m_onNotify;
  std::vector<UINT> m_notifications;
};

class ControlsTest : public UiTest {};

// ---- Combo boxes ---------------------------------------------------------------------------

TEST_F(ControlsTest, ComboSearchesIgnoreCaseAndWrapAround) {
  CHostDialog dialog;
  dialog.Run([](CHostDialog& d) {
    CComboBox combo(d.GetDlgItem(kCombo));
    // The expected results below are positions in this order: +420 123 is 0, Alice 1, alfred 2,
    // Bob 3 and alice 4.
    for (const char16_t* text : {u"+420 123", u"Alice", u"alfred", u"Bob", u"alice"}) ASSERT_GE(combo.AddString(text), 0);
    struct Case {
      // The search begins at the item after this one and comes to this one last; -1 begins at the
      // top.
      int startAfter;
      const char16_t* text;
      bool exact;
      int expected;
    };
    // After 1 the prefix "al" finds alfred at 2, after 2 it finds alice at 4. An exact search
    // needs the whole text, so "ali" fails although it begins two items, and an empty prefix fits
    // the first item.
    const Case cases[] = {
        {-1, u"al", false, 1},       {1, u"al", false, 2},      {2, u"AL", false, 4},
        {4, u"al", false, 1},  // wraps to the top
        {-1, u"alice", true, 1},     {1, u"ALICE", true, 4},    {-1, u"ali", true, CB_ERR},
        {-1, u"+420", false, 0},     {-1, u"carol", false, CB_ERR}, {-1, u"", false, 0},
        {99, u"bob", false, 3},  // a start past the end searches from the top
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.startAfter << " " << QString::fromUtf16(c.text).toStdString() << " " << c.exact);
      EXPECT_EQ(c.exact ? combo.FindStringExact(c.startAfter, c.text) : combo.FindString(c.startAfter, c.text), c.expected);
    }
  });
}


TEST_F(ControlsTest, ComboListChangesKeepTheEditText) {
  CHostDialog dialog;
  dialog.Run([](CHostDialog& d) {
    CComboBox combo(d.GetDlgItem(kCombo));
    combo.AddString(u"first");
    combo.AddString(u"second");
    ASSERT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(GetWindowTextString(combo.GetSafeHwnd()), u"second");

    // Typing over the field breaks its tie to the selected item, and the list changes that follow
    // must not write an item's text back into it.
    SetWindowTextW(combo.GetSafeHwnd(), u"typed text");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "a text that is not the item's leaves no item selected";
    // The list is now zero, first, second.
    EXPECT_EQ(combo.InsertString(0, u"zero"), 0);
    EXPECT_EQ(GetWindowTextString(combo.GetSafeHwnd()), u"typed text");
    // Removes "second" and answers the number of items left, 2, not the index that was deleted.
    EXPECT_EQ(combo.DeleteString(2), 2);
    EXPECT_EQ(GetWindowTextString(combo.GetSafeHwnd()), u"typed text");
    EXPECT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetLBText(0), u"zero");
    EXPECT_EQ(combo.GetLBText(1), u"first");
    // Index 2 was valid before the deletion; now it is one past the end and gives an empty text.
    EXPECT_EQ(combo.GetLBText(2), u"");
    EXPECT_EQ(combo.DeleteString(5), CB_ERR);
    EXPECT_EQ(combo.InsertString(9, u"x"), CB_ERR);

    EXPECT_TRUE(combo.SetItemData(1, 0xDEADBEEF));
    EXPECT_EQ(combo.GetItemData(1), 0xDEADBEEFu);
    // CB_ERR is negative, so it has to be cast to the unsigned type in which item data is
    // returned.
    EXPECT_EQ(combo.GetItemData(7), static_cast<DWORD_PTR>(CB_ERR));
    // Clearing the selection answers CB_ERR even though it worked, so the result alone does not
    // tell success from failure.
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(GetWindowTextString(combo.GetSafeHwnd()), u"") << "clearing the selection clears the edit field";

    SetWindowTextW(combo.GetSafeHwnd(), u"abcdef");

    // Equal ends select nothing and put the caret after the third character, between c and d.
    EXPECT_TRUE(combo.SetEditSel(3, 3));
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(combo.GetSafeHwnd(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);

    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
  });
}

TEST_F(ControlsTest, DropDownListTakesOnlyItsItemsAsText) {
  CHostDialog dialog;
  dialog.Run([](CHostDialog& d) {
    CComboBox list(d.GetDlgItem(kList));
    list.AddString(u"red");
    list.AddString(u"green");
    // The text is matched without regard to case, so GREEN selects "green" at index 1.
    SetWindowTextW(list.GetSafeHwnd(), u"GREEN");
    EXPECT_EQ(list.GetCurSel(), 1);
    // No item has this text, so the earlier selection stays instead of being cleared as in a combo
    // box with an edit field.
    SetWindowTextW(list.GetSafeHwnd(), u"blue");
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.SetEditSel(0, 1), FALSE) << "a drop-down list has no edit field";
  });
}

TEST_F(ControlsTest, ComboHeightCoveringItsListKeepsTheFieldHeight) {
  // The using-declaration makes CreateControl callable from the test body, which is outside the
  // class.
  struct CMaker : CHostDialog {
    using CDialog::CreateControl;
  } dialog;
  dialog.Run([](CHostDialog& host) {
    // The cast holds because Run passes the dialog it was called on, and that is the CMaker above.
    auto& d = static_cast<CMaker&>(host);
    RECT before;
    ASSERT_TRUE(GetClientRect(d.GetDlgItem(kList), &before));
    // As Windows code makes an image combo box: the old rectangle, 100 pixels taller.
    ASSERT_TRUE(DestroyWindow(d.GetDlgItem(kList)));
    // The height is 24 for the field plus 100 for the open list, 124 in all; only the field part
    // may show in the client rectangle.
    const HWND made = d.CreateControl(ControlTemplate{kList, ControlKind::DropDownList, nullptr, 10, 70, 200, 24 + 100, 0});
    ASSERT_NE(made, 0u);
    RECT after;
    ASSERT_TRUE(GetClientRect(made, &after));
    EXPECT_EQ(after.right, 200);
    // An upper bound and not an exact height, as the field's own height depends on the style and
    // font.
    EXPECT_LT(after.bottom, 60) << "the open list is not part of the field";
    // Moving the control must apply the same rule as making it: the width is taken as given, the
    // 300 pixels of height are not.
    EXPECT_TRUE(MoveWindow(made, 10, 70, 150, 300, TRUE));
    ASSERT_TRUE(GetClientRect(made, &after));
    EXPECT_EQ(after.right, 150);
    EXPECT_LT(after.bottom, 60);
    EXPECT_TRUE(MoveWindow(d.GetDlgItem(kEdit), 10, 10, 150, 300, TRUE));
    ASSERT_TRUE(GetClientRect(d.GetDlgItem(kEdit), &after));
    EXPECT_EQ(after.bottom, 300) << "other controls take the height they are given";
  });
}

TEST_F(ControlsTest, ImageComboShowsTheImageListIcons) {
  CHostDialog dialog;
  // Declared outside the body because the combo box is given a pointer to it, so it has to outlive
  // the dialog's run.
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16));
  ASSERT_EQ(images.Add(SquareIcon(Qt::red)), 0);
  ASSERT_EQ(images.Add(SquareIcon(Qt::blue)), 1);
  dialog.Run([&](CHostDialog& d) {
    CComboBox combo(d.GetDlgItem(kList));
    combo.SetImageList(&images);
    // Index -1 appends, which in an empty list gives position 0.
    EXPECT_EQ(combo.InsertItem(-1, u"phone", 1, 1, 1001), 0);
    // Inserting at the front pushes "phone" to position 1, and its image and data have to move
    // along with it.
    EXPECT_EQ(combo.InsertItem(0, u"sim", 0, 0, 1002), 0);
    // Two items allow positions 0 to 2, so 5 is refused.
    EXPECT_EQ(combo.InsertItem(5, u"bad", 0, 0, 0), CB_ERR);
    EXPECT_EQ(combo.GetItemImage(0), 0);
    EXPECT_EQ(combo.GetItemImage(1), 1);
    EXPECT_EQ(combo.GetItemData(1), 1001u);
    auto* widget = qobject_cast<QComboBox*>(vorWidgetFromHandle(combo.GetSafeHwnd()));
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->itemIcon(0).isNull());
    // The middle pixel of the 16 by 16 icon is compared: "phone" was given image 1, the blue one.
    EXPECT_EQ(widget->itemIcon(1).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
  });
}

// ---- Edits, buttons, progress bars, pictures ----------------------------------------------------

TEST_F(ControlsTest, EditLimitsReadOnlyAndLines) {
  CHostDialog dialog;
  dialog.Run([](CHostDialog& d) {
    CEdit edit(d.GetDlgItem(kEdit));
    edit.SetLimitText(5);
    EXPECT_EQ(edit.GetLimitText(), 5u);
    // The limit also cuts text that code sets: seven characters go in and the first five stay.
    SetWindowTextW(edit.GetSafeHwnd(), u"1234567");
    EXPECT_EQ(GetWindowTextString(edit.GetSafeHwnd()), u"12345");
    // Room for three characters and the terminator. The call answers the 3 characters copied,
    // while the length query still gives the full 5.
    WCHAR small[4];
    EXPECT_EQ(GetWindowTextW(edit.GetSafeHwnd(), small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"123");
    EXPECT_EQ(GetWindowTextLengthW(edit.GetSafeHwnd()), 5);
    edit.SetSel(1, 3);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    edit.SetReadOnly(TRUE);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(vorWidgetFromHandle(edit.GetSafeHwnd()))->isReadOnly());

    CEdit lines(d.GetDlgItem(kMultiEdit));
    // Line ends have to come back as CR LF pairs, neither reduced to a line feed nor doubled.
    SetWindowTextW(lines.GetSafeHwnd(), u"one\r\ntwo");
    EXPECT_EQ(GetWindowTextString(lines.GetSafeHwnd()), u"one\r\ntwo");
  });
}

TEST_F(ControlsTest, CheckBoxesAndRadioButtons) {
  CHostDialog dialog;
  dialog.Run([](CHostDialog& d) {
    CButton check(d.GetDlgItem(kCheck));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(check.GetCheck(), BST_INDETERMINATE);

    const HWND hwnd = d.GetSafeHwnd();
    // The first two identifiers bound the group and the third names the button to check; the
    // others in the group are cleared.
    EXPECT_TRUE(CheckRadioButton(hwnd, kRadioA, kRadioB, kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(hwnd, kRadioA), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(hwnd, kRadioB), BST_CHECKED);
    // An exclusive radio button can still be cleared by code.
    EXPECT_TRUE(CheckDlgButton(hwnd, kRadioB, BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(hwnd, kRadioB), BST_UNCHECKED);
    // Click goes the way of a user's click, so the button ends up checked without a call to
    // SetCheck.
    CButton(d.GetDlgItem(kRadioA)).Click();
    EXPECT_EQ(IsDlgButtonChecked(hwnd, kRadioA), BST_CHECKED);
  });
}

TEST_F(ControlsTest, ProgressBarRangesAndPositions) {
  CHostDialog dialog;
  dialog.Run([](CHostDialog& d) {
    CProgressCtrl bar(d.GetDlgItem(kProgress));
    // Started at -1, which the default range does not contain, so the checks show that GetRange
    // wrote both values.
    int low = -1;
    int high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    bar.SetRange(0, 60000);  // 16-bit bounds above 32767 stay unsigned
    bar.GetRange(low, high);
    EXPECT_EQ(high, 60000);
    // SetPos answers the position before the call, here 0, and not the one it has just stored.
    EXPECT_EQ(bar.SetPos(70000), 0);
    EXPECT_EQ(bar.GetPos(), 60000) << "pulled into the range";
    // A new range pulls the current position in as well: 60000 becomes 10.
    bar.SetRange32(-10, 10);
    EXPECT_EQ(bar.GetPos(), 10);
    // The old position 10 is answered; the stored one is -50 raised to the lower bound, -10.
    EXPECT_EQ(bar.SetPos(-50), 10);
    EXPECT_EQ(bar.GetPos(), -10);
    bar.SetRange32(0, 25);
    bar.SetPos(0);
    // Like SetPos, this answers the previous value: the step was 10 before it was ever set.
    EXPECT_EQ(bar.SetStep(10), 10);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 20);
    bar.StepIt();  // 30 is past the end: starts over
    // 20 + 10 = 30 runs 5 past the end of the range 0 to 25, and that excess is where the bar goes
    // on, not at 0.
    EXPECT_EQ(bar.GetPos(), 5);
    // Answers the position before the move, 5; the bar then stands at 5 + 3 = 8.
    EXPECT_EQ(bar.OffsetPos(3), 5);
    EXPECT_EQ(bar.GetPos(), 8);
  });
}

TEST_F(ControlsTest, PictureShowsAnIconAndTheCallerKeepsIt) {
  CHostDialog dialog;
  // Made outside the dialog, so the handle can still be checked after the control has gone.
  const HICON icon = vorCreateIcon(SquareIcon(Qt::green));
  ASSERT_NE(icon, 0u);
  dialog.Run([&](CHostDialog& d) {
    CStatic picture(d.GetDlgItem(kPicture));
    // SetIcon answers the icon it replaces; 0 means there was none.
    EXPECT_EQ(picture.SetIcon(icon), 0u);
    EXPECT_EQ(picture.GetIcon(), icon);
    // Setting 0 takes the icon off the control and hands the caller's handle back.
    EXPECT_EQ(picture.SetIcon(0), icon);
  });
  // The dialog has closed by now; had the control destroyed the icon along with itself, this call
  // would fail.
  EXPECT_TRUE(DestroyIcon(icon)) << "the control did not take the caller's icon";
}

TEST_F(ControlsTest, LinkClickReachesTheParentAsButtonClick) {
  struct CLinkDialog : CHostDialog {
    // Counts only clicks of the link, so a command from another control cannot make the test pass.
    bool OnCommand(WORD id, WORD code, HWND) override {
      if (id == kLink && code == BN_CLICKED) ++m_clicks;
      return true;
    }
    int m_clicks = 0;
  } dialog;
  dialog.Run([](CHostDialog& d) {
    auto* label = qobject_cast<QLabel*>(vorWidgetFromHandle(d.GetDlgItem(kLink)));
    ASSERT_NE(label, nullptr);
    // Emitting the label's signal stands in for a mouse click, which would need the exact place of
    // the link text.
    emit label->linkActivated(QStringLiteral("#"));
  });
  EXPECT_EQ(dialog.m_clicks, 1);
}

// ---- List views ----------------------------------------------------------------------------

class CTableModel : public IListViewModel {
public:
  // The text names its own cell, so row 3, column 1 gives "r3c1". Row and column are each a single
  // digit, which limits the model to indexes 0 to 9.
  std::u16string CellText(int row, int column) const override {
    return u"r" + std::u16string(1, static_cast<char16_t>(u'0' + row)) + u"c" + std::u16string(1, static_cast<char16_t>(u'0' + column));
  }
  // The offset keeps the data of each valid row apart from the 0 that the list answers for a row
  // it does not have.
  LPARAM RowData(int row) const override { return 100 + row; }
  COLORREF CellTextColor(int row, int column, bool) const override { return row == 1 ? RGB(255, 0, 0) : CLR_DEFAULT; }
};

TEST_F(ControlsTest, ListViewShowsItsModelAndReportsSelection) {
  CHostDialog dialog;
  CTableModel model;
  dialog.Run([&](CHostDialog& d) {
    CListCtrl list(d.GetDlgItem(kListView));
    EXPECT_EQ(list.InsertColumn(0, u"Name"), 0);
    EXPECT_EQ(list.InsertColumn(1, u"Number", LVCFMT_RIGHT, 80), 1);
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    // The list asks the model for its cells by row and column; the number of rows comes from
    // SetItemCount, as the model does not state one.
    list.SetModel(&model);
    ASSERT_TRUE(list.SetItemCount(5));
    EXPECT_EQ(list.GetItemCount(), 5);

    auto* view = qobject_cast<QTreeView*>(vorWidgetFromHandle(list.GetSafeHwnd()));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->index(3, 1).data().toString(), QStringLiteral("r3c1"));
    EXPECT_EQ(list.GetItemData(2), 102);
    EXPECT_EQ(list.GetItemData(9), 0);

    // Setting up the list may already have sent notifications, so only the increase is checked.
    const std::size_t changesBefore = d.Count(LVN_ITEMCHANGED);
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED));
    // At least one per selected row; how many more the list sends is left open.
    EXPECT_GE(d.Count(LVN_ITEMCHANGED), changesBefore + 2);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    // The start row itself is not looked at: from -1 the search begins at row 0, from 1 it begins
    // at row 2.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), 3);
    EXPECT_EQ(list.GetNextItem(3, LVNI_SELECTED), -1);
    EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED), LVIS_SELECTED);
    // Five rows are numbered 0 to 4, so 5 is the first one refused.
    EXPECT_FALSE(list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED));
    // Row -1 stands for all rows; a state of 0 under the selection mask clears them together.
    EXPECT_TRUE(list.SetItemState(-1, 0, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedCount(), 0u);

    // Row 2 still exists when the count drops to 3, so the empty selection afterwards comes from
    // the new count and not from the row's removal.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemCount(3);
    EXPECT_EQ(list.GetSelectedCount(), 0u) << "a new item count clears the selection";
    EXPECT_EQ(list.GetColumnWidth(1), 80) << "and keeps the columns";

    // One selected row at most in a single-selection list, also when code selects.
    list.SetSingleSelection(true);
    EXPECT_TRUE(list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{2}));
    // Selecting all rows at once cannot be done in a single-selection list, so the call is refused
    // and row 2 stays selected.
    EXPECT_FALSE(list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{2}));
    // Clearing through -1 still works, because it leaves no more than one row selected.
    EXPECT_TRUE(list.SetItemState(-1, 0, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedCount(), 0u);
  });
}

TEST_F(ControlsTest, ListViewHeaderKeysAndTypeAheadGoToTheParent) {
  CHostDialog dialog;
  CTableModel model;
  int headerColumn = -1;
  std::u16string searched;
  // Starts at -2, so that neither 0 nor -1, both possible start rows, can be taken for a
  // notification that never came.
  int searchStart = -2;
  std::vector<WORD> keys;
  // Runs inside the dialog but writes to the test's own variables, so the results can be checked
  // after the dialog has closed.
  dialog.m_onNotify = [&](const NMHDR* header) -> LRESULT {
    switch (header->code) {
      case HDN_ITEMCLICKW:
        // The Windows notification structures begin with an NMHDR, so once the code is known the
        // header pointer can be read as the larger type.
        headerColumn = reinterpret_cast<const NMHEADERW*>(header)->iItem;
        return 0;
      case LVN_KEYDOWN:
        keys.push_back(reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey);
        return 0;
      case LVN_ODFINDITEMW: {
        const auto* find = reinterpret_cast<const NMLVFINDITEMW*>(header);
        // Copied into a string of the test's own, since the pointer need not be valid after the
        // notification.
        searched = find->lvfi.psz;
        searchStart = find->iStart;
        // The answer is the row found: the list must select row 3 although the model has no text
        // beginning with "b".
        return 3;
      }
      default:
        return 0;
    }
  };
  dialog.Run([&](CHostDialog& d) {
    CListCtrl list(d.GetDlgItem(kListView));
    list.InsertColumn(0, u"Name");
    list.InsertColumn(1, u"Number");
    list.SetModel(&model);
    list.SetItemCount(5);
    auto* view = qobject_cast<QTreeView*>(vorWidgetFromHandle(list.GetSafeHwnd()));
    ASSERT_NE(view, nullptr);
    // One click on the header is expected to send two notifications, HDN_ITEMCLICKW and
    // LVN_COLUMNCLICK.
    emit view->header()->sectionClicked(1);
    // A Qt view selects all rows on this key; here the key may only be reported to the parent.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedCount(), 0u) << "Ctrl+A is the owner's to handle";
    // The keypad modifier matters: the parent is to see VK_MULTIPLY, the key code of the keypad's
    // asterisk.
    QTest::keyClick(view, Qt::Key_Asterisk, Qt::KeypadModifier);
    view->keyboardSearch(QStringLiteral("b"));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{3}));
  });
  EXPECT_EQ(headerColumn, 1);
  EXPECT_EQ(dialog.Count(LVN_COLUMNCLICK), 1u);
  EXPECT_EQ(searched, u"b");
  // Nothing was selected when the letter was typed, so the search starts at the first row.
  EXPECT_EQ(searchStart, 0);
  // The modifier keys arrive too, as on Windows.
  EXPECT_NE(std::find(keys.begin(), keys.end(), WORD{'A'}), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), VK_MULTIPLY), keys.end());
}

TEST_F(ControlsTest, ListViewMadeAtRunTimeIsOwnedByItsObject) {
  CHostDialog dialog;
  // Kept outside the inner scope, so the handle can be tested after the object that made the
  // window is gone.
  HWND made = 0;
  dialog.Run([&](CHostDialog& d) {
    RECT rect;
    ASSERT_TRUE(GetWindowRect(d.GetDlgItem(kListView), &rect));
    POINT topLeft{rect.left, rect.top};
    // GetWindowRect gives screen coordinates, but a child is placed in its parent's client area.
    // With the client area at 300, 200 a list from 310, 220 to 510, 320 gets the place 10, 20 to
    // 210, 120.
    ScreenToClient(d.GetSafeHwnd(), &topLeft);
    const RECT place{topLeft.x, topLeft.y, topLeft.x + rect.right - rect.left, topLeft.y + rect.bottom - rect.top};
    // The template's list has to go first, so that its identifier is free for the replacement.
    EXPECT_TRUE(DestroyWindow(d.GetDlgItem(kListView)));
    EXPECT_EQ(d.GetDlgItem(kListView), 0u);
    {
      CListCtrl replacement;
      ASSERT_EQ(replacement.Create(WS_CHILD | WS_VISIBLE | LVS_SINGLESEL, place, d.GetSafeHwnd(), kListView), 0u);
      made = replacement.GetSafeHwnd();
      EXPECT_EQ(d.GetDlgItem(kListView), made);
      RECT now;
      GetWindowRect(made, &now);
      // The same screen position as before shows that the conversion to client coordinates and
      // back lost nothing.
      EXPECT_EQ(now.left, rect.left);
      EXPECT_EQ(now.bottom, rect.bottom);
      EXPECT_TRUE(IsWindowVisible(made));
    }
    EXPECT_FALSE(IsWindow(made)) << "the list went with the object that made it";
    EXPECT_EQ(d.GetDlgItem(kListView), 0u);
  });
}

// ---- Trees ---------------------------------------------------------------------------------

// A tree whose items report children through the callback and load them when opened.
class CLazyTreeDialog : public CHostDialog {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Other messages go to CHostDialog, which also handles the start signal; without this call the
    // test body would never run.
    if (message != WM_NOTIFY) return CHostDialog::WindowProc(message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Recorded here because the base class does not see WM_NOTIFY for this dialog; m_onNotify is
    // therefore not called either.
    m_notifications.push_back(header->code);
    switch (header->code) {
      case TVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
        info->item.cChildren = info->item.lParam < 100 ? 1 : 0;  // data >= 100: a leaf
        return 0;
      }
      case TVN_ITEMEXPANDINGW: {
        const auto* info = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // TRUE stops the change. The test comes before the look at the action, so a refused item
        // can be neither opened nor closed.
        if (info->itemNew.lParam == m_refuse) return TRUE;
        // Children are added only when there are none, so opening an item that is already filled
        // does not double them.
        if (info->action == TVE_EXPAND && m_tree.GetChildItem(info->itemNew.hItem) == 0) {
          // The data of a child is ten times the parent's plus 100 plus its place: item 1 gets 110
          // and 111, item 3 gets 130 and 131. All are 100 or more, so the children are leaves.
          for (LPARAM i = 0; i < 2; ++i) Insert(info->itemNew.hItem, info->itemNew.lParam * 10 + 100 + i);
        }
        return FALSE;
      }
      case TVN_ITEMEXPANDEDW: {
        const auto* info = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // The children go once the item has closed, so the next opening finds none and loads them
        // again.
        if (info->action == TVE_COLLAPSE) {
          while (const HTREEITEM child = m_tree.GetChildItem(info->itemNew.hItem)) m_tree.DeleteItem(child);
        }
        return 0;
      }
      case TVN_DELETEITEMW:
        // A deletion describes its item in itemOld; the order of the entries shows the order in
        // which the tree deletes.
        m_deleted.push_back(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemOld.lParam);
        return 0;
      case TVN_BEGINLABELEDITW:
        // TRUE forbids the edit, the reverse of TVN_ENDLABELEDITW below, where TRUE accepts it.
        return reinterpret_cast<const NMTVDISPINFOW*>(lParam)->item.lParam == m_noRename ? TRUE : FALSE;
      case TVN_ENDLABELEDITW: {
        const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
        // A null text means the edit was cancelled; it is stored as a marker that differs from an
        // empty name.
        m_endedWith = info->item.pszText != nullptr ? std::u16string(info->item.pszText) : u"<cancelled>";
        return m_acceptRename ? TRUE : FALSE;
      }
      case TVN_SELCHANGEDW:
        m_selected.push_back(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.lParam);
        return 0;
      default:
        return 0;
    }
  }

  // Needs m_tree to be attached already. The text is made from the data, so an item with data 6
  // reads "item 6".
  HTREEITEM Insert(HTREEITEM parent, LPARAM data) {
    std::u16string text = u"item " + QString::number(data).toStdU16String();
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    // The mask tells the tree which fields to read, so the fields of the item that are not set
    // here stay out of use.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    // Points into the local string, which lives until InsertItem has returned.
    insert.item.pszText = text.data();
    insert.item.lParam = data;
    // No child count is stored; the tree asks through TVN_GETDISPINFOW, which the window procedure
    // above answers from the item's data.
    insert.item.cChildren = I_CHILDRENCALLBACK;
    return m_tree.InsertItem(insert);
  }

  // Not tied to a window until the test calls SubclassDlgItem, which has to come before the first
  // Insert.
  CTreeCtrl m_tree;
  // Item data to refuse, not a handle; -1 matches none of the items the tests insert.
  LPARAM m_refuse = -1;
  LPARAM m_noRename = -1;
  bool m_acceptRename = false;
  std::u16string m_endedWith;
  std::vector<LPARAM> m_deleted;
  std::vector<LPARAM> m_selected;
};

TEST_F(ControlsTest, TreeLoadsChildrenWhenOpenedAndDropsThemWhenClosed) {
  CLazyTreeDialog dialog;
  dialog.Run([](CHostDialog& host) {
    auto& d = static_cast<CLazyTreeDialog&>(host);
    ASSERT_TRUE(d.m_tree.SubclassDlgItem(kTree, d.GetSafeHwnd()));
    const HTREEITEM root = d.Insert(TVI_ROOT, 1);
    const HTREEITEM other = d.Insert(TVI_ROOT, 2);
    ASSERT_NE(root, 0u);
    EXPECT_TRUE(d.m_tree.ItemHasChildren(root)) << "the callback promises children before any exist";
    EXPECT_EQ(d.m_tree.GetChildItem(root), 0u);

    // Opening by code loads the level as the user's click would.
    ASSERT_TRUE(d.m_tree.Expand(root, TVE_EXPAND));
    const HTREEITEM first = d.m_tree.GetChildItem(root);
    ASSERT_NE(first, 0u);
    // From the rule in the expanding handler: 1 * 10 + 100 + 0 = 110, and 111 for the second
    // child.
    EXPECT_EQ(d.m_tree.GetItemData(first), 110u);
    EXPECT_EQ(d.m_tree.GetItemData(d.m_tree.GetNextSiblingItem(first)), 111u);
    EXPECT_FALSE(d.m_tree.ItemHasChildren(first)) << "leaves answer 0 children";
    EXPECT_EQ(d.m_tree.GetParentItem(first), root);
    EXPECT_EQ(d.m_tree.GetItemState(root, TVIS_EXPANDED), TVIS_EXPANDED);
    // The two top items and the two children just loaded.
    EXPECT_EQ(d.m_tree.GetCount(), 4u);

    // A user's click takes the same road.
    auto* widget = qobject_cast<QTreeWidget*>(vorWidgetFromHandle(d.m_tree.GetSafeHwnd()));
    ASSERT_NE(widget, nullptr);
    // Closing through the Qt widget has to reach the parent's expanded handler, which then deletes
    // both children.
    widget->topLevelItem(0)->setExpanded(false);
    EXPECT_EQ(d.m_tree.GetChildItem(root), 0u);
    // First to last, because the handler keeps taking the first child until none is left.
    EXPECT_EQ(d.m_deleted, (std::vector<LPARAM>{110, 111}));
    EXPECT_EQ(d.m_tree.GetItemText(first), u"") << "a deleted item's handle is rejected";
    EXPECT_FALSE(d.m_tree.SetItemData(first, 5));

    // From here on the item with data 2, which is `other`, can be opened neither by code nor by
    // the widget.
    d.m_refuse = 2;
    EXPECT_FALSE(d.m_tree.Expand(other, TVE_EXPAND));
    EXPECT_EQ(d.m_tree.GetItemState(other, TVIS_EXPANDED), 0u);
    widget->topLevelItem(1)->setExpanded(true);
    EXPECT_FALSE(widget->topLevelItem(1)->isExpanded()) << "a refused click closes the item again";
  });
  // The opening and the closing of the first item give two.
  EXPECT_GE(dialog.Count(TVN_ITEMEXPANDEDW), 2u);
}

TEST_F(ControlsTest, TreeDeletesChildrenFirstAndMovesTheSelection) {
  CLazyTreeDialog dialog;
  dialog.Run([](CHostDialog& host) {
    auto& d = static_cast<CLazyTreeDialog&>(host);
    ASSERT_TRUE(d.m_tree.SubclassDlgItem(kTree, d.GetSafeHwnd()));
    const HTREEITEM root = d.Insert(TVI_ROOT, 1);
    d.Insert(TVI_ROOT, 2);
    ASSERT_TRUE(d.m_tree.Expand(root, TVE_EXPAND));
    const HTREEITEM child = d.m_tree.GetChildItem(root);
    ASSERT_TRUE(d.m_tree.SelectItem(child));
    EXPECT_EQ(d.m_tree.GetSelectedItem(), child);
    EXPECT_EQ(d.m_selected.back(), 110);
    // Leaves only the deletions that DeleteItem causes below.
    d.m_deleted.clear();
    ASSERT_TRUE(d.m_tree.DeleteItem(root));
    // The children go before their parent, and the last child before the first: 111, 110, then 1.
    EXPECT_EQ(d.m_deleted, (std::vector<LPARAM>{111, 110, 1}));
    // The selected child was deleted along with its parent, so the tree must not go on answering
    // its handle.
    EXPECT_NE(d.m_tree.GetSelectedItem(), child);
    EXPECT_EQ(d.m_tree.GetCount(), 1u);
    // The handle of a deleted item is refused, not looked up again.
    EXPECT_FALSE(d.m_tree.DeleteItem(root));
    EXPECT_TRUE(d.m_tree.DeleteAllItems());
    EXPECT_EQ(d.m_tree.GetCount(), 0u);
    EXPECT_EQ(d.m_tree.GetRootItem(), 0u);
  });
}

TEST_F(ControlsTest, TreeSortKeepsOpenItemsOpen) {
  CLazyTreeDialog dialog;
  dialog.Run([](CHostDialog& host) {
    auto& d = static_cast<CLazyTreeDialog&>(host);
    ASSERT_TRUE(d.m_tree.SubclassDlgItem(kTree, d.GetSafeHwnd()));
    // The order 3, 1, 2 differs from the descending one wanted below, so the sort has to move
    // something.
    const HTREEITEM three = d.Insert(TVI_ROOT, 3);
    d.Insert(TVI_ROOT, 1);
    d.Insert(TVI_ROOT, 2);
    ASSERT_TRUE(d.m_tree.Expand(three, TVE_EXPAND));
    // Descending by data.
    ASSERT_TRUE(d.m_tree.SortChildrenCB(TVI_ROOT, [](LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }, 0));
    std::vector<DWORD_PTR> order;
    for (HTREEITEM item = d.m_tree.GetRootItem(); item != 0; item = d.m_tree.GetNextSiblingItem(item)) {
      order.push_back(d.m_tree.GetItemData(item));
    }
    EXPECT_EQ(order, (std::vector<DWORD_PTR>{3, 2, 1}));
    EXPECT_EQ(d.m_tree.GetItemState(three, TVIS_EXPANDED), TVIS_EXPANDED);
    // Had the sort closed the item on the way, the expanded handler would have deleted these
    // children.
    EXPECT_NE(d.m_tree.GetChildItem(three), 0u);

    std::u16string b = u"beta";
    std::u16string a = u"Alpha";
    // "beta" goes in first and "Alpha" must still land before it. Both sort ahead of "item 130"
    // and "item 131", so "Alpha" becomes the first child.
    const HTREEITEM sortedB = d.m_tree.InsertItem(b.c_str(), -1, -1, three, TVI_SORT);
    const HTREEITEM sortedA = d.m_tree.InsertItem(a.c_str(), -1, -1, three, TVI_SORT);
    EXPECT_EQ(d.m_tree.GetChildItem(three), sortedA);
    EXPECT_NE(sortedB, 0u);
    EXPECT_EQ(d.m_tree.InsertItem(u"x", -1, -1, three, 0xABCDu), 0u) << "an unknown position is refused";
  });
}

TEST_F(ControlsTest, TreeLabelEditsAskTheParent) {
  CLazyTreeDialog dialog;
  dialog.Run([](CHostDialog& host) {
    auto& d = static_cast<CLazyTreeDialog&>(host);
    ASSERT_TRUE(d.m_tree.SubclassDlgItem(kTree, d.GetSafeHwnd()));
    const HTREEITEM locked = d.Insert(TVI_ROOT, 5);
    const HTREEITEM free = d.Insert(TVI_ROOT, 6);
    d.m_noRename = 5;
    // The parent answers the begin notification with TRUE for data 5, so no edit starts.
    EXPECT_FALSE(d.m_tree.EditLabel(locked));
    auto* widget = qobject_cast<QTreeWidget*>(vorWidgetFromHandle(d.m_tree.GetSafeHwnd()));
    ASSERT_NE(widget, nullptr);

    struct Case {
      bool accept;
      bool cancel;
      const char16_t* expectedText;
      const char16_t* expectedEnd;
    };
    // The cases build on one another: the refused edit leaves "item 6", the accepted one makes it
    // "renamed", and the cancelled one must leave that text in place.
    const Case cases[] = {
        {false, false, u"item 6", u"renamed"},       // refused: the item keeps its text
        {true, false, u"renamed", u"renamed"},       // taken
        {true, true, u"renamed", u"<cancelled>"},    // Escape
    };
    for (const Case& c : cases) {
      d.m_acceptRename = c.accept;
      ASSERT_TRUE(d.m_tree.EditLabel(free));
      // The line edit is a child of the tree only while a label is being edited, so it is looked
      // up again for each case.
      auto* editor = widget->findChild<QLineEdit*>();
      ASSERT_NE(editor, nullptr);
      editor->setText(QStringLiteral("renamed"));
      QTest::keyClick(editor, c.cancel ? Qt::Key_Escape : Qt::Key_Return);
      QCoreApplication::processEvents();  // the item delegate commits through a queued call
      EXPECT_EQ(d.m_endedWith, c.expectedEnd);
      EXPECT_EQ(d.m_tree.GetItemText(free), c.expectedText);
      // Deletes the finished editor now; otherwise the next case's findChild could come upon the
      // old one.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  });
}

}  // namespace
