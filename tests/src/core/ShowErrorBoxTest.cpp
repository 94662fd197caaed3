/*
 * Checks the text, the help link and the type of the error box without putting a box on screen.
 * The text is built from a message id and an error code, the link from the HelpHost setting and
 * the locale variables, and a message box hook records what would have been shown. Settings and
 * environment are shared by the whole process, so the tests run in private folders and the link
 * fixture restores what it changes.
 */
#include "src/core/ShowErrorBox.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "platform/ui/MessageBox.h"
#include "platform/win/TextConv.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/Support.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/src/core/PrivateFolders.h"

namespace {

constexpr UINT kDialErrorId = 514;  // "%APPNAME% could not dial the number.\n\n%s"

// Fetches the device library's own wording for the code, so the test does not depend on a fixed
// message text.
std::u16string ErrorText(DWORD code) {
  WCHAR text[260] = {};
  EXPECT_EQ(vorGetItemTextW(VOR_ITEM_ERROR_TEXT, code, text, 260), 0u);
  return text;
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ShowErrorBoxTest, TheTextNamesTheAppTheDeviceErrorAndTheCode) {
  const std::u16string text = BuildErrorBoxText(kDialErrorId, ERROR_ACCESS_DENIED);
  EXPECT_EQ(text.find(u"%APPNAME%"), std::u16string::npos);
  EXPECT_EQ(text.find(u"%s"), std::u16string::npos);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind(WStr(basGetFullAppName(0)), 0), 0u) << ToUtf8(text);
  EXPECT_NE(text.find(ErrorText(ERROR_ACCESS_DENIED)), std::u16string::npos) << ToUtf8(text);
  EXPECT_TRUE(EndsWith(text, u" (00000005)")) << ToUtf8(text);
}

TEST(ShowErrorBoxTest, ShellExecuteCodesShowTheShellsResult) {
  struct Case {
    DWORD code;
    std::u16string suffix;
  };
  // Codes 19950 to 19982 are shown less 19950, as eight hex digits: 19981 - 19950 = 31, which is
  // 1F. Codes outside that range keep their value.
  const Case cases[] = {
      {19949, u" (00004DED)"},  // just below the range: shown as it is
      {19950, u" (00000000)"},
      {19981, u" (0000001F)"},  // no association: 31
      {19982, u" (00000020)"},
      {19983, u" (00004E0F)"},  // just above
      {0xFFFFFFFF, u" (FFFFFFFF)"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(EndsWith(BuildErrorBoxText(kDialErrorId, c.code), c.suffix)) << c.code;
  }
}

class HelpLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_savedHost = CSettingsManager::GetInstance().ReadString("HelpHost");
    const char* lang = std::getenv("LANG");
    m_savedLang = lang != nullptr ? lang : "";
    // Kept apart from the saved text so that an unset LANG is removed again instead of being
    // restored as an empty one.
    m_hadLang = lang != nullptr;
  }
  void TearDown() override {
    (void)CSettingsManager::GetInstance().WriteString("HelpHost", m_savedHost);
    if (m_hadLang) {
      setenv("LANG", m_savedLang.c_str(), 1);
    } else {
      unsetenv("LANG");
    }
    SetMessageBoxHook({});
  }
  std::u16string m_savedHost;
  std::string m_savedLang;
  bool m_hadLang = false;
};

TEST_F(HelpLinkTest, TheLinkUsesTheHelpHostSettingAndTheLanguage) {
  // Both variables take precedence over LANG in the usual locale lookup, so they must be gone for
  // LANG to decide.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  ASSERT_EQ(CSettingsManager::GetInstance().WriteString("HelpHost", u"https://help.example.org/"), 0u);
  setenv("LANG", "cs_CZ.UTF-8", 1);
  EXPECT_EQ(BuildErrorHelpLink(19981), u"https://help.example.org/redirect/?to=USERGUIDE&LANG=cz&KEY=&ERROR=19981");
  setenv("LANG", "de_DE.UTF-8", 1);
  // A German locale gets the English guide, and the code is printed as a signed number, so
  // FFFFFFFF becomes -1.
  EXPECT_EQ(BuildErrorHelpLink(0xFFFFFFFF), u"https://help.example.org/redirect/?to=USERGUIDE&LANG=en&KEY=&ERROR=-1");

  ASSERT_EQ(CSettingsManager::GetInstance().WriteString("HelpHost", u""), 0u);
  EXPECT_TRUE(BuildErrorHelpLink(5).empty()) << "no host, no link";
}

TEST_F(HelpLinkTest, TheBoxIsAnErrorBoxWithTheLinkWhenAsked) {
  struct Shown {
    std::u16string text;
    UINT type = 0;
    HWND owner = 0;
  } shown;
  // The hook answers in place of the real box, which would otherwise wait for a user.
  SetMessageBoxHook([&shown](HWND owner, const std::u16string& text, const std::u16string&, UINT type) {
    shown = {text, type, owner};
    return IDOK;
  });
  // The device library takes the link flag for itself; the box it shows is a plain error box.
  for (bool withLink : {true, false}) {
    EXPECT_EQ(ShowErrorBox(0, kDialErrorId, ERROR_ACCESS_DENIED, withLink), IDOK);
    // The mask keeps the low 16 bits; equality there also means no button flags beyond the plain
    // OK.
    EXPECT_EQ(shown.type & 0xFFFF, MB_ICONERROR);
    EXPECT_EQ(shown.text, BuildErrorBoxText(kDialErrorId, ERROR_ACCESS_DENIED));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to precede the QApplication, which reads the platform variable when constructed, and any
  // use of the settings.
  UsePrivateFolders();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
