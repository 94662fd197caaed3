// The install dialog and its exports against private copies of the sample phone images, on
// the offscreen platform.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <condition_variable>
#include <mutex>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CDialog.h"
#include "platform/win/TextConv.h"
#include "src/dialogs/CInstallAppDlg.h"
#include "suite/vormina/VorFileSystem.h"
#include "tests/src/device/LogCapture.h"
#include "tests/src/device/PhoneImageFixture.h"
#include "vorshell/vorShell.h"

namespace {

// One row of the image's installed_apps table. The four values keep the order of the columns
// value1 to value4, so a test can compare them with the numbers it put into the install info.
struct InstalledApp {
  std::string name;
  std::string kind;
  DWORD values[4];
};

class InstallAppDialog : public PhoneImageFixture {
protected:
  void SetUp() override {
    PhoneImageFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    ASSERT_EQ(shellInitLibrary(), 0u);
    // Set only once the library has started: gtest runs TearDown even after a fatal failure in
    // SetUp, and the flag keeps it from freeing a library that never started.
    m_started = true;
    const DWORD phoneId = FindPhone();
    ASSERT_NE(phoneId, 0u);
    ASSERT_EQ(m_phone.Open(phoneId), 0u);
    const char* data = std::getenv("VORSHELL_TEST_DATA");
    ASSERT_NE(data, nullptr);
    m_appPath = FromUtf8(std::string(data) + "/src/dialogs/testdata/DemoGame.jad");
    // Each dialog shown leaves its template id here, so a test can tell one dialog from none.
    SetDialogAutomationHook([this](HWND, UINT templateId) { m_dialogsShown.push_back(templateId); });
  }
  void TearDown() override {
    // Also drops a hook that a test put in place of the fixture's. Those capture the test's locals
    // by reference and must not be called after it.
    SetDialogAutomationHook({});
    m_phone.Close();
    if (m_started) {
      EXPECT_EQ(shellFreeLibrary(), 0u);
    }
    PhoneImageFixture::TearDown();
  }

  // What the demo phone's image has recorded as installed, read straight from the file.
  std::vector<InstalledApp> Installed() {
    std::vector<InstalledApp> apps;
    sqlite3* db = nullptr;
    const std::string path = (m_folder / "demo-phone.vorphone").string();
    // Read-only, so a missing image is an error instead of a new empty database, and looking never
    // changes what is checked.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db);
      // SQLite normally hands back a handle even when opening fails; it carries the error text and
      // still has to be closed.
      sqlite3_close(db);
      return apps;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, kind, value1, value2, value3, value4 FROM installed_apps ORDER BY id", -1,
                           &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        InstalledApp app;
        app.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        app.kind = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        for (int i = 0; i < 4; ++i) {
          // Columns 0 and 1 are the name and the kind, so the values start at 2: i = 3 reads
          // column 5, value4.
          app.values[i] = static_cast<DWORD>(sqlite3_column_int64(statement, 2 + i));
        }
        apps.push_back(app);
      }
    } else {
      ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // The statement goes before the connection, since sqlite3_close refuses while one is open.
    // After a failed prepare it is null, which finalize accepts.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return apps;
  }

  CApplicationScope m_application;
  bool m_started = false;
  CVorDataSource m_phone;
  std::u16string m_appPath;
  std::vector<UINT> m_dialogsShown;
  LogCapture m_log;
};

TEST_F(InstallAppDialog, InstallsTheApplicationAndClosesByItself) {
  // Four different numbers, so a swapped or dropped value shows up in the row read back.
  SHELLINSTALLINFOW info{m_appPath.c_str(), 11, 22, 33, 44};
  EXPECT_EQ(shellInstallAppW(m_phone.GetHandle(), &info, 0), 0u);
  EXPECT_EQ(m_dialogsShown, std::vector<UINT>{CInstallAppDlg::kTemplateId});

  // The info holds only a pointer, so the converted path needs a variable that outlives the call.
  const std::string narrowPath = ToUtf8(m_appPath);
  SHELLINSTALLINFOA narrow{narrowPath.c_str(), 5, 6, 7, 8};
  EXPECT_EQ(shellInstallAppA(m_phone.GetHandle(), &narrow, 0), 0u);

  const std::vector<InstalledApp> apps = Installed();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].name, "DemoGame.jad");
  EXPECT_EQ(apps[0].kind, "jad");
  EXPECT_EQ(std::vector<DWORD>(apps[0].values, apps[0].values + 4), (std::vector<DWORD>{11, 22, 33, 44}));
  EXPECT_EQ(std::vector<DWORD>(apps[1].values, apps[1].values + 4), (std::vector<DWORD>{5, 6, 7, 8}));
}

TEST_F(InstallAppDialog, FailuresOfTheLibraryComeBackAsTheResult) {
  struct Row {
    const char* name;
    std::u16string path;
  };
  const char* data = std::getenv("VORSHELL_TEST_DATA");
  // One path that does not exist and one file that does but is no application: this test's own
  // source.
  const Row rows[] = {
      {"missing file", FromUtf8(m_folder.string() + "/no-such-game.jad")},
      {"not an application", FromUtf8(std::string(data) + "/src/dialogs/InstallAppDlgTest.cpp")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The library's own answer for this file, asked directly.
    const DWORD expected = fsInstallJavaAppW(m_phone.GetHandle(), row.path.c_str(), 0, 0, 0, 0);
    // A file the library accepted would make the comparisons below meaningless.
    ASSERT_NE(expected, 0u);
    SHELLINSTALLINFOW info{row.path.c_str(), 0, 0, 0, 0};
    EXPECT_EQ(shellInstallAppW(m_phone.GetHandle(), &info, 0), expected);

    const std::string narrowPath = ToUtf8(row.path);
    SHELLINSTALLINFOA narrow{narrowPath.c_str(), 0, 0, 0, 0};
    // Cleared so that the line found below comes from the narrow call. It names shellInstallAppW,
    // which shows that the narrow form goes through the wide one.
    m_log.Clear();
    EXPECT_EQ(shellInstallAppA(m_phone.GetHandle(), &narrow, 0), expected);
    char line[64];
    std::snprintf(line, sizeof(line), "shellInstallAppW() failed with 0x%08X error", expected);
    EXPECT_TRUE(m_log.Contains(line));
  }
  EXPECT_TRUE(Installed().empty());
}

TEST_F(InstallAppDialog, BadArgumentsAreRejectedWithoutADialog) {
  SHELLINSTALLINFOW info{m_appPath.c_str(), 0, 0, 0, 0};
  SHELLINSTALLINFOA narrow{"DemoGame.jad", 0, 0, 0, 0};
  const HSOURCE notASource = m_phone.GetHandle() + 0x1000;
  ASSERT_FALSE(vorIsSource(notASource));

  EXPECT_EQ(shellInstallAppW(notASource, &info, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(shellInstallAppW(0, &info, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(shellInstallAppW(m_phone.GetHandle(), nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(m_log.Contains("Invalid parameter passed to shellInstallAppW"));
  m_log.Clear();
  EXPECT_EQ(shellInstallAppA(m_phone.GetHandle(), nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(m_log.Contains("Invalid parameter passed to shellInstallAppA"));
  // The narrow form hands a bad handle on to the wide one, which refuses it.
  EXPECT_EQ(shellInstallAppA(notASource, &narrow, 0), ERROR_INVALID_PARAMETER);

  EXPECT_TRUE(m_dialogsShown.empty());
  EXPECT_TRUE(Installed().empty());
}

// An installation that runs until the test lets it go on.
class CHeldInstallDlg : public CInstallAppDlg {
public:
  using CInstallAppDlg::CInstallAppDlg;
  // Run uses this class's mutex and condition, so it has to be finished before they are destroyed.
  // Release comes first, or a Run still waiting could not end.
  ~CHeldInstallDlg() override {
    Release();
    Stop();
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    // The flag stays set, so a Release that comes before Run makes the wait return at once.
    m_released = true;
    m_changed.notify_all();
  }

protected:
  DWORD Run() override {
    {
      // The inner block gives the lock back before the real installation starts.
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_released; });
    }
    return CInstallAppDlg::Run();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_released = false;
};

TEST_F(InstallAppDialog, EscapeAndCloseDoNotEndTheInstallation) {
  SHELLINSTALLINFOW info{m_appPath.c_str(), 0, 0, 0, 0};
  CHeldInstallDlg dialog(m_phone.GetHandle(), info, 0);
  // Starts false, so the test also fails if the queued check never runs.
  bool stillOpen = false;
  SetDialogAutomationHook([&](HWND window, UINT) {
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    // Runs after the two posted messages have been handled.
    QMetaObject::invokeMethod(
        qApp,
        [&, window] {
          if (QWidget* widget = vorWidgetFromHandle(window)) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &escape);
          }
          // Read before Release: once let go, the installation may finish and close the window.
          stillOpen = IsWindow(window) && dialog.IsRunning();
          dialog.Release();
        },
        Qt::QueuedConnection);
  });
  // IDOK rather than IDCANCEL shows that the dialog ended through the installation, not through
  // the posted cancel.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dialog.GetResult(), 0u);
  EXPECT_EQ(Installed().size(), 1u);
}

// Points the dialog at a picture that does not exist; everything else is the real dialog.
class CNoPictureInstallDlg : public CInstallAppDlg {
public:
  using CInstallAppDlg::CInstallAppDlg;

protected:
  std::u16string PicturePath() const override { return u"/nonexistent/Transfer.gif"; }
};

TEST_F(InstallAppDialog, TheAnimationIsOptional) {
  SHELLINSTALLINFOW info{m_appPath.c_str(), 0, 0, 0, 0};
  bool hadPicture = true;
  {
    CInstallAppDlg dialog(m_phone.GetHandle(), info, 0);
    SetDialogAutomationHook([&](HWND, UINT) { hadPicture = dialog.HasPicture(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(hadPicture) << "the program folder holds the transfer animation";
  }
  {
    CNoPictureInstallDlg dialog(m_phone.GetHandle(), info, 0);
    // hadPicture is still true from the first block, so only this hook can turn it false.
    SetDialogAutomationHook([&](HWND, UINT) { hadPicture = dialog.HasPicture(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(hadPicture);
    EXPECT_EQ(dialog.GetResult(), 0u);
  }
  // Both runs installed the same file, and each left its own row.
  EXPECT_EQ(Installed().size(), 2u);
}

}  // namespace
