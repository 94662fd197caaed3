// The dialog base: input histories, layout helpers, resizing and help.
#include <QCoreApplication>
#include <QTest>

#include <array>
#include <functional>

#include "platform/ui/CComboBox.h"
#include "platform/win/TextConv.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/Support.h"
#include "suite/uibase/CBaseDlg.h"
#include "tests/suite/uibase/UiBaseTestSupport.h"

namespace {

// Drives the dialog base class through a small real dialog. A probe subclass opens it modally,
// runs a test body from inside its message loop and then closes it, so the helpers work on live
// controls. Input histories are checked in the combo box and through the settings, and the layout
// helpers by the rectangles they leave. The bodies run before DoModal returns, so they may use the
// test's local variables by reference.
constexpr UINT kCombo = 1032;
constexpr UINT kEdit = 1077;
constexpr UINT kButton = 1027;
// A private message, above WM_USER so that it doesn't collide with the system's own. The hook
// posts it and WindowProc answers it by running the body.
constexpr UINT WM_RUN = WM_USER + 50;

// The four numbers after the text are left, top, width and height. The layout test relies on them:
// the edit field at 10, 50 with size 200 by 24 ends at 210, 74.
constexpr std::array<ControlTemplate, 5> kControls = {{
    {kCombo, ControlKind::ComboBox, u"", 10, 10, 200, 24, 0},
    {kEdit, ControlKind::Edit, u"", 10, 50, 200, 24, 0},
    {kButton, ControlKind::PushButton, u"Add", 220, 50, 80, 24, 0},
    {IDOK, ControlKind::DefPushButton, u"OK", 120, 120, 80, 28, 0},
    {IDCANCEL, ControlKind::PushButton, u"Cancel", 210, 120, 80, 28, 0},
}};
constexpr DialogTemplate kTemplate{9100, u"Base", 320, 160, true, kControls};

// Runs a body inside the dialog's loop and exposes the protected helpers to it.
class CProbeDialog : public CBaseDlg {
public:
  explicit CProbeDialog(const char* topic = nullptr) : CBaseDlg(&kTemplate, 0, topic) {}

  // Blocks until the body has run. The body must be stored and the hook set before DoModal, which
  // returns only after WindowProc ends the dialog. The hook is global, so it is cleared afterwards
  // and later dialogs don't receive the message.
  void Run(std::function<void(CProbeDialog&)> body) {
    m_body = std::move(body);
    // Posted and not called directly, so the body waits in the queue until the dialog's loop
    // handles it.
    SetDialogAutomationHook([](HWND hwnd, UINT) { PostMessageW(hwnd, WM_RUN, 0, 0); });
    DoModal();
    SetDialogAutomationHook({});
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RUN) {
      m_body(*this);
      // Without this the modal loop would go on and Run would never return.
      EndDialog(IDOK);
      return 0;
    }
    return CBaseDlg::WindowProc(message, wParam, lParam);
  }

  // Records each reported change as a pair, in order, for the test to compare once the dialog has
  // closed.
  void SizeChanged(int dx, int dy) override { m_sizes.push_back({dx, dy}); }

  BOOL OnInitDialog() override {
    const BOOL result = CBaseDlg::OnInitDialog();
    // Measured after the base class has done its setup but before the first show, to check that
    // the coordinates are already right at that point.
    m_rectAtInit = GetItemRect(kEdit, m_editAtInit);
    return result;
  }

  using CBaseDlg::EnableItem;
  using CBaseDlg::FillCombo;
  using CBaseDlg::GetComboText;
  using CBaseDlg::GetItemRect;
  using CBaseDlg::MoveResizeItem;
  using CBaseDlg::ShowItem;
  using CBaseDlg::StoreCombo;

  std::vector<std::u16string> Items() {
    CComboBox combo(GetDlgItem(kCombo));
    std::vector<std::u16string> items;
    for (int i = 0; i < combo.GetCount(); ++i) items.push_back(combo.GetLBText(i));
    return items;
  }

  // Replaces the whole list: old entries are removed first, and the new ones are added in the
  // given order.
  void SetItems(const std::vector<std::u16string>& items) {
    CComboBox combo(GetDlgItem(kCombo));
    combo.ResetContent();
    for (const std::u16string& item : items) combo.AddString(item.c_str());
  }

  std::function<void(CProbeDialog&)> m_body;
  std::vector<std::pair<int, int>> m_sizes;
  BOOL m_rectAtInit = FALSE;
  RECT m_editAtInit;
};

class CBaseDlgTest : public UiBaseTest {};

TEST_F(CBaseDlgTest, ComboTextGoesFirstInTheHistory) {
  // Each case gives the list before the call, the text in the edit field, the limit and the list
  // expected after it. The typed text goes to the front, entries equal to it apart from case are
  // dropped, and the end is cut to the limit: 1, 2, 3, 4 with a typed 5 and a limit of 3 leaves 5,
  // 1, 2. Empty text or a limit of 0 changes nothing in the list.
  struct Case {
    const char* name;
    std::vector<std::u16string> before;
    std::u16string typed;
    int count;
    std::vector<std::u16string> after;
  };
  const Case cases[] = {
      {"new text first", {u"111", u"222"}, u"333", 10, {u"333", u"111", u"222"}},
      {"repeat moves to the front", {u"111", u"222", u"333"}, u"333", 10, {u"333", u"111", u"222"}},
      {"duplicates ignoring case go", {u"Novak", u"x", u"NOVAK"}, u"novak", 10, {u"novak", u"x"}},
      {"at most count", {u"1", u"2", u"3", u"4"}, u"5", 3, {u"5", u"1", u"2"}},
      {"count of ten", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}, u"new", 10,
       {u"new", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}},
      {"empty text leaves the list", {u"1", u"2"}, u"", 10, {u"1", u"2"}},
      {"count 0 leaves the list", {u"1", u"2"}, u"3", 0, {u"1", u"2"}},
      {"prefix is not a duplicate", {u"12345"}, u"123", 10, {u"123", u"12345"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each case, so no list or text carries over from the one before.
    CProbeDialog dialog;
    dialog.Run([&](CProbeDialog& d) {
      d.SetItems(c.before);
      SetWindowTextW(d.GetDlgItem(kCombo), c.typed.c_str());
      WCHAR buffer[64];
      // The result is the length of the text without the terminator, even when the list is left
      // alone.
      EXPECT_EQ(d.GetComboText(kCombo, buffer, 64, c.count), static_cast<int>(c.typed.size()));
      EXPECT_EQ(std::u16string(buffer), c.typed);
      EXPECT_EQ(d.Items(), c.after);
      EXPECT_EQ(GetWindowTextString(d.GetDlgItem(kCombo)), c.typed) << "the edit field keeps the text";
    });
  }
}

TEST_F(CBaseDlgTest, ComboTextIsCutToTheBuffer) {
  CProbeDialog dialog;
  dialog.Run([](CProbeDialog& d) {
    SetWindowTextW(d.GetDlgItem(kCombo), u"+420123456789");
    // Five units hold four characters and the terminator, so only "+420" fits.
    WCHAR buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(d.GetComboText(kCombo, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"+420");
    EXPECT_EQ(d.Items(), (std::vector<std::u16string>{u"+420123456789"})) << "the history keeps the whole text";
    WCHAR none[4] = {u'x'};
    // An unknown control gives -1, and the buffer is still made an empty string so that callers
    // can read it.
    EXPECT_EQ(d.GetComboText(4242, none, 4), -1);
    EXPECT_EQ(none[0], 0);
  });
}

TEST_F(CBaseDlgTest, HistoriesRoundTripThroughTheSettings) {
  {
    CProbeDialog dialog;
    dialog.Run([](CProbeDialog& d) {
      // A nonzero result means failure, and 0 means success. The fixture's settings must hold no
      // dial history at this point.
      EXPECT_NE(d.FillCombo(kCombo, SK_DIAL_HISTORY), 0u) << "nothing stored yet";
      d.SetItems({u"+420 111", u"Anna (222)", u"*101#"});
      EXPECT_EQ(d.StoreCombo(kCombo, SK_DIAL_HISTORY), 0u);
    });
  }
  // A second dialog after the first is gone, so the entries can only have come from the settings.
  CProbeDialog dialog;
  dialog.Run([](CProbeDialog& d) {
    // Set before the list is filled, to show that FillCombo leaves the text in the edit field
    // alone.
    SetWindowTextW(d.GetDlgItem(kCombo), u"typed first");
    EXPECT_EQ(d.FillCombo(kCombo, SK_DIAL_HISTORY), 0u);
    EXPECT_EQ(d.Items(), (std::vector<std::u16string>{u"+420 111", u"Anna (222)", u"*101#"}));
    EXPECT_EQ(GetWindowTextString(d.GetDlgItem(kCombo)), u"typed first");
    EXPECT_NE(d.FillCombo(4242, SK_DIAL_HISTORY), 0u);
  });
}

TEST_F(CBaseDlgTest, ItemsMoveGrowHideAndDisable) {
  CProbeDialog dialog;
  dialog.Run([](CProbeDialog& d) {
    // Before the dialog showed, rectangles were already in client coordinates.
    ASSERT_TRUE(d.m_rectAtInit);
    EXPECT_EQ(d.m_editAtInit.left, 10);
    EXPECT_EQ(d.m_editAtInit.top, 50);
    RECT rect;
    ASSERT_TRUE(d.GetItemRect(kEdit, rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 210);
    EXPECT_EQ(rect.bottom, 74);
    // The four numbers are changes, not new values: left 10 + 5 = 15, top 50 + 7 = 57, width 200 +
    // 20 = 220. The height would be 24 - 30 = -6 and is held at 0.
    ASSERT_TRUE(d.MoveResizeItem(kEdit, 5, 7, 20, -30, TRUE));
    ASSERT_TRUE(d.GetItemRect(kEdit, rect));
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 57);
    EXPECT_EQ(rect.right - rect.left, 220);
    EXPECT_EQ(rect.bottom - rect.top, 0) << "a size never goes below 0";
    // No control has the id 4242, so each helper must report failure for it.
    EXPECT_FALSE(d.GetItemRect(4242, rect));
    EXPECT_FALSE(d.MoveResizeItem(4242, 1, 1, 1, 1, FALSE));

    EXPECT_TRUE(d.EnableItem(kButton, FALSE));
    EXPECT_FALSE(IsWindowEnabled(d.GetDlgItem(kButton)));
    EXPECT_TRUE(d.ShowItem(kButton, FALSE));
    EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(kButton)));
    EXPECT_TRUE(d.ShowItem(kButton, TRUE));
    EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(kButton)));
    EXPECT_FALSE(d.EnableItem(4242, TRUE));
  });
}

TEST_F(CBaseDlgTest, ResizingReportsTheChange) {
  CProbeDialog dialog;
  dialog.Run([](CProbeDialog& d) {
    QCoreApplication::processEvents();  // the first show is not a change
    RECT frame;
    ASSERT_TRUE(GetWindowRect(d.GetSafeHwnd(), &frame));
    // MoveWindow takes the outer size, so 40 and 25 are added to the measured frame and the client
    // area grows by as much.
    MoveWindow(d.GetSafeHwnd(), frame.left, frame.top, frame.right - frame.left + 40, frame.bottom - frame.top + 25, TRUE);
    // Lets the first resize be delivered before the second, so that the two are reported
    // separately.
    QCoreApplication::processEvents();
    // Counted from the original frame again: the width goes from +40 to +30, a change of -10, and
    // the height stays.
    MoveWindow(d.GetSafeHwnd(), frame.left, frame.top, frame.right - frame.left + 30, frame.bottom - frame.top + 25, TRUE);
    QCoreApplication::processEvents();
  });
  EXPECT_EQ(dialog.m_sizes, (std::vector<std::pair<int, int>>{{40, 25}, {-10, 0}}));
}

TEST_F(CBaseDlgTest, HelpAddressCarriesTheTopicSafely) {
  EXPECT_EQ(CBaseDlg::BuildHelpUrl("dial"), u"") << "no help host, no help";
  // Stored with a slash at the end, yet the address below has only one slash before "redirect".
  // The F1 test stores the host without it and expects the same form.
  ASSERT_EQ(CSettingsManager::GetInstance().WriteString("HelpHost", u"https://help.example.org/"), 0u);
  // Taken from the running locale, so the test passes in a Czech environment as well as in an
  // English one.
  const std::u16string language = basGetLanguage() == 1029 ? u"cz" : u"en";
  EXPECT_EQ(CBaseDlg::BuildHelpUrl("dial"), u"https://help.example.org/redirect/?to=HELP&LANG=" + language + u"&KEY=dial");
  // The characters &, = and space are percent-encoded, so a topic can't add or replace a parameter
  // of the address.
  EXPECT_EQ(CBaseDlg::BuildHelpUrl("a&to=x y"),
            u"https://help.example.org/redirect/?to=HELP&LANG=" + language + u"&KEY=a%26to%3Dx%20y");
  EXPECT_EQ(CBaseDlg::BuildHelpUrl(""), u"");
}

TEST_F(CBaseDlgTest, F1OpensTheTopicWithTheDesktopOpener) {
  const auto output = m_folder / "opened.txt";
  const auto opener = WriteFile("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + output.string() + "\"\n", true);
  setenv("VORSHELL_OPEN", opener.c_str(), 1);
  ASSERT_EQ(CSettingsManager::GetInstance().WriteString("HelpHost", u"https://help.example.org"), 0u);
  CProbeDialog dialog("findcontact");
  // The key goes to the edit field and not to the dialog, because F1 must work while a child
  // control has the focus.
  dialog.Run([](CProbeDialog& d) { QTest::keyClick(vorWidgetFromHandle(d.GetDlgItem(kEdit)), Qt::Key_F1); });
  unsetenv("VORSHELL_OPEN");
  const std::string opened = ReadFile(output);
  EXPECT_NE(opened.find("https://help.example.org/redirect/?to=HELP&LANG="), std::string::npos) << opened;
  EXPECT_NE(opened.find("&KEY=findcontact"), std::string::npos) << opened;
}

TEST_F(CBaseDlgTest, UnknownTemplateIdFails) {
  // No template has this id, so DoModal must return -1 at once and not open a window.
  CBaseDlg dialog(0xFFFFu, 0, nullptr);
  EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
