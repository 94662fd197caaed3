// A link control: its address opens with the desktop's opener and the dialog hears the click.
#include <QLabel>

#include <array>

#include "suite/uibase/CBaseDlg.h"
#include "suite/uibase/CHyperLink.h"
#include "suite/uibase/CVorImageList.h"
#include "tests/suite/uibase/UiBaseTestSupport.h"

namespace {

// Runs a modal dialog with a link control, clicks the link from inside it, and checks that the
// address reaches the opener program and that the dialog gets BN_CLICKED. OnInitDialog posts
// WM_RUN, whose handler in WindowProc emits the label's signal and ends the dialog. The opener is
// a script, named through VORSHELL_OPEN, that appends its arguments to a file the test reads after
// both dialogs. A last test tries the image list alone.
constexpr UINT kLink = 1030;
constexpr UINT WM_RUN = WM_USER + 52;

constexpr std::array<ControlTemplate, 2> kControls = {{
    {kLink, ControlKind::HyperLink, u"Help", 10, 10, 100, 20, 0},
    {IDCANCEL, ControlKind::PushButton, u"Cancel", 10, 40, 80, 28, 0},
}};
constexpr DialogTemplate kTemplate{9300, u"Link", 120, 80, false, kControls};

class CLinkDialog : public CBaseDlg {
public:
  explicit CLinkDialog(std::u16string url) : CBaseDlg(&kTemplate, 0, nullptr), m_url(std::move(url)) {}

  BOOL OnInitDialog() override {
    const BOOL result = CBaseDlg::OnInitDialog();
    m_link.SetURL(m_url);
    PostMessageW(GetSafeHwnd(), WM_RUN, 0, 0);
    return result;
  }
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, kLink, m_link); }
  // Returns true for whatever command arrives, so none is passed on to CBaseDlg from here.
  bool OnCommand(WORD id, WORD code, HWND) override {
    if (id == kLink && code == BN_CLICKED) ++m_clicks;
    return true;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RUN) {
      auto* label = qobject_cast<QLabel*>(vorWidgetFromHandle(GetDlgItem(kLink)));
      // The signal carries "#", so the address that reaches the opener has to come from SetURL.
      if (label != nullptr) emit label->linkActivated(QStringLiteral("#"));
      EndDialog(IDOK);
      return 0;
    }
    return CBaseDlg::WindowProc(message, wParam, lParam);
  }

  CHyperLink m_link;
  std::u16string m_url;
  int m_clicks = 0;
};

class CHyperLinkTest : public UiBaseTest {};

TEST_F(CHyperLinkTest, ClickOpensTheAddressAndTellsTheDialog) {
  const auto output = m_folder / "opened.txt";
  // The script appends with >>, so a second opening would add a line and break the exact
  // comparison at the end.
  const auto opener = WriteFile("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + output.string() + "\"\n", true);
  setenv("VORSHELL_OPEN", opener.c_str(), 1);
  {
    CLinkDialog dialog(u"https://example.org/guide?a=1&b=2");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_clicks, 1);
  }
  {
    CLinkDialog dialog(u"");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_clicks, 1) << "without an address the dialog still hears the click";
  }
  unsetenv("VORSHELL_OPEN");
  EXPECT_EQ(ReadFile(output), "https://example.org/guide?a=1&b=2\n") << "opened once, unchanged";
}

TEST_F(CHyperLinkTest, SuiteImageListCreatesOnce) {
  CVorImageList images;
  EXPECT_NE(images.Create(16, 16), FALSE);
  EXPECT_EQ(images.Create(16, 16), FALSE);
  EXPECT_EQ(images.GetIconSize().cx, 16);
}

}  // namespace
