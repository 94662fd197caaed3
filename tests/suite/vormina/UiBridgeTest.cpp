// What the device-access library shows and hands out through the user interface: message
// boxes (answered by the automation hook here), icons of sources and part types, and the
// resource module the host's application object gets.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <memory>
#include <string>

#include "platform/ui/Icons.h"
#include "platform/ui/MessageBox.h"
#include "suite/resources/Resources.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/TestPhones.h"

namespace {

// Building icons needs a Qt application object, so the suite makes one before its first test and
// shares it between the tests.
class UiBridgeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must outlast this function.
    static int argc = 1;
    static char name[] = "vorMinaUiBridgeTest";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process; one that already exists is used as it is.
    if (QGuiApplication::instance() == nullptr) {
      s_app = new QGuiApplication(argc, argv);
    }
  }
  static QGuiApplication* s_app;
};
QGuiApplication* UiBridgeTest::s_app = nullptr;

TEST_F(UiBridgeTest, MessageBoxGetsOnlyTheWindowsTypeBits) {
  struct SSeen {
    UINT type = 0;
    std::u16string text;
    std::u16string caption;
    int calls = 0;
  } seen;
  // The hook refers to the local variable seen, so it has to be taken out again before the test
  // returns.
  SetMessageBoxHook([&](HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
    ++seen.calls;
    seen.type = type;
    seen.text = text;
    seen.caption = caption;
    // The low four bits select the buttons. MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 4
    // (MB_YESNO) and answers IDNO; MB_ICONERROR is 0x10, which leaves 0 and answers IDOK.
    return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
  });
  EXPECT_EQ(vorMessageBoxW(0, u"Delete it?", u"Phone", MB_YESNO | MB_ICONQUESTION, nullptr), IDNO);
  EXPECT_EQ(seen.type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(seen.caption, u"Phone");
  EXPECT_EQ(vorMessageBoxW(0, u"It failed.", nullptr, MB_VOR_HELPLINK | MB_ICONERROR, u"https://help.invalid/dial"),
            IDOK);
  EXPECT_EQ(seen.type, MB_ICONERROR) << "the link flag is not a Windows type bit";
  EXPECT_EQ(seen.calls, 2);
  SetMessageBoxHook({});
}

TEST_F(UiBridgeTest, IconsAreNewHandlesTheCallerOwns) {
  const std::size_t before = vorLiveIconCount();
  for (DWORD type : {0x0103u, 0x0207u, 0x0119u, 0xFE05u}) {
    HICON icon = 0;
    ASSERT_EQ(vorGetItemIcon(VOR_ITEM_PART_ICON, type, &icon, 0), 0u) << type;
    EXPECT_FALSE(vorIconFromHandle(icon).isNull());
    EXPECT_TRUE(DestroyIcon(icon));
  }
  CTestPhones phones;
  phones.AddImage("icon", kTestPhoneDescription);
  HSOURCE handle = 0;
  ASSERT_EQ(vorOpenSource(&handle, phones.SourceIdByLabel(u"Test Phone")), 0u);
  HICON first = 0;
  HICON second = 0;
  DWORD size = sizeof first;
  ASSERT_EQ(vorGetParameter(handle, CAPABILITY_GLOBAL, SRCPROP_ICON, &first, &size), 0u);
  ASSERT_EQ(vorGetParameter(handle, CAPABILITY_GLOBAL, SRCPROP_ICON, &second, &size), 0u);
  // Two reads of the same property must give separate handles, so that destroying the first leaves
  // the second valid for its own DestroyIcon.
  EXPECT_NE(first, second);
  EXPECT_TRUE(DestroyIcon(first));
  EXPECT_TRUE(DestroyIcon(second));
  // The count was taken before the first icon was made, and the four part icons and both source
  // icons are destroyed by now, so any surplus would be an icon the library kept.
  EXPECT_EQ(vorLiveIconCount(), before) << "nothing is kept behind the caller's back";
  EXPECT_EQ(vorCloseSource(handle), 0u);
}

TEST_F(UiBridgeTest, ApplicationObjectGetsTheResourceModuleOnFirstUse) {
  ASSERT_EQ(fsInitLibrary(), 0u);
  EXPECT_EQ(g_App.GetResourceModule(), vorResourceModule());
  // Checked on its own because the comparison above would also hold if both sides were 0.
  EXPECT_NE(g_App.GetResourceModule(), 0u);
  EXPECT_EQ(fsFreeLibrary(), 0u);
}

}  // namespace
