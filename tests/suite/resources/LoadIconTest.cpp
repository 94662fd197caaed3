// LoadIconW hands out drawn icons as handles of platform/ui's registry.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

#include "platform/ui/Icons.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/resources/Resources.h"

namespace {

// Icons are loaded through LoadIconW and checked for their content and for the life of their
// handles: each load gives a handle of its own, vorIconFromHandle turns it into a QIcon, and
// DestroyIcon ends it. A global environment creates the Qt GUI application before the first test,
// because pixmaps need one, and deletes it after the last. The failure cases read their reason
// from GetLastError.
class GuiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // QGuiApplication keeps using argc and argv after its constructor, so they are static and not
    // locals of SetUp.
    static int argc = 1;
    static char name[] = "test_resources_icons";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QCoreApplication::instance() == nullptr) m_app = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    delete m_app;
    m_app = nullptr;
  }

private:
  QGuiApplication* m_app = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(LoadIcon, EveryIconComesAsAFreshHandleTheCallerDestroys) {
  // The count is compared with its value at the start, so handles that were alive before do not
  // disturb the check for leaks.
  const std::size_t before = vorLiveIconCount();
  const UINT ids[] = {VOR_ICON_WAIT, VOR_ICON_PHONES, VOR_ICON_SORT_UP, VOR_ICON_SORT_DOWN,
                      VOR_ICON_PHONEBOOK_TYPE + 0x0101, VOR_ICON_PHONEBOOK_TYPE + 0x0235};
  for (const UINT id : ids) {
    const HICON first = LoadIconW(vorResourceModule(), id);
    const HICON second = LoadIconW(vorResourceModule(), id);
    ASSERT_NE(first, 0u) << id;
    ASSERT_NE(second, 0u) << id;
    EXPECT_NE(first, second) << "each load is the caller's own handle";
    const QIcon icon = vorIconFromHandle(first);
    ASSERT_FALSE(icon.isNull()) << id;
    EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << id;
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16))) << id;
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32))) << id;
    EXPECT_TRUE(DestroyIcon(first));
    EXPECT_TRUE(DestroyIcon(second));
  }
  EXPECT_EQ(vorLiveIconCount(), before);
}

TEST(LoadIcon, MissingIconsAndForeignModules) {
  // Cleared first, so that a code left by an earlier call cannot pass for this one's.
  SetLastError(0);
  EXPECT_EQ(LoadIconW(vorResourceModule(), 4242), 0u);
  EXPECT_EQ(GetLastError(), 1814u);
  SetLastError(0);
  EXPECT_EQ(LoadIconW(vorResourceModule() + 1, VOR_ICON_WAIT), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  const HICON own = LoadIconW(0, VOR_ICON_WAIT);  // 0 names these resources too
  EXPECT_NE(own, 0u);
  EXPECT_TRUE(DestroyIcon(own));
}

}  // namespace
