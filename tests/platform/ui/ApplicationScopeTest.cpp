// The application an export makes for itself when its host has none. Runs without an
// application of its own, so each case starts from nothing.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/ui/CApplicationScope.h"

namespace {

TEST(ApplicationScopeTest, MakesAnApplicationOnlyWhenNoneExistsAndRemovesOnlyItsOwn) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_FALSE(vorIsGuiThread());
  EXPECT_TRUE(vorIsHeadless());
  {
    CApplicationScope outer;
    ASSERT_TRUE(outer.IsReady());
    EXPECT_TRUE(outer.CreatedApplication());
    QCoreApplication* made = QCoreApplication::instance();
    {
      CApplicationScope inner;
      EXPECT_TRUE(inner.IsReady());
      EXPECT_FALSE(inner.CreatedApplication());
    }
    EXPECT_EQ(QCoreApplication::instance(), made) << "a nested scope leaves the application alone";
    EXPECT_TRUE(vorIsGuiThread());
  }
  EXPECT_EQ(QCoreApplication::instance(), nullptr);

  // A second export later in the same process gets a fresh one.
  CApplicationScope again;
  EXPECT_TRUE(again.IsReady());
}

TEST(ApplicationScopeTest, LeavesTheHostsApplicationInPlace) {
  int argc = 1;
  char name[] = "host";
  char* argv[] = {name, nullptr};
  QApplication host(argc, argv);
  {
    CApplicationScope scope;
    EXPECT_TRUE(scope.IsReady());
    EXPECT_FALSE(scope.CreatedApplication());
  }
  EXPECT_EQ(QCoreApplication::instance(), &host);
}

TEST(ApplicationScopeTest, ScopeOnAnotherThreadThanTheApplicationIsNotReady) {
  CApplicationScope gui;
  ASSERT_TRUE(gui.IsReady());
  bool ready = true;
  std::thread worker([&] {
    CApplicationScope scope;
    ready = scope.IsReady();
  });
  worker.join();
  EXPECT_FALSE(ready);
}

}  // namespace
