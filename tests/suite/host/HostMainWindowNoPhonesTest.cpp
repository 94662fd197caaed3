// The main window over a phones folder without phones: it says what is wrong with the folder
// and offers no action that needs a phone. A process of its own, so the device library first
// looks at the empty folder.
#include "suite/host/CHostMainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/src/core/PrivateFolders.h"

namespace {

// Set in main before the tests run; every row below deletes the folder and, where asked, makes it
// anew.
std::filesystem::path g_phones;

TEST(HostMainWindowNoPhones, TheWindowSaysWhatIsWrongWithThePhonesFolder) {
  struct Row {
    const char* name;
    bool create;
    const char* said;
  };
  const Row rows[] = {
      {"an empty folder", true, "holds no phone images"},
      {"a missing folder", false, "does not exist"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears what the row before left behind, so the second row really runs without a folder.
    std::filesystem::remove_all(g_phones);
    if (row.create) std::filesystem::create_directories(g_phones);
    CShellModule module;
    std::ostringstream out;
    std::ostringstream err;
    CHostContext context{module, out, err};
    CHostMainWindow window(context);
    EXPECT_EQ(window.findChild<QListWidget*>()->count(), 0);
    bool said = false;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
      const QString text = label->text();
      // The window is never shown, so isVisible would be false for every label; isVisibleTo tells
      // whether the label would appear if the window did. The text must name the folder as well as
      // the fault.
      if (label->isVisibleTo(&window) && text.contains(QString::fromStdString(g_phones.string())) &&
          text.contains(row.said)) {
        said = true;
      }
    }
    EXPECT_TRUE(said);
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
      const QString text = button->text();
      if (text == "Dial..." || text == "Send SMS..." || text == "Install...") {
        EXPECT_FALSE(button->isEnabled()) << text.toStdString();
        // Both rows expect the same tooltip, since an empty list leaves nothing to select.
        EXPECT_EQ(button->toolTip(), "No phone is selected");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  UsePrivateFolders();
  // The process id in the name keeps runs at the same time from deleting each other's folder.
  g_phones = std::filesystem::temp_directory_path() /
             ("vorshell-no-phones-" + std::to_string(static_cast<long>(::getpid())));
  // Has to be set before the first window is built, because that is when the phones are looked up.
  setenv("VORSHELL_PHONES", g_phones.c_str(), 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // With an error code remove_all reports a failure instead of throwing, so a failed clean-up
  // cannot replace the test result.
  std::error_code ignored;
  std::filesystem::remove_all(g_phones, ignored);
  return status;
}
