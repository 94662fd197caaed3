/*
 * Checks the start and stop of the one application object, whose Init and Free are counted so that
 * work is done at the first start and the last stop. The fixture puts fake file-system and device
 * calls in place before each test; the file-system fakes count their calls and return the result a
 * test has stored in the globals. Tests then start the object, look at its flags, icons, sender or
 * map of temporary copies, and stop it. TearDown drains starts that are left and puts the default
 * calls back, since the object is shared by the whole process.
 */
#include "src/core/CShellApp.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Icons.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "src/core/ModuleResources.h"
#include "src/phonebook/CPhonebookVorData.h"
#include "src/phonebook/ClassCachedNotification.h"
#include "suite/resources/Resources.h"
#include "suite/support/Support.h"
#include "suite/vormina/VorIds.h"
#include "tests/src/core/LogCapture.h"
#include "tests/src/core/PrivateFolders.h"
#include "vorshell/vorShell.h"

namespace {

// The file-system library as the application object sees it.
struct FakeFileSystem {
  int initCalls = 0;
  int freeCalls = 0;
  DWORD initResult = 0;
  DWORD freeResult = 0;
};
FakeFileSystem g_fileSystem;

DWORD FakeFsInit() {
  ++g_fileSystem.initCalls;
  return g_fileSystem.initResult;
}
DWORD FakeFsFree() {
  ++g_fileSystem.freeCalls;
  return g_fileSystem.freeResult;
}

// Zero lets the read succeed with a zeroed buffer; any other value is returned as the error and
// the buffer is left untouched.
DWORD g_firstNameError = 0;
DWORD FakeGetFrameworkParam(DWORD parameter, void* buffer, DWORD size) {
  if (g_firstNameError != 0) {
    return g_firstNameError;
  }
  std::memset(buffer, 0, size);
  return 0;
}
// Refuses each request, and the start still succeeds with both the up and the down icon set.
DWORD NoIcon(DWORD, DWORD, HICON*, DWORD) { return ERROR_NOT_SUPPORTED; }

// Every test leaves the one application object stopped, whatever it did.
class CShellAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_fileSystem = {};
    g_firstNameError = 0;
    m_app.SetLibraryCalls({&FakeFsInit, &FakeFsFree});
    thePhbkData.SetDeviceCalls({&NoIcon, &FakeGetFrameworkParam});
    m_iconsBefore = vorLiveIconCount();
  }
  void TearDown() override {
    // The shutdown test's hook refers to a local variable of its body, which is gone by now, so
    // the hook is removed before Free runs.
    SetMessageBoxHook({});
    // Drains starts that a test left or that a failed ASSERT cut off from their stop. It has to
    // come before the default calls return, or the stop would reach a library that only the fake
    // had started.
    while (m_app.GetReferenceCount() > 0) {
      (void)m_app.Free();
    }
    m_app.SetLibraryCalls(CShellApp::DefaultLibraryCalls());
    thePhbkData.SetDeviceCalls(CPhonebookVorData::DefaultDeviceCalls());
    EXPECT_EQ(vorLiveIconCount(), m_iconsBefore) << "every icon of the start is released";
  }

  // A temporary copy in the suite's temporary folder, as device file editing makes them.
  std::u16string MakeCopy(const std::string& name) {
    const std::string path = ToUtf8(WStr(basGetTempPath())) + "/" + name;
    // The stream is a temporary, closed at the end of the statement, so the file is written out
    // when the path is returned.
    std::ofstream(path) << "copy";
    return FromUtf8(path);
  }

  CShellApp& m_app = CShellApp::Instance();
  std::size_t m_iconsBefore = 0;
};

TEST_F(CShellAppTest, OnlyTheFirstStartAndTheBalancingStopDoWork) {
  ASSERT_EQ(m_app.Init(), 0u);
  ASSERT_EQ(m_app.Init(), 0u);
  EXPECT_EQ(g_fileSystem.initCalls, 1);
  EXPECT_EQ(m_app.GetReferenceCount(), 2);
  EXPECT_EQ(m_app.GetStateFlags(), CShellApp::kFlagFileSystemReady | CShellApp::kFlagPhonebookDataReady);

  // Takes the count from 2 to 1; only the step to 0 below reaches the library.
  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(g_fileSystem.freeCalls, 0) << "the matching stop of the second start tears nothing down";
  EXPECT_EQ(m_app.GetStateFlags(), CShellApp::kFlagFileSystemReady | CShellApp::kFlagPhonebookDataReady);

  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(g_fileSystem.freeCalls, 1);
  EXPECT_EQ(m_app.GetStateFlags(), 0u);
  EXPECT_EQ(m_app.GetReferenceCount(), 0);

  ASSERT_EQ(m_app.Init(), 0u) << "the module can be started again";
  EXPECT_EQ(g_fileSystem.initCalls, 2);
}

TEST_F(CShellAppTest, TheStartLoadsTheModulesOwnDisplayData) {
  ASSERT_EQ(m_app.Init(), 0u);
  const HINSTANCE resources = GetModuleResourceHandle();
  EXPECT_NE(thePhbkData.GetDownIcon(), 0u);
  EXPECT_NE(thePhbkData.GetUpIcon(), 0u);
  EXPECT_NE(thePhbkData.GetDownIcon(), thePhbkData.GetUpIcon());
  EXPECT_EQ(thePhbkData.GetTitle(4), vorLoadString(resources, CShellApp::kTitle4StringId));
  EXPECT_EQ(thePhbkData.GetExtraText(), vorLoadString(resources, CShellApp::kExtraStringId));
  EXPECT_FALSE(thePhbkData.GetTitle(4).empty());
}

// Class readers can only tell the host's window about a cached class while the module runs.
TEST_F(CShellAppTest, TheClassCachedMessageIsSentOnlyWhileTheModuleRuns) {
  ASSERT_EQ(GetClassCachedSender(), nullptr);
  ASSERT_EQ(m_app.Init(), 0u);
  EXPECT_EQ(GetClassCachedSender(), &SendMessageW);
  ASSERT_EQ(m_app.Init(), 0u);
  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(GetClassCachedSender(), &SendMessageW) << "a stop that tears nothing down keeps it";
  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(GetClassCachedSender(), nullptr);
}

TEST_F(CShellAppTest, AFailedFileSystemStartIsUndoneAndTriedAgainLater) {
  g_fileSystem.initResult = 0x4D2;
  CLogCapture log;
  EXPECT_EQ(m_app.Init(), 0x4D2u);
  EXPECT_TRUE(log.Has(2, "Unable to initialize file system, error 0x000004D2"));
  EXPECT_EQ(m_app.GetReferenceCount(), 0);
  EXPECT_EQ(m_app.GetStateFlags(), 0u);
  EXPECT_EQ(g_fileSystem.freeCalls, 0) << "a library that did not start is not stopped";

  g_fileSystem.initResult = 0;
  EXPECT_EQ(m_app.Init(), 0u);
  EXPECT_EQ(g_fileSystem.initCalls, 2) << "the later start tries again instead of only counting";
}

TEST_F(CShellAppTest, AFailedDisplayDataReadStopsTheFileSystemAgain) {
  // 1608 is 0x648, the figure in the log lines below. By the time this read fails the file system
  // is already started, so one free call must undo it.
  g_firstNameError = 1608;
  CLogCapture log;
  EXPECT_EQ(m_app.Init(), 1608u);
  EXPECT_TRUE(log.Has(2, "*: CPhonebookVorData::Read() failed with 0x00000648 error..."));
  EXPECT_TRUE(log.Has(2, "thePhbkData.Read() failed with 0x00000648 error"));
  EXPECT_EQ(g_fileSystem.freeCalls, 1);
  EXPECT_EQ(m_app.GetReferenceCount(), 0);
  EXPECT_EQ(m_app.GetStateFlags(), 0u);
  EXPECT_EQ(thePhbkData.GetBoldFont(), 0u) << "the half-read data was freed";
}

TEST_F(CShellAppTest, AStopWithoutAStartKeepsTheCountAtZero) {
  CLogCapture log;
  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(m_app.GetReferenceCount(), 0);
  EXPECT_TRUE(log.Contains("without a matching shellInitLibrary"));
  EXPECT_EQ(g_fileSystem.freeCalls, 0);

  // Had the count gone below 0, this start would only count and report success.
  ASSERT_EQ(m_app.Init(), 0u);
  EXPECT_EQ(g_fileSystem.initCalls, 1);
  EXPECT_EQ(m_app.GetStateFlags(), CShellApp::kFlagFileSystemReady | CShellApp::kFlagPhonebookDataReady);
}

TEST_F(CShellAppTest, TheStopReportsTheLastFailureItMet) {
  ASSERT_EQ(m_app.Init(), 0u);
  // The free call fails, yet the flags still go to 0: the error is kept for the return value and
  // the teardown goes on.
  g_fileSystem.freeResult = ERROR_ACCESS_DENIED;
  CLogCapture log;
  EXPECT_EQ(m_app.Free(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(log.Has(2, "Unable to free file system module, error 0x00000005"));
  EXPECT_EQ(m_app.GetStateFlags(), 0u) << "the rest is torn down all the same";
}

TEST_F(CShellAppTest, TheShutdownQueryAsksOnlyWhileCopiesAreOpen) {
  struct Box {
    int calls = 0;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    int answer = IDYES;
  } box;
  SetMessageBoxHook([&box](HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
    ++box.calls;
    box.text = text;
    box.caption = caption;
    box.type = type;
    return box.answer;
  });
  ASSERT_EQ(m_app.Init(), 0u);
  // QueryShutdown gives 1 when the host may close and 0 when it must stay open.
  EXPECT_EQ(m_app.QueryShutdown(), 1);
  EXPECT_EQ(box.calls, 0) << "nothing open: no question";

  std::u16string path = MakeCopy("query.txt");
  // Kept apart because AddToMap may rewrite `path`; this name is used after the stop to look for
  // the file.
  const std::string copy = ToUtf8(path);
  ASSERT_EQ(m_app.AddToMap(path, std::make_unique<CTempFileRecord>()), 0u);
  EXPECT_EQ(m_app.GetTempFileCount(), 1u);

  struct Case {
    int answer;
    int expected;
  };
  // Cancel is not one of the box's answers: its default, No, answers instead, so a box that
  // nobody can answer keeps the edits.
  const Case cases[] = {{IDNO, 0}, {IDYES, 1}, {IDCANCEL, 0}};
  for (const Case& c : cases) {
    box.answer = c.answer;
    const int before = box.calls;
    EXPECT_EQ(m_app.QueryShutdown(), c.expected) << c.answer;
    EXPECT_EQ(box.calls, before + 1);
  }
  EXPECT_EQ(box.text, vorLoadString(GetModuleResourceHandle(), CShellApp::kShutdownQuestionId));
  EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(box.caption, vorLoadString(GetModuleResourceHandle(), CShellApp::kShutdownCaptionId));

  // The stop deletes the copy and empties the map.
  EXPECT_EQ(m_app.Free(), 0u);
  EXPECT_EQ(m_app.GetTempFileCount(), 0u);
  EXPECT_FALSE(std::ifstream(copy).good());
  EXPECT_EQ(m_app.GetQuitEvent(), 0u);
  EXPECT_FALSE(m_app.HasThread()) << "the monitor ended with the stop";
}

TEST_F(CShellAppTest, ASecondCopyOfTheSameNameGetsANumber) {
  ASSERT_EQ(m_app.Init(), 0u);
  struct Case {
    std::string name;
    std::vector<std::string> expected;
  };
  // The number goes before the last dot of the file name, or at the end if it has none:
  // archive.tar.gz becomes archive.tar[1].gz.
  const Case cases[] = {
      {"report.txt", {"report.txt", "report[1].txt", "report[2].txt"}},
      {"notes", {"notes", "notes[1]"}},
      {"archive.tar.gz", {"archive.tar.gz", "archive.tar[1].gz"}},
      // A dot in a folder of the path is not the file's extension.
      {".cache/tmp/notes", {"notes", "notes[1]"}},
  };
  for (const Case& c : cases) {
    const std::size_t slash = c.name.rfind('/');
    if (slash != std::string::npos) {
      // An ofstream makes no folders, so the ones in the name must exist before MakeCopy.
      std::filesystem::create_directories(ToUtf8(WStr(basGetTempPath())) + "/" + c.name.substr(0, slash));
    }
    const std::u16string first = MakeCopy(c.name);
    const std::string folder = ToUtf8(first.substr(0, first.rfind(u'/') + 1));
    for (const std::string& expected : c.expected) {
      // Each round offers the same path, and AddToMap rewrites it if the name is taken. The file
      // is already on disk in the first round and keeps its name there, so it is the earlier entry
      // in the map that brings the number: report.txt, then report[1].txt, then report[2].txt.
      std::u16string path = first;
      ASSERT_EQ(m_app.AddToMap(path, std::make_unique<CTempFileRecord>()), 0u);
      EXPECT_EQ(ToUtf8(path), folder + expected);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  UsePrivateFolders();
  // The Qt application must exist before any GUI object such as a pixmap is made, and it takes its
  // own arguments out of argv before GoogleTest reads the rest.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
