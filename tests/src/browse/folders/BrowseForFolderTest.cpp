// shellBrowseForFolderW and shellBrowseForFolderA end to end, the dialog driven by the
// automation hooks as a scripted host would drive it.
#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/CWindowImpl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "suite/support/CSettingsManager.h"
#include "src/browse/folders/CBrowsingDlg.h"
#include "src/browse/folders/CFileSystemTree.h"
#include "tests/src/core/PrivateFolders.h"
#include "tests/src/browse/folders/BrowseFixture.h"
#include "vorshell/vorShell.h"

namespace {

// Drives the modal dialog from inside: Browse installs a hook that gets the dialog's window, the
// hook posts a button press, and the export returns once the dialog has handled it. A second hook
// stands in for message boxes, recording them in m_questions and answering with m_answer.
class BrowseForFolder : public BrowseFixture {
protected:
  // The dialog stores its placement when it closes: cases running at the same time must not
  // share one settings file, or one case reads the placement another just wrote.
  static void SetUpTestSuite() { UsePrivateFolders(); }
  void SetUp() override {
    BrowseFixture::SetUp();
    ASSERT_EQ(shellInitLibrary(), 0u);
    // Set after the library has started: a failed ASSERT above leaves SetUp early, and TearDown
    // must then not free it.
    m_started = true;
    SetMessageBoxHook([this](HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
      m_questions.push_back({text, type, caption});
      // The posted cancel waits in the queue while the box's answer is handled. After IDYES the
      // dialog ends with OK first and the result is still 0; after IDNO it stays open until the
      // cancel ends it with 11006.
      if (m_dialog != 0) {
        // Whatever the answer, the test ends a dialog that stays open.
        PostMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      return m_answer;
    });
  }
  void TearDown() override {
    // The hooks are global and the message box hook holds a pointer to this fixture, so neither
    // may outlive the test.
    SetDialogAutomationHook({});
    SetMessageBoxHook({});
    if (m_started) {
      EXPECT_EQ(shellFreeLibrary(), 0u);
    }
    BrowseFixture::TearDown();
  }

  // Runs the export with the dialog answered: `act` gets the dialog's window.
  DWORD Browse(DWORD flags, std::vector<WCHAR>& buffer, std::function<void(HWND)> act) {
    SetDialogAutomationHook([this, act](HWND dialog, UINT templateId) {
      EXPECT_EQ(templateId, CBrowsingDlg::kTemplateId);
      // Set before act runs, because act may handle events itself, and a message box opened
      // meanwhile needs the window to cancel.
      m_dialog = dialog;
      act(dialog);
    });
    // The length is the whole vector in WCHAR units, so a case with a guard unit behind its buffer
    // has to fill in a block of its own.
    SHELLBROWSEFOLDERINFOW info{sizeof info, flags, 0, 0, 0, buffer.data(), static_cast<DWORD>(buffer.size())};
    const DWORD result = shellBrowseForFolderW(&info);
    m_dialog = 0;
    return result;
  }
  // The text must be shorter than units: std::copy does not check the room, and the zeros left
  // behind the text are its terminator.
  static std::vector<WCHAR> Buffer(const std::u16string& text, std::size_t units) {
    std::vector<WCHAR> buffer(units, 0);
    std::copy(text.begin(), text.end(), buffer.begin());
    return buffer;
  }
  // Posted, not sent: the call returns at once and the dialog handles the click from its message
  // loop, after the hook is done.
  static void Press(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED), 0);
  }

  // The order is text, type, caption, unlike the hook's parameters; the hook fills it by position.
  struct Question {
    std::u16string text;
    UINT type;
    std::u16string caption;
  };
  bool m_started = false;
  HWND m_dialog = 0;
  // No by default, so an unexpected replace question cancels the dialog and shows up as a wrong
  // result.
  int m_answer = IDNO;
  std::vector<Question> m_questions;
};

TEST_F(BrowseForFolder, OkHandsBackTheFieldCutToTheBuffer) {
  const std::u16string pcPath = FromUtf8(m_folder.string()) + u"/report.txt";
  std::vector<WCHAR> buffer = Buffer(pcPath, 260);
  EXPECT_EQ(Browse(SHELLBFF_PCSHELL | SHELLBFF_PHONES, buffer, [](HWND dialog) { Press(dialog, IDOK); }), 0u);
  EXPECT_EQ(std::u16string(buffer.data()), pcPath);
  EXPECT_TRUE(m_log.Contains("*: Selected path: "));

  // A field longer than the buffer: cut to length - 1 units and terminated.
  std::vector<WCHAR> small = Buffer(u"/tmp", 8);
  // Added before data() is taken below, since push_back may move the storage. The vector now has 9
  // units while the block says 8.
  small.push_back(u'#');  // a guard just past the length given
  SHELLBROWSEFOLDERINFOW info{sizeof info, SHELLBFF_PHONES, 0, 0, 0, small.data(), 8};
  SetDialogAutomationHook([](HWND dialog, UINT) {
    SetDlgItemTextW(dialog, CBrowsingDlg::kPathControlId, u"/tmp/a-much-longer-name.txt");
    Press(dialog, IDOK);
  });
  EXPECT_EQ(shellBrowseForFolderW(&info), 0u);
  // Seven units, "/tmp/a-", and the terminator make up the 8.
  EXPECT_EQ(std::u16string(small.data()), u"/tmp/a-");
  EXPECT_EQ(small[8], u'#');
}

// The placement is stored as the window's outer rectangle and given back the same way: a
// reopened dialog is where and as large as it was left, however often it is opened.
TEST_F(BrowseForFolder, ReopeningKeepsTheSizeAndPlace) {
  // 660 wide and 540 high. Any frame offset lost or added between storing and restoring would
  // build up over the 20 rounds.
  const RECT placed{120, 90, 780, 630};  // larger than the template, which is the least size
  ASSERT_EQ(CSettingsManager::GetInstance().WriteRect(SK_FOLDER_BROWSE_RECT, placed), 0u);
  for (int open = 1; open <= 20; ++open) {
    SCOPED_TRACE(open);
    std::vector<WCHAR> buffer = Buffer(u"", 260);
    RECT shown{};
    EXPECT_EQ(Browse(SHELLBFF_PHONES, buffer,
                     [&](HWND dialog) {
                       // Read once the dialog is on the screen, just before it closes.
                       QTimer::singleShot(0, [dialog, &shown] {
                         // shown is captured by reference, which holds because Browse returns
                         // after this callback has pressed Cancel.
                         GetWindowRect(dialog, &shown);
                         Press(dialog, IDCANCEL);
                       });
                     }),
              VOR_E_CANCELLED);
    EXPECT_EQ(std::vector<LONG>({shown.left, shown.top, shown.right, shown.bottom}),
              std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}));
    // Read after Browse has returned, as the dialog writes its placement on closing, on Cancel as
    // well. The ASSERT stops at the first round that drifts.
    RECT stored{};
    ASSERT_EQ(CSettingsManager::GetInstance().ReadRect(SK_FOLDER_BROWSE_RECT, stored), 0u);
    ASSERT_EQ(std::vector<LONG>({stored.left, stored.top, stored.right, stored.bottom}),
              std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}));
  }
}

// Without SHELLBFF_PCSHELL the tree's root item is the phones' root, and its first child is the
// demo phone. Selecting the phone swaps the folder "/somewhere/old" for the phone's local root and
// leaves "name.txt".
TEST_F(BrowseForFolder, SelectingInTheTreeComposesTheField) {
  std::vector<WCHAR> buffer = Buffer(u"/somewhere/old/name.txt", 260);
  std::u16string seen;
  EXPECT_EQ(Browse(SHELLBFF_PHONES | SHELLBFF_FILES, buffer,
                   [&](HWND dialog) {
                     CTreeCtrl tree(GetDlgItem(dialog, CBrowsingDlg::kTreeControlId));
                     const HTREEITEM phones = tree.GetRootItem();
                     const HTREEITEM phone = tree.GetChildItem(phones);
                     // A folder keeps the typed name.
                     tree.SelectItem(phone);
                     // No wait is needed: the field is already updated when SelectItem returns.
                     seen = GetWindowTextString(GetDlgItem(dialog, CBrowsingDlg::kPathControlId));
                     Press(dialog, IDOK);
                   }),
            0u);
  const std::u16string root = LocalPath(u"\\");
  EXPECT_EQ(seen, root + (root.back() == u'/' ? u"" : u"/") + u"name.txt");
  EXPECT_EQ(std::u16string(buffer.data()), seen);
}

// A renamed file that is selected keeps its path in the field right: OK hands back the file as
// it is called now, not a path that no longer exists.
TEST_F(BrowseForFolder, RenamingTheSelectedFileRenamesItInTheField) {
  std::vector<WCHAR> buffer = Buffer(u"", 260);
  std::u16string before;
  // Returns false instead of using ASSERT, which cannot leave a lambda that returns a value. The
  // caller then presses Cancel, so a failed step still closes the dialog.
  const auto renameSelected = [&](HWND dialog) {
    const HWND treeWindow = GetDlgItem(dialog, CBrowsingDlg::kTreeControlId);
    const std::shared_ptr<CWindowImpl> treeImpl = FindWindowImpl(treeWindow);
    auto* tree = treeImpl ? dynamic_cast<CFileSystemTree*>(treeImpl->Wrapper()) : nullptr;
    if (tree == nullptr) {
      ADD_FAILURE() << "no file system tree";
      return false;
    }
    // SelectAtStart merely begins the selection; the path stays pending while the levels above the
    // file load one by one, which needs events handled.
    if (tree->SelectAtStart(LocalPath(u"\\%FSROOT%\\readme.txt")) != 0 ||
        !WaitFor([&] { return tree->GetPendingPath().empty() && !tree->IsEnumerating(); })) {
      ADD_FAILURE() << "readme.txt cannot be selected";
      return false;
    }
    before = GetWindowTextString(GetDlgItem(dialog, CBrowsingDlg::kPathControlId));
    if (before.empty()) {
      ADD_FAILURE() << "the selection did not reach the field";
      return false;
    }
    // What the tree tells when the user has typed the new name.
    std::u16string name = u"welcome.txt";
    // pszText points into name, so name has to live until NotifyParent returns.
    NMTVDISPINFOW info;
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.hItem = tree->GetSelectedItem();
    info.item.pszText = name.data();
    treeImpl->NotifyParent(info.hdr);
    // The rename runs on after the notification. OK must wait for its end, or the field could
    // still hold the old path.
    return WaitFor([&] { return !tree->IsOperationRunning(); });
  };
  EXPECT_EQ(Browse(SHELLBFF_PHONES | SHELLBFF_FILES | SHELLBFF_RENAME, buffer,
                   [&](HWND dialog) { Press(dialog, renameSelected(dialog) ? IDOK : IDCANCEL); }),
            0u);
  EXPECT_EQ(before, LocalPath(u"\\%FSROOT%\\readme.txt"));
  EXPECT_EQ(std::u16string(buffer.data()), LocalPath(u"\\%FSROOT%\\welcome.txt"));
  EXPECT_TRUE(m_questions.empty());
}

TEST_F(BrowseForFolder, ReplacingAPhoneFileIsAskedFirst) {
  const std::u16string readme = LocalPath(u"\\%FSROOT%\\readme.txt");
  struct Row {
    const char* name;
    DWORD flags;
    std::u16string path;
    int answer;
    bool asked;
    DWORD expected;
  };
  // The question needs all three: the flag, a path on the phone and a file already there. The last
  // three rows each lack one of them and must return 0 unasked, even though the answer is set to
  // No.
  const Row rows[] = {
      {"an existing phone file, answered no", SHELLBFF_PHONES | SHELLBFF_CONFIRMOVERWRITE, readme, IDNO, true, 11006},
      {"an existing phone file, answered yes", SHELLBFF_PHONES | SHELLBFF_CONFIRMOVERWRITE, readme, IDYES, true, 0},
      {"a new phone file", SHELLBFF_PHONES | SHELLBFF_CONFIRMOVERWRITE, LocalPath(u"\\%FSROOT%\\new.txt"), IDNO, false,
       0},
      {"a PC file", SHELLBFF_PHONES | SHELLBFF_CONFIRMOVERWRITE, FromUtf8(m_folder.string() + "/demo-phone.vorphone"),
       IDNO, false, 0},
      {"without the flag", SHELLBFF_PHONES, readme, IDNO, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_questions.clear();
    m_log.Clear();
    m_answer = row.answer;
    std::vector<WCHAR> buffer = Buffer(row.path, 260);
    EXPECT_EQ(Browse(row.flags, buffer, [](HWND dialog) { Press(dialog, IDOK); }), row.expected);
    // An ASSERT, because the checks below read m_questions[0].
    ASSERT_EQ(m_questions.size(), row.asked ? 1u : 0u);
    if (row.asked) {
      EXPECT_EQ(m_questions[0].text, u"The file already exists on the phone.\n\nDo you want to replace it?");
      EXPECT_EQ(m_questions[0].type, 36u);
      EXPECT_EQ(m_questions[0].caption, u"Replace File");
    }
    EXPECT_EQ(m_log.Contains("*: User is not sure :-)"), row.answer != IDYES && row.asked);
    // The same in all rows: a refusal leaves the buffer alone, and OK writes back the field, which
    // began as this path.
    EXPECT_EQ(std::u16string(buffer.data()), row.path);
  }
}

TEST_F(BrowseForFolder, CancelLeavesTheBufferAndTheNarrowFormConverts) {
  std::vector<WCHAR> buffer = Buffer(u"/tmp/start", 16);
  // The whole vector is compared, so a change behind the terminator would be noticed too. The
  // field is altered before Cancel to make a wrongful write-back visible.
  const std::vector<WCHAR> before = buffer;
  EXPECT_EQ(Browse(SHELLBFF_PHONES, buffer,
                   [](HWND dialog) {
                     SetDlgItemTextW(dialog, CBrowsingDlg::kPathControlId, u"/tmp/other");
                     Press(dialog, IDCANCEL);
                   }),
            11006u);
  EXPECT_EQ(buffer, before);

  // As UTF-8 the start text takes 24 bytes and the result 21, so the result reads correctly only
  // if it is terminated over the longer old text. The length of 64 counts bytes here.
  std::string narrow = "/tmp/Žluťoučký kůň";
  std::vector<char> bytes(64, 0);
  std::copy(narrow.begin(), narrow.end(), bytes.begin());
  SHELLBROWSEFOLDERINFOA info{sizeof info, SHELLBFF_PHONES, 0, 0, 0, bytes.data(), 64};
  SetDialogAutomationHook([](HWND dialog, UINT) {
    SetDlgItemTextW(dialog, CBrowsingDlg::kPathControlId, u"/tmp/Čáp/soubor.txt");
    Press(dialog, IDOK);
  });
  EXPECT_EQ(shellBrowseForFolderA(&info), 0u);
  EXPECT_EQ(std::string(bytes.data()), "/tmp/Čáp/soubor.txt");
}

TEST_F(BrowseForFolder, InvalidBlocksAreRefusedWithoutADialog) {
  bool shown = false;
  // Cancels as well as noting the call, so that a dialog opened by mistake fails the test instead
  // of blocking it.
  SetDialogAutomationHook([&](HWND dialog, UINT) {
    shown = true;
    Press(dialog, IDCANCEL);
  });
  WCHAR wide[8] = {};
  char narrow[8] = {};
  struct Row {
    const char* name;
    DWORD size;
    bool buffer;
    DWORD length;
  };
  const Row rows[] = {
      {"a size of the 32-bit layout", 28, true, 8},
      {"a size of 0", 0, true, 8},
      {"no buffer", sizeof(SHELLBROWSEFOLDERINFOW), false, 8},
      {"a buffer of no units", sizeof(SHELLBROWSEFOLDERINFOW), true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SHELLBROWSEFOLDERINFOW w{row.size, SHELLBFF_PHONES, 0, 0, 0, row.buffer ? wide : nullptr, row.length};
    EXPECT_EQ(shellBrowseForFolderW(&w), 87u);
    SHELLBROWSEFOLDERINFOA a{row.size, SHELLBFF_PHONES, 0, 0, 0, row.buffer ? narrow : nullptr, row.length};
    EXPECT_EQ(shellBrowseForFolderA(&a), 87u);
  }
  // A null block gives the same 87 as a bad field.
  EXPECT_EQ(shellBrowseForFolderW(nullptr), 87u);
  EXPECT_EQ(shellBrowseForFolderA(nullptr), 87u);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(m_log.Contains("*: Invalid parameters passed to shellBrowseForFolderW!!!"));
}

}  // namespace
