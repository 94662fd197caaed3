// Settings round trips in a private XDG config folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "suite/support/CSettingsManager.h"
#include "suite/support/Support.h"

namespace {

namespace fs = std::filesystem;

// Settings are written and read back through the CSettingsManager singleton, against an ini file
// in a folder unique to the process and the test. SetUp points XDG_CONFIG_HOME at that folder
// before the test body runs, and TearDown removes it. Because the manager is one shared object,
// separation between tests rests on the folder alone. Some tests first place damaged text or a
// blocking file there. A result of 0 means success and any other value means failure or absence.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_home = fs::temp_directory_path() /
             ("vorshell-settings-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an interrupted run that had the same process id would otherwise supply old
    // settings.
    fs::remove_all(m_home);
    ::setenv("XDG_CONFIG_HOME", m_home.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(m_home); }

  fs::path IniFile() const { return m_home / "vorshell" / "vorshell.ini"; }
  void WriteIni(const std::string& text) {
    fs::create_directories(IniFile().parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the manager reads it.
    std::ofstream(IniFile()) << text;
  }

  // Bound before SetUp sets the variable, so the tests depend on the manager finding its folder at
  // each use and not once at construction.
  CSettingsManager& m_settings = CSettingsManager::GetInstance();
  fs::path m_home;
};

TEST_F(SettingsTest, RectangleRoundTripsPerKey) {
  const RECT browse{10, -20, 810, 580};
  // The second key must not overwrite the first, which is read back only after both writes.
  const RECT folder{0, 0, 1, 1};
  ASSERT_EQ(m_settings.WriteRect(SK_PHONEBOOK_BROWSE_RECT, browse), 0u);
  ASSERT_EQ(m_settings.WriteRect(SK_FOLDER_BROWSE_RECT, folder), 0u);
  EXPECT_TRUE(fs::exists(IniFile()));

  RECT read{};
  ASSERT_EQ(m_settings.ReadRect(SK_PHONEBOOK_BROWSE_RECT, read), 0u);
  EXPECT_EQ(read.left, 10);
  EXPECT_EQ(read.top, -20);
  EXPECT_EQ(read.right, 810);
  EXPECT_EQ(read.bottom, 580);
  ASSERT_EQ(m_settings.ReadRect(SK_FOLDER_BROWSE_RECT, read), 0u);
  EXPECT_EQ(read.right, 1);
}

TEST_F(SettingsTest, MissingOrDamagedRectangleReadsAsAbsentAndLeavesTheOutputAlone) {
  struct Row {
    const char* name;
    const char* ini;  // null: no file at all
  };
  const Row rows[] = {
      {"no file", nullptr},
      {"other key only", "[Rect1916]\nleft=1\ntop=2\nright=3\nbottom=4\n"},
      {"missing field", "[Rect1913]\nleft=1\ntop=2\nright=3\n"},
      {"not a number", "[Rect1913]\nleft=1\ntop=two\nright=3\nbottom=4\n"},
      {"out of range", "[Rect1913]\nleft=99999999999\ntop=2\nright=3\nbottom=4\n"},
      {"inside out", "[Rect1913]\nleft=100\ntop=2\nright=3\nbottom=4\n"},
  };
  for (const Row& row : rows) {
    // Each row starts without a file, so no row can pass or fail on the text of the one before.
    fs::remove_all(m_home);
    if (row.ini) WriteIni(row.ini);
    // The sevens appear in no row, so a value copied before the read failed would show.
    RECT rect{7, 7, 7, 7};
    EXPECT_NE(m_settings.ReadRect(SK_PHONEBOOK_BROWSE_RECT, rect), 0u) << row.name;
    EXPECT_EQ(rect.left, 7) << row.name;
    EXPECT_EQ(rect.bottom, 7) << row.name;
  }
}

TEST_F(SettingsTest, StringListsRoundTrip) {
  const std::vector<std::vector<std::u16string>> lists = {
      {u"+420 777 123 456", u"*101#", u"112"},
      {u"single"},
      {},
      {u"a, with comma", u"semi;colon", u"quote \" and \\ backslash", u"\u017elu\u0165ou\u010dk\u00fd", u""},
  };
  for (const auto& list : lists) {
    ASSERT_EQ(m_settings.WriteStringList(SK_DIAL_HISTORY, list), 0u);
    // The old entry shows that a read replaces the vector; for the empty list, appending would
    // leave "stale" behind.
    std::vector<std::u16string> read{u"stale"};
    ASSERT_EQ(m_settings.ReadStringList(SK_DIAL_HISTORY, read), 0u);
    EXPECT_EQ(read, list);
  }
  // A shorter list replaces a longer one completely.
  ASSERT_EQ(m_settings.WriteStringList(SK_PHONEBOOK_SEARCH_HISTORY, {u"1", u"2", u"3"}), 0u);
  ASSERT_EQ(m_settings.WriteStringList(SK_PHONEBOOK_SEARCH_HISTORY, {u"only"}), 0u);
  std::vector<std::u16string> read;
  ASSERT_EQ(m_settings.ReadStringList(SK_PHONEBOOK_SEARCH_HISTORY, read), 0u);
  EXPECT_EQ(read, std::vector<std::u16string>{u"only"});
}

TEST_F(SettingsTest, MissingListIsAbsent) {
  std::vector<std::u16string> read{u"untouched"};
  // Unlike a stored empty list, which reads as success, a list never written is an error and the
  // vector keeps its entry.
  EXPECT_NE(m_settings.ReadStringList(SK_PHONEBOOK_SEARCH_HISTORY, read), 0u);
  EXPECT_EQ(read, std::vector<std::u16string>{u"untouched"});
}

TEST_F(SettingsTest, FreeFormStrings) {
  EXPECT_EQ(m_settings.ReadString("HelpHost", u"fallback"), u"fallback");
  ASSERT_EQ(m_settings.WriteString("HelpHost", u"help.example"), 0u);
  ASSERT_EQ(m_settings.WriteString("OpenCommand", u"xdg-open \u010d"), 0u);
  EXPECT_EQ(m_settings.ReadString("HelpHost", u"fallback"), u"help.example");
  EXPECT_EQ(m_settings.ReadString("OpenCommand"), u"xdg-open \u010d");
  // A null key reads as the fallback, while writing to it is an error.
  EXPECT_EQ(m_settings.ReadString(nullptr, u"fb"), u"fb");
  EXPECT_NE(m_settings.WriteString(nullptr, u"x"), 0u);
}

TEST_F(SettingsTest, UnwritableFolderReportsFailure) {
  // A file where the settings folder should be.
  fs::create_directories(m_home);
  // A regular file holds the name the folder needs, so the folder cannot be created.
  std::ofstream(m_home / "vorshell") << "in the way";
  EXPECT_NE(m_settings.WriteRect(SK_PHONEBOOK_BROWSE_RECT, RECT{1, 2, 3, 4}), 0u);
  RECT rect{};
  EXPECT_NE(m_settings.ReadRect(SK_PHONEBOOK_BROWSE_RECT, rect), 0u);
}

TEST_F(SettingsTest, AppNameComesFromTheSettings) {
  // basGetFullAppName reads the setting once per process; this is the only test that asks.
  ASSERT_EQ(m_settings.WriteString("AppName", u"Phone Suite \u2122"), 0u);
  // The write has to come first, as an earlier call would fix another name for the whole process.
  EXPECT_EQ(std::u16string(basGetFullAppName(0)), u"Phone Suite \u2122");
}

}  // namespace
