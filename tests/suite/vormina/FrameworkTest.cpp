// The framework half of the device-access library: error texts, class names, framework
// parameters, folder queries and the host's application object.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "suite/support/CSettingsManager.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"

namespace {

// Returns the item text narrowed by WideToImageText and hands the call's result back through code.
// The buffer starts as "x" followed by zeros, so it is terminated even when the call writes
// nothing, and an untouched buffer reads back as "x" rather than as an empty text. A caller that
// passes its own length must stay within the 260 characters of the buffer.
std::string Text(DWORD kind, DWORD id, DWORD* code, DWORD length = 260) {
  WCHAR buffer[260] = {u'x'};
  *code = vorGetItemTextW(kind, id, buffer, length);
  return WideToImageText(std::u16string(buffer));
}

TEST(FrameworkTest, EveryCodeTheModuleMeetsHasItsOwnText) {
  const DWORD codes[] = {0,    2,    3,     5,     6,     8,     13,    18,    32,         87,         122, 155,
                         170,  183,  635,   1460,  1608,  1630,  11004, 11005, 11006,      11009,      11034,
                         11039, 11060, 11061, 19950, 19952, 19981, 0xFFFFFFFF};
  for (DWORD code : codes) {
    // Starts at 1 so that the 0 checked below can only have been stored by the call.
    DWORD result = 1;
    const std::string text = Text(VOR_ITEM_ERROR_TEXT, code, &result);
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find("Unknown error"), std::string::npos) << code << ": " << text;
  }
  DWORD result = 1;
  // A code without a text of its own gets the fallback, padded to eight hex digits.
  EXPECT_EQ(Text(VOR_ITEM_ERROR_TEXT, 0x00012345, &result), "Unknown error 0x00012345");
  EXPECT_NE(Text(VOR_ITEM_ERROR_TEXT, 19950 + 31, &result).find("no program"), std::string::npos);
  EXPECT_NE(Text(VOR_ITEM_ERROR_TEXT, 1608, &result), Text(VOR_ITEM_ERROR_TEXT, 11004, &result));
}

TEST(FrameworkTest, TextsAreCutToTheBufferAndAlwaysTerminated) {
  WCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // The length counts the terminator: 5 leaves room for the four characters of "The " and the zero
  // in buffer[4]. This has to be an ASSERT, because a call that wrote nothing would leave only '#'
  // and the string built below would read past the array.
  ASSERT_EQ(vorGetItemTextW(VOR_ITEM_ERROR_TEXT, 87, buffer, 5), 0u);
  EXPECT_EQ(std::u16string(buffer), u"The ");
  EXPECT_EQ(buffer[5], u'#') << "nothing past the length is written";
  EXPECT_EQ(vorGetItemTextW(VOR_ITEM_ERROR_TEXT, 87, nullptr, 5), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorGetItemTextW(VOR_ITEM_ERROR_TEXT, 87, buffer, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorGetItemTextW(55, 87, buffer, 8), ERROR_INVALID_PARAMETER);
}

TEST(FrameworkTest, ClassNamesFollowTheClassTable) {
  const struct {
    DWORD classId;
    const char* name;
  } cases[] = {{0x01008000, "SRCCLASS_PHONEBOOKME"},   {0x0100C004, "SRCCLASS_PHONEBOOKSIMFIX"},
               {0x04000000, "SRCCLASS_CALLLIST"},      {0xFFFFFFFF, "SRCCLASS_GLOBAL"},
               {0x07008005, "SRCCLASS_FS07008005"},    {0x0D008010, "SRCCLASS_FS0D008010"},
               {0x0700FFF9, "SRCCLASS_FSINTERNAL2"},   {0x07003FF7, "SRCCLASS_FSINTERNAL0"}};
  for (const auto& c : cases) {
    DWORD code = 1;
    EXPECT_EQ(Text(VOR_ITEM_CLASS_NAME, c.classId, &code), c.name);
    EXPECT_EQ(code, 0u);
  }
  // Starts at 0, the success value, so the failure must be reported by the call itself.
  DWORD code = 0;
  Text(VOR_ITEM_CLASS_NAME, 0x05000000, &code);
  EXPECT_NE(code, 0u) << "an unnamed class has no name; callers fall back to SRCCLASS_PHONEBOOKME";
}

// Gives each test a new, empty configuration folder through XDG_CONFIG_HOME and deletes it
// afterwards.
class FrameworkSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vormina-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_folder = pattern;
    ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
  }
  void TearDown() override { (void)std::system(("rm -rf " + m_folder).c_str()); }
  std::string m_folder;
};

// Only "0" turns the parameter off; an empty setting, another number and a word all read as 1.
TEST_F(FrameworkSettingsTest, FirstNameParameterComesFromTheSettingAndDefaultsToOne) {
  const struct {
    const char16_t* setting;
    DWORD expected;
  } cases[] = {{u"", 1}, {u"0", 0}, {u"1", 1}, {u"7", 1}, {u"no", 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(CSettingsManager::GetInstance().WriteString("FirstNameFirst", c.setting), 0u);
    // 99 is neither of the two possible answers, so a call that stores nothing is noticed.
    DWORD value = 99;
    EXPECT_EQ(vorGetFrameworkParam(FP_FIRSTNAME, &value, sizeof value), 0u);
    EXPECT_EQ(value, c.expected) << WideToImageText(c.setting);
  }
  // FP_PARAM6 fits into a single byte, while FP_FIRSTNAME below refuses even two.
  BYTE one = 0xAA;
  EXPECT_EQ(vorGetFrameworkParam(FP_PARAM6, &one, 1), 0u);
  EXPECT_NE(one, 0xAA);
  WORD small = 0;
  EXPECT_EQ(vorGetFrameworkParam(FP_FIRSTNAME, &small, sizeof small), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(vorGetFrameworkParam(3, &small, sizeof small), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorGetFrameworkParam(FP_FIRSTNAME, nullptr, 4), ERROR_INVALID_PARAMETER);
}

// The window lives in the global g_App, so the test sets it back to 0 at the end. The checks are
// EXPECTs, which lets that reset run after a failed one too.
TEST(FrameworkTest, FolderQueryAnswersWithTheHostsMainWindow) {
  g_App.SetMainWindow(0x1234);
  VORFOLDERINFO info{};
  info.size = sizeof info;
  info.mask = VORFOLDERINFO_WINDOW;
  EXPECT_EQ(vorGetFolderW(7, &info), 0u);
  EXPECT_EQ(info.window, 0x1234u);
  info.size = 71;
  EXPECT_EQ(vorGetFolderW(7, &info), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorGetFolderW(7, nullptr), ERROR_INVALID_PARAMETER);
  g_App.SetMainWindow(0);
}

// Each call has one bad argument: the kind, the missing result pointer, or an id of 0x10000, the
// first value that no longer fits 16 bits.
TEST(FrameworkTest, IconRequestsCheckTheirArguments) {
  HICON icon = 5;
  EXPECT_EQ(vorGetItemIcon(103, 0x0103, &icon, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorGetItemIcon(VOR_ITEM_PART_ICON, 0x0103, nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(vorGetItemIcon(VOR_ITEM_PART_ICON, 0x10000, &icon, 0), ERROR_INVALID_PARAMETER);
}

}  // namespace
