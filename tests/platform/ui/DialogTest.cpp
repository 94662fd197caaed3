// Modal dialogs from a template: how they end, refusing to close, controls by id,
// notifications, re-entrancy.
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <array>
#include <atomic>
#include <thread>

#include "platform/ui/CDialog.h"
#include "platform/ui/CProgressCtrl.h"
#include "tests/platform/ui/TestDialogTemplate.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using namespace testdialog;

// Runs modal dialogs built from a template and checks what DoModal returns and what is left
// behind. CTestDialog records the calls it receives, and the tests steer it through callbacks: the
// automation hook gets the dialog's window, posts a private message to it, and WindowProc hands
// that message to a stored callback, which runs inside the modal loop. The hook has to be
// installed before DoModal, because DoModal returns only when the dialog has ended. TearDown
// removes the hook, so no lambda holding a finished test's locals stays installed.
constexpr UINT WM_PRIVATE = WM_USER + 213;
// Runs the test's action inside the modal loop, once the dialog shows.
constexpr UINT WM_ACT = WM_USER + 214;

// One OnCommand call, kept in arrival order so that tests can count notifications after the dialog
// has ended.
struct Command {
  WORD id;
  WORD code;
  HWND control;
};

// Members are public: tests set the switches and callbacks before DoModal and read the counters
// after it, when the window is gone but the object still exists.
class CTestDialog : public CDialog {
public:
  CTestDialog() : CDialog(&kTemplate, 0) {}

  // The edit control is looked up before the base call, so m_controlsAtInit proves the controls
  // already exist when initialisation starts.
  BOOL OnInitDialog() override {
    ++m_initCount;
    m_controlsAtInit = GetDlgItem(kEdit) != 0;
    if (m_endInInit) EndDialog(m_endInInit);
    return CDialog::OnInitDialog();
  }

  // Counts the request before deciding. With m_allowCancel false the base is not called, and that
  // alone keeps the dialog open.
  void OnCancel() override {
    ++m_cancelCount;
    if (m_allowCancel) CDialog::OnCancel();
  }

  // Only records, and never calls the base. The tests still expect a posted IDOK to end the
  // dialog, so that must not depend on this method.
  bool OnCommand(WORD id, WORD code, HWND control) override {
    m_commands.push_back({id, code, control});
    return true;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Counted and then passed on to the base, unlike the two private messages, which end here.
    if (message == WM_DESTROY) ++m_destroyCount;
    if (message == WM_PRIVATE) {
      // Nothing after this call may touch a member, because one test deletes the dialog inside the
      // callback.
      if (m_onPrivate) m_onPrivate(wParam);
      return 0;
    }
    if (message == WM_ACT) {
      // The nested test posts WM_PRIVATE + 1, which is this same value, to a dialog without
      // m_onAct. Calling an empty std::function would throw, so the check lets that message pass
      // without effect.
      if (m_onAct) m_onAct();
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

  std::size_t CountCommands(WORD id, WORD code) const {
    std::size_t count = 0;
    for (const Command& c : m_commands) count += (c.id == id && c.code == code) ? 1 : 0;
    return count;
  }

  int m_initCount = 0;
  int m_cancelCount = 0;
  int m_destroyCount = 0;
  // Result to end with during initialisation; 0 means carry on, so 0 itself cannot be tested as
  // such a result.
  int m_endInInit = 0;
  bool m_allowCancel = true;
  bool m_controlsAtInit = false;
  std::vector<Command> m_commands;
  std::function<void(WPARAM)> m_onPrivate;
  std::function<void()> m_onAct;
};

class DialogTest : public UiTest {
protected:
  void TearDown() override { SetDialogAutomationHook({}); }
};

TEST_F(DialogTest, EndsWithTheCodeOfEachWayOut) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR expected;
  };
  // Each row acts on the dialog's window in one way and names the result DoModal must give.
  // MAKEWPARAM puts the control id in the low word and the notification code in the high word, as
  // a real button click does.
  const Case cases[] = {
      {"posted IDOK", [](HWND d) { PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }, IDOK},
      {"posted IDCANCEL", [](HWND d) { PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }, IDCANCEL},
      {"close button", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, IDCANCEL},
      {"click on OK", [](HWND d) { PostMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }, IDOK},
      {"Escape", [](HWND d) { QTest::keyClick(vorWidgetFromHandle(GetDlgItem(d, kEdit)), Qt::Key_Escape); }, IDCANCEL},
      {"Enter on the default button", [](HWND d) { QTest::keyClick(vorWidgetFromHandle(GetDlgItem(d, kCheck)), Qt::Key_Return); }, IDOK},
      {"EndDialog from a handler", [](HWND d) { PostMessageW(d, WM_PRIVATE, 42, 0); }, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDialog dialog;
    // Serves the last row only: the 42 posted as wParam becomes the argument of EndDialog and so
    // the result of DoModal.
    dialog.m_onPrivate = [&](WPARAM code) { dialog.EndDialog(static_cast<int>(code)); };
    HWND seen = 0;
    // The action waits for WM_ACT instead of running in the hook, so the key presses, which QTest
    // delivers at once, arrive while the modal loop is running.
    dialog.m_onAct = [&] { c.act(dialog.GetSafeHwnd()); };
    SetDialogAutomationHook([&](HWND hwnd, UINT templateId) {
      // Kept outside the dialog, so the handle can still be tested once DoModal has returned.
      seen = hwnd;
      EXPECT_EQ(templateId, kTemplate.id);
      PostMessageW(hwnd, WM_ACT, 0, 0);
    });
    EXPECT_EQ(dialog.DoModal(), c.expected);
    EXPECT_EQ(dialog.m_initCount, 1);
    EXPECT_TRUE(dialog.m_controlsAtInit);
    EXPECT_EQ(dialog.m_destroyCount, 1);
    EXPECT_NE(seen, 0u);
    EXPECT_FALSE(IsWindow(seen)) << "the window is gone when DoModal returns";
  }
}

TEST_F(DialogTest, RefusedCancelKeepsTheDialogOpen) {
  CTestDialog dialog;
  dialog.m_allowCancel = false;
  bool openAfterRefusals = false;
  // Reached only if both refusals left the dialog running, since its message is posted last.
  // Visibility is read before EndDialog, while the dialog should still be open.
  dialog.m_onPrivate = [&](WPARAM) {
    openAfterRefusals = IsWindow(dialog.GetSafeHwnd()) && IsWindowVisible(dialog.GetSafeHwnd());
    dialog.EndDialog(IDOK);
  };
  SetDialogAutomationHook([](HWND hwnd, UINT) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageW(hwnd, WM_PRIVATE, 0, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // One call comes from WM_CLOSE and one from the IDCANCEL command, so both routes lead to
  // OnCancel.
  EXPECT_EQ(dialog.m_cancelCount, 2);
  EXPECT_TRUE(openAfterRefusals);
}

TEST_F(DialogTest, ControlsAreFoundByIdWithTheirTemplateState) {
  CTestDialog dialog;
  SetDialogAutomationHook([&](HWND hwnd, UINT) {
    // Walks the same array the dialog was built from, so a control added to the template is
    // checked here too.
    for (const ControlTemplate& control : kControls) {
      SCOPED_TRACE(control.id);
      const HWND item = GetDlgItem(hwnd, static_cast<int>(control.id));
      ASSERT_NE(item, 0u);
      EXPECT_EQ(GetDlgCtrlID(item), static_cast<int>(control.id));
      EXPECT_EQ(GetParent(item), hwnd);
      RECT rect;
      ASSERT_TRUE(GetClientRect(item, &rect));
      // Template sizes are compared with client sizes unscaled: the edit control's 200 by 24 must
      // come back as right 200 and bottom 24.
      EXPECT_EQ(rect.right, control.cx);
      const bool combo = control.kind == ControlKind::ComboBox || control.kind == ControlKind::DropDownList;
      if (combo) {
        EXPECT_LE(rect.bottom, control.cy) << "a combo box keeps at most its field's height";
      } else {
        EXPECT_EQ(rect.bottom, control.cy);
      }
    }
    // No control in the template has this id, so the lookup has to give 0 and not some other
    // window.
    EXPECT_EQ(GetDlgItem(hwnd, 4242), 0u);
    EXPECT_EQ(GetWindowTextString(GetDlgItem(hwnd, kEdit)), u"start");
    EXPECT_EQ(GetWindowTextString(GetDlgItem(hwnd, kLabel)), u"Label");
    EXPECT_EQ(GetWindowTextString(hwnd), u"Test dialog");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, kHidden)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, kEdit)));
    PostMessageW(hwnd, WM_PRIVATE, 0, 0);
  });
  // Both start as the opposite of what is expected, so the test fails if the callback never runs.
  bool visibility[2] = {true, false};
  dialog.m_onPrivate = [&](WPARAM) {
    visibility[0] = IsWindowVisible(dialog.GetDlgItem(kHidden));
    visibility[1] = IsWindowVisible(dialog.GetDlgItem(kEdit));
    dialog.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(visibility[0]) << "a hidden control stays hidden when the dialog shows";
  EXPECT_TRUE(visibility[1]);
}

TEST_F(DialogTest, ControlNotificationsReachTheDialog) {
  CTestDialog dialog;
  SetDialogAutomationHook([&](HWND hwnd, UINT) { PostMessageW(hwnd, WM_PRIVATE, 0, 0); });
  dialog.m_onPrivate = [&](WPARAM) {
    const HWND hwnd = dialog.GetSafeHwnd();
    const HWND edit = GetDlgItem(hwnd, kEdit);
    // Setting an edit control's text from code does notify, which gives the single EN_CHANGE; the
    // same call on the combo box below must not.
    SetWindowTextW(edit, u"typed");
    SendMessageW(GetDlgItem(hwnd, kCheck), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(hwnd, kCheck), BM_SETCHECK, BST_UNCHECKED, 0);  // no notification

    const HWND list = GetDlgItem(hwnd, kList);
    for (const char16_t* text : {u"one", u"two", u"three"}) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, CB_SETCURSEL, 0, 0);  // no notification
    // Selection starts at index 0, "one", so Down moves it to "two" and gives the one expected
    // CBN_SELCHANGE.
    QTest::keyClick(vorWidgetFromHandle(list), Qt::Key_Down);

    const HWND combo = GetDlgItem(hwnd, kCombo);
    QWidget* comboWidget = vorWidgetFromHandle(combo);
    comboWidget->setFocus();
    // An editable combo box may pass its focus to an inner widget, and the keys must go to
    // whichever takes the input. Two characters give two CBN_EDITCHANGE.
    QTest::keyClicks(comboWidget->focusProxy() != nullptr ? comboWidget->focusProxy() : comboWidget, u"ab"_qs);
    SetWindowTextW(combo, u"set by code");  // no notification
    dialog.EndDialog(IDOK);
  };
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.CountCommands(kEdit, EN_CHANGE), 1u);
  EXPECT_EQ(dialog.CountCommands(kCheck, BN_CLICKED), 1u);
  EXPECT_EQ(dialog.CountCommands(kList, CBN_SELCHANGE), 1u);
  EXPECT_EQ(dialog.CountCommands(kCombo, CBN_EDITCHANGE), 2u);
  EXPECT_EQ(dialog.CountCommands(kCombo, CBN_SELCHANGE), 0u);
  for (const Command& c : dialog.m_commands) {
    if (c.id == kEdit) {
      EXPECT_NE(c.control, 0u) << "lParam carries the control's window";
    }
  }
}

// The window is created and destroyed once, yet the hook never hears of it, because the dialog
// ended before it was shown.
TEST_F(DialogTest, EndDialogDuringInitNeverShowsTheDialog) {
  CTestDialog dialog;
  dialog.m_endInInit = 7;
  bool hookCalled = false;
  SetDialogAutomationHook([&](HWND, UINT) { hookCalled = true; });
  EXPECT_EQ(dialog.DoModal(), 7);
  EXPECT_FALSE(hookCalled);
  EXPECT_EQ(dialog.m_destroyCount, 1);
}

TEST_F(DialogTest, SecondDoModalOfARunningDialogIsRefused) {
  CTestDialog dialog;
  INT_PTR inner = 0;
  dialog.m_onPrivate = [&](WPARAM) {
    // Called from inside the running loop. It has to come back at once with -1 and leave the outer
    // run intact, so the EndDialog that follows still decides the outer result.
    inner = dialog.DoModal();
    dialog.EndDialog(IDOK);
  };
  SetDialogAutomationHook([](HWND hwnd, UINT) { PostMessageW(hwnd, WM_PRIVATE, 0, 0); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(inner, -1);
  // And it runs again once it has ended.
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DialogTest, NestedDialogsEndInnermostFirst) {
  CTestDialog outer;
  CTestDialog inner;
  std::vector<UINT> order;
  outer.m_onPrivate = [&](WPARAM) {
    // Replaces the hook before the inner dialog starts, so the cancel command goes to the inner
    // window and not to the outer one.
    SetDialogAutomationHook([&](HWND hwnd, UINT) { PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    // The outer dialog keeps receiving posted messages while the inner one runs.
    PostMessageW(outer.GetSafeHwnd(), WM_PRIVATE + 1, 0, 0);
    order.push_back(static_cast<UINT>(inner.DoModal()));
    outer.EndDialog(IDOK);
  };
  SetDialogAutomationHook([](HWND hwnd, UINT) { PostMessageW(hwnd, WM_PRIVATE, 0, 0); });
  order.push_back(static_cast<UINT>(outer.DoModal()));
  // The inner DoModal returns inside the outer's handler, so IDCANCEL is stored before the outer
  // result IDOK.
  EXPECT_EQ(order, (std::vector<UINT>{IDCANCEL, IDOK}));
}

TEST_F(DialogTest, DialogDeletedByItsOwnHandlerEndsSafely) {
  auto* dialog = new CTestDialog;
  HWND hwnd = 0;
  // The pointer is captured by value, and the test does not use it again once DoModal has
  // returned. A dialog that vanishes this way reports -1.
  dialog->m_onPrivate = [dialog](WPARAM) { delete dialog; };
  SetDialogAutomationHook([&](HWND d, UINT) {
    hwnd = d;
    PostMessageW(d, WM_PRIVATE, 0, 0);
  });
  EXPECT_EQ(dialog->DoModal(), -1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DialogTest, WorkerDrivesProgressAndEndsTheDialogByMessages) {
  CTestDialog dialog;
  std::thread worker;
  int positionAtEnd = -1;
  dialog.m_onPrivate = [&](WPARAM result) {
    positionAtEnd = CProgressCtrl(dialog.GetDlgItem(kProgress)).GetPos();
    dialog.EndDialog(static_cast<int>(result));
  };
  SetDialogAutomationHook([&](HWND hwnd, UINT) {
    // The window handle is copied into the thread because the hook's parameter is gone once the
    // hook returns.
    worker = std::thread([hwnd] {
      const HWND bar = GetDlgItem(hwnd, kProgress);
      SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 6));
      // SendMessageW returns after the bar has handled each position, so all six are in place
      // before WM_PRIVATE is posted. The callback then reads 6, and the posted 1 becomes the
      // dialog's result.
      for (WPARAM i = 1; i <= 6; ++i) SendMessageW(bar, PBM_SETPOS, i, 0);
      SetWindowTextW(GetDlgItem(hwnd, kLabel), u"6 of 6");
      PostMessageW(hwnd, WM_PRIVATE, 1, 0);
    });
  });
  EXPECT_EQ(dialog.DoModal(), 1);
  // Joined only after DoModal: the worker's messages need this thread's modal loop to handle them.
  worker.join();
  EXPECT_EQ(positionAtEnd, 6);
}

TEST_F(DialogTest, DialogWithoutTemplateFails) {
  CDialog dialog(nullptr, 0);
  EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace

namespace {

constexpr UINT kNameLabel = 2001;
constexpr UINT kNameEdit = 2002;
constexpr UINT kPlainLabel = 2003;
constexpr UINT kPlainEdit = 2004;
// Order matters here: a mnemonic leads to the control that follows its label, so each label stands
// directly before its edit control.
constexpr std::array<ControlTemplate, 5> kMnemonicControls = {{
    {kNameLabel, ControlKind::Static, u"&Name:", 10, 10, 80, 20, 0},
    {kNameEdit, ControlKind::Edit, u"", 100, 10, 150, 24, 0},
    {kPlainLabel, ControlKind::Static, u"Fish && chips", 10, 40, 80, 20, 0},
    {kPlainEdit, ControlKind::Edit, u"", 100, 40, 150, 24, 0},
    {IDOK, ControlKind::DefPushButton, u"OK", 170, 80, 80, 28, 0},
}};
// Large enough for all five controls: the OK button ends at 170 + 80 = 250 across and 80 + 28 =
// 108 down.
constexpr DialogTemplate kMnemonicTemplate{9002, u"Mnemonics", 260, 120, false, kMnemonicControls};

}  // namespace

// A label's "&" is a key that focuses the control after it (and is drawn underlined, not as a
// literal "&"); a doubled "&&" is a plain ampersand and binds nothing.
TEST_F(DialogTest, ALabelsMnemonicLeadsToTheNextControl) {
  CDialog dialog(&kMnemonicTemplate, 0);
  QLabel* nameLabel = nullptr;
  QLabel* plainLabel = nullptr;
  QWidget* nameEdit = nullptr;
  SetDialogAutomationHook([&](HWND hwnd, UINT) {
    // The cast gives null for a widget that is not a QLabel, and only a QLabel has a buddy to
    // inspect.
    nameLabel = qobject_cast<QLabel*>(vorWidgetFromHandle(GetDlgItem(hwnd, kNameLabel)));
    plainLabel = qobject_cast<QLabel*>(vorWidgetFromHandle(GetDlgItem(hwnd, kPlainLabel)));
    nameEdit = vorWidgetFromHandle(GetDlgItem(hwnd, kNameEdit));
    ASSERT_NE(nameLabel, nullptr);
    ASSERT_NE(plainLabel, nullptr);
    EXPECT_EQ(nameLabel->buddy(), nameEdit);
    EXPECT_EQ(plainLabel->buddy(), nullptr);
    EXPECT_EQ(GetWindowTextString(GetDlgItem(hwnd, kNameLabel)), u"&Name:") << "the text keeps its mark";
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Rules out a buddy comparison that passed only because both sides were null.
  EXPECT_NE(nameEdit, nullptr);
}
