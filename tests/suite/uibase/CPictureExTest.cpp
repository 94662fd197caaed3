// Animated pictures in a dialog's picture control.
#include <QLabel>
#include <QMovie>

#include <array>

#include "suite/uibase/CBaseDlg.h"
#include "suite/uibase/CPictureEx.h"
#include "tests/suite/uibase/UiBaseTestSupport.h"

namespace {

// Loads a small two-frame animation into a dialog's picture control and checks what the control
// and its label then hold. The dialog loads and draws in OnInitDialog, then posts WM_RUN to
// itself; that handler copies the label's and the picture's state into members and ends the
// dialog. The tests read those members after DoModal has returned. Unreadable files must leave the
// dialog running with an empty control, and a last test uses the picture class without a dialog.
constexpr UINT kPicture = 1080;
constexpr UINT WM_RUN = WM_USER + 51;

constexpr std::array<ControlTemplate, 2> kControls = {{
    {kPicture, ControlKind::Picture, nullptr, 10, 10, 32, 32, 0},
    {IDCANCEL, ControlKind::PushButton, u"Cancel", 10, 60, 80, 28, 0},
}};
constexpr DialogTemplate kTemplate{9200, u"Picture", 120, 100, false, kControls};

// A 1 x 1 GIF89a of two frames (black, then white), looping. QImageWriter cannot write GIFs.
std::string TwoFrameGif() {
  const unsigned char bytes[] = {
      'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,  // screen, 2-colour table
      0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                                      // black, white
      0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00,
      0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,                          // 100 ms
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,              // frame 1
      0x02, 0x02, 0x44, 0x01, 0x00,                                            // index 0
      0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,              // frame 2
      0x02, 0x02, 0x4C, 0x01, 0x00,                                            // index 1
      0x3B,
  };
  // The length is passed explicitly because the data contains zero bytes; a constructor taking
  // only the pointer would stop at the first of them.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class CPictureDialog : public CBaseDlg {
public:
  explicit CPictureDialog(std::u16string path) : CBaseDlg(&kTemplate, 0, nullptr), m_path(std::move(path)) {}

  BOOL OnInitDialog() override {
    // The base class goes first: Draw fails while no control is attached, and m_picture gets its
    // control through DoDataExchange.
    const BOOL result = CBaseDlg::OnInitDialog();
    m_loaded = m_picture.Load(m_path.c_str());
    // Draw is tried only after a successful load, so m_drawn stays FALSE for a file that could not
    // be read.
    if (m_loaded) m_drawn = m_picture.Draw();
    m_picture.SetBkColor(GetCtlBkColor());
    PostMessageW(GetSafeHwnd(), WM_RUN, 0, 0);
    return result;
  }

  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, kPicture, m_picture); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RUN) {
      auto* label = qobject_cast<QLabel*>(vorWidgetFromHandle(GetDlgItem(kPicture)));
      // The state is taken before EndDialog, while the label still exists. A null label counts as
      // having no movie, so a missing control shows up as a failed expectation and not as a crash.
      m_labelHasMovie = label != nullptr && label->movie() != nullptr;
      m_playing = m_picture.IsPlaying();
      m_frames = m_picture.GetFrameCount();
      EndDialog(IDOK);
      return 0;
    }
    return CBaseDlg::WindowProc(message, wParam, lParam);
  }

  CPictureEx m_picture;
  std::u16string m_path;
  BOOL m_loaded = FALSE;
  BOOL m_drawn = FALSE;
  bool m_labelHasMovie = false;
  bool m_playing = false;
  int m_frames = 0;
};

class CPictureExTest : public UiBaseTest {};

TEST_F(CPictureExTest, AnimationPlaysInTheBoundControl) {
  const auto gif = WriteFile("SendSMS.gif", TwoFrameGif());
  CPictureDialog dialog(gif.u16string());
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_loaded);
  EXPECT_TRUE(dialog.m_drawn);
  EXPECT_TRUE(dialog.m_labelHasMovie);
  EXPECT_TRUE(dialog.m_playing);
  EXPECT_EQ(dialog.m_frames, 2);
}

TEST_F(CPictureExTest, PicturesThatCannotBeReadLeaveTheControlEmpty) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file at all
  };
  // The last case keeps only the first 13 bytes, the first row of the array, so it starts like a
  // GIF but holds no colours and no frame.
  const Case cases[] = {
      {"missing file", ""},
      {"not a picture", "this is text, not a GIF"},
      {"header only", TwoFrameGif().substr(0, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty string selects a path that is never written; the folder is new for this test, so
    // absent.gif cannot exist.
    const auto path = c.bytes.empty() ? m_folder / "absent.gif" : WriteFile("broken.gif", c.bytes);
    CPictureDialog dialog(path.u16string());
    EXPECT_EQ(dialog.DoModal(), IDOK) << "the dialog runs without its picture";
    EXPECT_FALSE(dialog.m_loaded);
    EXPECT_FALSE(dialog.m_labelHasMovie);
    EXPECT_FALSE(dialog.m_playing);
  }
}

TEST_F(CPictureExTest, DrawNeedsAPictureAndAControl) {
  CPictureEx picture;
  EXPECT_FALSE(picture.Draw()) << "nothing loaded";
  const auto gif = WriteFile("Transfer.gif", TwoFrameGif());
  EXPECT_TRUE(picture.Load(gif.u16string().c_str()));
  EXPECT_FALSE(picture.Draw()) << "no control attached";
  // The picture loaded above is still held here, which is what lets the next check show that a
  // failing Load also discards it.
  EXPECT_FALSE(picture.Load(nullptr));
  EXPECT_FALSE(picture.IsLoaded()) << "a failed load drops the old picture";
  // The first call gives back CLR_DEFAULT because no colour was set before. Neither call needs a
  // picture or a control.
  EXPECT_EQ(picture.SetBkColor(RGB(1, 2, 3)), CLR_DEFAULT);
  EXPECT_EQ(picture.GetBkColor(), RGB(1, 2, 3));
}

}  // namespace
