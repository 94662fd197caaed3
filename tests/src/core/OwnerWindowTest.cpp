/*
 * Checks which window becomes a dialog's owner when a folder, a window, both or neither are given.
 * The folder's window comes from the main window held in the shared g_App, so the fixture sets it
 * before each test and resets it to 0 afterwards.
 */
#include "src/core/exports/OwnerWindow.h"

#include <gtest/gtest.h>

#include "suite/vormina/SourceCache.h"

namespace {

// The device library reports the host's main window as every folder's window.
constexpr HWND kFolderWindow = 0x1111;
constexpr HWND kBlockWindow = 0x2222;
constexpr DWORD kFolder = 7;

class OwnerWindowTest : public ::testing::Test {
protected:
  void SetUp() override { g_App.SetMainWindow(kFolderWindow); }
  void TearDown() override { g_App.SetMainWindow(0); }
};

TEST_F(OwnerWindowTest, EachDialogPrefersItsOwnSource) {
  struct Case {
    DWORD folder;
    HWND window;
    HWND preferringFolder;
    HWND preferringWindow;
  };
  // When the preferred source gives no window the other one is used, and 0 comes back only when
  // neither has one.
  const Case cases[] = {
      {kFolder, kBlockWindow, kFolderWindow, kBlockWindow},
      {kFolder, 0, kFolderWindow, kFolderWindow},
      {0, kBlockWindow, kBlockWindow, kBlockWindow},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OwnerPreferringFolder(c.folder, c.window), c.preferringFolder) << c.folder << "/" << c.window;
    EXPECT_EQ(OwnerPreferringWindow(c.window, c.folder), c.preferringWindow) << c.folder << "/" << c.window;
  }
}

TEST_F(OwnerWindowTest, AFolderWithoutAWindowFallsBackToTheBlocksWindow) {
  g_App.SetMainWindow(0);
  EXPECT_EQ(GetFolderWindow(kFolder), 0u);
  EXPECT_EQ(OwnerPreferringFolder(kFolder, kBlockWindow), kBlockWindow);
}

}  // namespace
