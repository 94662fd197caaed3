#include "suite/host/CHostMainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <sstream>
#include <vector>

#include "platform/ui/Window.h"
#include "suite/vormina/SourceCache.h"
#include "tests/src/core/PrivateFolders.h"

namespace {

TEST(HostMainWindowTest, ListsEveryPhoneAndBecomesTheHostsMainWindow) {
  CShellModule module;  // not loaded: the window only calls it when a button is pressed
  std::ostringstream out;
  std::ostringstream err;
  CHostContext context{module, out, err};
  {
    CHostMainWindow window(context);
    std::vector<DWORD> sources;
    ASSERT_EQ(g_SourceStorage.EnumSources(sources, 0xFFFFFFFFu), 0u);
    const auto* list = window.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(list->count()), sources.size());

    ASSERT_EQ(window.Register(), 0u);
    EXPECT_NE(context.mainWindow, 0u);
    EXPECT_TRUE(IsWindow(context.mainWindow));
    EXPECT_EQ(g_App.GetMainWindow(), context.mainWindow);
    g_App.SetMainWindow(0);
  }
  EXPECT_FALSE(IsWindow(context.mainWindow)) << "the handle ends with the window";
}

}  // namespace

int main(int argc, char** argv) {
  UsePrivateFolders();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
