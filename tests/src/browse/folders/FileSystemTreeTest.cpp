// The file system tree over private copies of the sample phones: the levels it builds, the
// paths it gives and takes, rename and delete.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "src/browse/folders/CFileSystemTree.h"
#include "src/browse/folders/ShellNamespace.h"
#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"
#include "suite/vormina/VorFileSystem.h"
#include "tests/src/browse/folders/BrowseFixture.h"

namespace {

// The tree's notification handler, reached as the control would reach it.
class CTestTree : public CFileSystemTree {
public:
  using CFileSystemTree::OnChildNotify;
};

class FileSystemTree : public BrowseFixture {
protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    m_host.resize(400, 400);
    ASSERT_EQ(m_hostWindow.AttachWidget(&m_host), 0u);
    ASSERT_EQ(m_tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 400}, m_hostWindow.GetSafeHwnd(), 1078), 0u);
    SetMessageBoxHook([this](HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
      m_boxes.push_back(text);
      m_captions.push_back(caption);
      return (type & MB_TYPEMASK) == MB_YESNO ? m_answer : IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHook({});
    (void)m_tree.Release();
    BrowseFixture::TearDown();
  }

  std::vector<HTREEITEM> Children(HTREEITEM item) const {
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = m_tree.GetChildItem(item); child != 0; child = m_tree.GetNextSiblingItem(child)) {
      children.push_back(child);
    }
    return children;
  }
  std::vector<std::u16string> Texts(HTREEITEM item) const {
    std::vector<std::u16string> texts;
    for (const HTREEITEM child : Children(item)) {
      texts.push_back(m_tree.GetItemText(child));
    }
    return texts;
  }
  HTREEITEM Child(HTREEITEM item, const std::u16string& text) const {
    for (const HTREEITEM child : Children(item)) {
      if (m_tree.GetItemText(child) == text) {
        return child;
      }
    }
    return 0;
  }
  // Opens an item and waits until its level is in.
  bool Open(HTREEITEM item) {
    m_tree.Expand(item, TVE_EXPAND);
    const SFsTreeNode* node = m_tree.GetNode(item);
    return WaitFor([&] { return !m_tree.IsEnumerating() && (node == nullptr || (node->flags & FSNODE_ENUMERATED)); });
  }
  HTREEITEM DemoPhone() const { return Child(m_tree.GetPhonesRoot(), u"Demo Phone"); }
  // A fresh tree of phones and files whose demo phone has just been opened: its level is
  // loading, and stays so (for the tree) until the test handles events.
  HTREEITEM StartLoadingDemoPhone() {
    EXPECT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
    const HTREEITEM phone = DemoPhone();
    if (phone != 0) {
      m_tree.Expand(phone, TVE_EXPAND);
    }
    return phone;
  }
  HTREEITEM PhoneFiles() {
    const HTREEITEM phone = DemoPhone();
    EXPECT_NE(phone, 0u);
    EXPECT_TRUE(Open(phone));
    const HTREEITEM files = Child(phone, u"Files");
    EXPECT_NE(files, 0u);
    EXPECT_TRUE(Open(files));
    return files;
  }
  LRESULT Notify(NMHDR& header) {
    header.hwndFrom = m_tree.GetSafeHwnd();
    header.idFrom = 1078;
    LRESULT result = 0;
    m_tree.OnChildNotify(WM_NOTIFY, 1078, reinterpret_cast<LPARAM>(&header), &result);
    return result;
  }
  LRESULT EndLabelEdit(HTREEITEM item, std::u16string text) {
    NMTVDISPINFOW info;
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.hItem = item;
    info.item.pszText = text.data();
    return Notify(info.hdr);
  }
  void PressKey(WORD key) {
    NMTVKEYDOWN info;
    info.hdr.code = TVN_KEYDOWN;
    info.wVKey = key;
    Notify(info.hdr);
  }
  bool OnPhone(const std::u16string& path) {
    return fsGetFileAttributesW(m_phone.GetHandle(), path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  QWidget m_host;
  CWnd m_hostWindow;
  CTestTree m_tree;
  std::vector<std::u16string> m_boxes;
  std::vector<std::u16string> m_captions;
  int m_answer = IDYES;
};

TEST_F(FileSystemTree, PhonesAreListedAtOnceReadyOnesFirst) {
  // A second phone that is not ready (status 1), beside the demo phone (status 0).
  const std::filesystem::path description = m_folder / "spare.txt";
  {
    std::ofstream out(description);
    out << "source phone\n  uid 1 0x00005A01\n  label \"A Spare Phone\"\n  platform 1\n  status 1\n"
           "  capability 1792\n  class SRCCLASS_FSCONTROL\n  class SRCCLASS_FSROOT\n  folder \\Memo\n";
  }
  const std::string tool = std::string(std::getenv("VORSHELL_BUILD_DIR")) + "/bin/vorimage";
  const std::string command = "'" + tool + "' create '" + description.string() + "' '" +
                              (m_folder / "spare.vorphone").string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove(description);

  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES), 0u);
  ASSERT_NE(m_tree.GetPhonesRoot(), 0u);
  EXPECT_EQ(m_tree.GetShellRoot(), 0u);
  EXPECT_FALSE(m_tree.IsEnumerating()) << "the phones come in on the calling thread";
  // Only the phone with a file system of its own: the SIM and the stored backup have none.
  EXPECT_EQ(Texts(m_tree.GetPhonesRoot()), (std::vector<std::u16string>{u"Demo Phone", u"A Spare Phone"}));
  const std::vector<HTREEITEM> phones = Children(m_tree.GetPhonesRoot());
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_NE(m_tree.GetItemState(phones[0], TVIS_BOLD), 0u);
  EXPECT_EQ(m_tree.GetItemState(phones[1], TVIS_BOLD), 0u);
  EXPECT_TRUE(m_log.Contains("*: Vormina! file system support successfully initialized..."));

  // Mode 0x100 lists none at set-up, and later only the tree's own phone (which none is).
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_ONEPHONE), 0u);
  EXPECT_TRUE(Children(m_tree.GetPhonesRoot()).empty());
  ASSERT_TRUE(Open(m_tree.GetPhonesRoot()));
  EXPECT_TRUE(Children(m_tree.GetPhonesRoot()).empty());
}

TEST_F(FileSystemTree, PhoneLevelsLoadOnDemandInTheirOrder) {
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES), 0u);
  const HTREEITEM phone = DemoPhone();
  ASSERT_NE(phone, 0u);
  EXPECT_TRUE(Children(phone).empty()) << "nothing below a phone is read before it is opened";
  EXPECT_TRUE(m_tree.ItemHasChildren(phone));
  ASSERT_TRUE(Open(phone));
  // The roots' names for programs show as names for people; the level is ordered by the names
  // on the phone ("%EXTERNALROOT%" before "%FSROOT%").
  EXPECT_EQ(Texts(phone), (std::vector<std::u16string>{u"Your files", u"Files"}));
  const HTREEITEM files = Child(phone, u"Files");
  ASSERT_TRUE(Open(files));
  EXPECT_EQ(Texts(files), std::vector<std::u16string>{u"Pictures"}) << "without mode 0x4 no file is listed";

  // Closing drops the level; with files shown it comes back with files after folders.
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
  const HTREEITEM withFiles = PhoneFiles();
  EXPECT_EQ(Texts(withFiles), (std::vector<std::u16string>{u"Pictures", u"readme.txt"}));
  ASSERT_TRUE(fsCreateDirectoryW(m_phone.GetHandle(), u"\\%FSROOT%\\alpha"));
  ASSERT_TRUE(fsCreateDirectoryW(m_phone.GetHandle(), u"\\%FSROOT%\\Zeta"));
  m_tree.Expand(withFiles, TVE_COLLAPSE);
  EXPECT_TRUE(Children(withFiles).empty());
  ASSERT_TRUE(Open(withFiles));
  EXPECT_EQ(Texts(withFiles), (std::vector<std::u16string>{u"alpha", u"Pictures", u"Zeta", u"readme.txt"}));
  // A file has nothing to open; an empty folder shows so once it has been looked into.
  EXPECT_FALSE(m_tree.ItemHasChildren(Child(withFiles, u"readme.txt")));
  const HTREEITEM alpha = Child(withFiles, u"alpha");
  ASSERT_TRUE(Open(alpha));
  EXPECT_TRUE(Children(alpha).empty());
  EXPECT_FALSE(m_tree.ItemHasChildren(alpha));
}

// The names of a phone's roots show as names for people by the phone's platform; only the
// roots directly under the phone are renamed.
TEST_F(FileSystemTree, RootNamesFollowThePhonesPlatform) {
  struct Phone {
    const char* label;
    int platform;
    std::vector<const char*> roots;
    std::vector<std::u16string> shown;  // sorted
    std::vector<std::u16string> shownInMemo;
  };
  const std::vector<Phone> phones = {
      {"Platform Five", 5, {"%internalfs1%", "%INTERNALFS2%", "%EXTERNALROOT%", "Memo"},
       {u"Files", u"Internal Files", u"Memo", u"Your files"}, {u"%INTERNALFS1%"}},
      {"Platform One", 1, {"%INTERNALFS1%", "%internalfs2%", "%externalroot%", "Memo"},
       {u"%INTERNALFS1%", u"%externalroot%", u"%internalfs2%", u"Memo"}, {u"%INTERNALFS1%"}},
  };
  const std::string tool = std::string(std::getenv("VORSHELL_BUILD_DIR")) + "/bin/vorimage";
  for (std::size_t i = 0; i < phones.size(); ++i) {
    const Phone& phone = phones[i];
    const std::filesystem::path description = m_folder / "roots.txt";
    {
      std::ofstream out(description);
      out << "source phone\n  uid 1 0x00005B0" << i << "\n  label \"" << phone.label << "\"\n  platform "
          << phone.platform << "\n  status 0\n  capability 1792\n  class SRCCLASS_FSCONTROL\n  class SRCCLASS_FSROOT\n";
      for (const char* root : phone.roots) {
        out << "  folder \\" << root << "\n";
      }
      out << "  folder \\Memo\\%INTERNALFS1%\n";
    }
    const std::string command = "'" + tool + "' create '" + description.string() + "' '" +
                                (m_folder / ("roots-" + std::to_string(i) + ".vorphone")).string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove(description);
  }

  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES), 0u);
  for (const Phone& phone : phones) {
    SCOPED_TRACE(phone.label);
    const std::u16string label = FromUtf8(phone.label);
    const HTREEITEM item = Child(m_tree.GetPhonesRoot(), label);
    ASSERT_NE(item, 0u);
    ASSERT_TRUE(Open(item));
    std::vector<std::u16string> shown = Texts(item);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, phone.shown);
    const HTREEITEM memo = Child(item, u"Memo");
    ASSERT_NE(memo, 0u);
    ASSERT_TRUE(Open(memo));
    EXPECT_EQ(Texts(memo), phone.shownInMemo);
  }
}

TEST_F(FileSystemTree, ItemsGiveLocalPathsAndPathsSelectTheirItems) {
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
  const HTREEITEM files = PhoneFiles();
  std::u16string path;
  ASSERT_EQ(m_tree.GetItemPath(Child(files, u"readme.txt"), path), 0u);
  EXPECT_EQ(path, LocalPath(u"\\%FSROOT%\\readme.txt"));
  ASSERT_EQ(m_tree.GetItemPath(Child(files, u"Pictures"), path), 0u);
  EXPECT_EQ(path, LocalPath(u"\\%FSROOT%\\Pictures"));
  ASSERT_EQ(m_tree.GetItemPath(m_tree.GetPhonesRoot(), path), 0u);
  EXPECT_TRUE(path.empty());

  // A path below levels not loaded yet: the tree opens them one after the other.
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
  const std::u16string logo = LocalPath(u"\\%FSROOT%\\Pictures\\logo.png");
  ASSERT_EQ(m_tree.SelectAtStart(logo), 0u);
  EXPECT_EQ(m_tree.GetPendingPath(), logo);
  ASSERT_TRUE(WaitFor([&] { return m_tree.GetPendingPath().empty() && !m_tree.IsEnumerating(); }));
  ASSERT_EQ(m_tree.GetSelectedPath(path), 0u);
  EXPECT_EQ(path, logo);
  EXPECT_FALSE(m_tree.IsFolderSelected());

  DWORD progress = 99;
  ASSERT_EQ(m_tree.SelectPath(LocalPath(u"\\%FSROOT%\\nothing.txt"), progress), 0u);
  EXPECT_EQ(progress, FSTREE_SELECT_NOTFOUND);
  ASSERT_EQ(m_tree.SelectPath(FromUtf8(m_folder.string()), progress), 0u);
  EXPECT_EQ(progress, FSTREE_SELECT_NOTFOUND) << "PC paths select nothing";
}

TEST_F(FileSystemTree, APathGivenAtStartIsSelectedBesideTheDesktopsLoad) {
  // The desktop's level is loading when the path is given: the phone's level has to wait for
  // it, and the selection still arrives.
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PCSHELL | FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
  ASSERT_TRUE(m_tree.IsEnumerating());
  const std::u16string logo = LocalPath(u"\\%FSROOT%\\Pictures\\logo.png");
  ASSERT_EQ(m_tree.SelectAtStart(logo), 0u);
  ASSERT_TRUE(WaitFor([&] { return m_tree.GetPendingPath().empty() && !m_tree.IsEnumerating(); }));
  std::u16string path;
  ASSERT_EQ(m_tree.GetSelectedPath(path), 0u);
  EXPECT_EQ(path, logo);
}

TEST_F(FileSystemTree, ALoadThatTakesLongShowsTheWaitItemUntilItIsIn) {
  const HTREEITEM phone = StartLoadingDemoPhone();
  ASSERT_NE(phone, 0u);
  ASSERT_TRUE(m_tree.IsEnumerating());
  // The wait timer's tick, as if the level had taken longer than its 250 ms.
  SendMessageW(m_tree.GetSafeHwnd(), WM_TIMER, CFileSystemTree::kWaitTimerId, 0);
  const HTREEITEM wait = m_tree.GetWaitItem();
  ASSERT_NE(wait, 0u);
  EXPECT_EQ(m_tree.GetParentItem(wait), phone);
  EXPECT_EQ(m_tree.GetItemText(wait), vorLoadString(GetModuleResourceHandle(), 224));
  EXPECT_EQ(m_tree.GetNode(wait), nullptr);

  ASSERT_TRUE(WaitFor([&] { return !m_tree.IsEnumerating(); }));
  EXPECT_EQ(m_tree.GetWaitItem(), 0u);
  EXPECT_EQ(Texts(phone), (std::vector<std::u16string>{u"Your files", u"Files"}));
}

TEST_F(FileSystemTree, TheReportOfAGivenUpLoadChangesNothing) {
  const HTREEITEM phone = StartLoadingDemoPhone();
  ASSERT_NE(phone, 0u);
  ASSERT_TRUE(m_tree.IsEnumerating());
  // What a load that a set-up or release gave up posts when it ends: it is not the running
  // load's report, which must neither be collected early nor its level taken as loaded.
  SendMessageW(m_tree.GetSafeHwnd(), WM_FSTREE_ENUMERATED, 0, 0);
  EXPECT_TRUE(m_tree.IsEnumerating());
  EXPECT_EQ(m_tree.GetNode(phone)->flags & FSNODE_ENUMERATED, 0u);

  ASSERT_TRUE(WaitFor([&] { return !m_tree.IsEnumerating(); }));
  EXPECT_EQ(Texts(phone), (std::vector<std::u16string>{u"Your files", u"Files"}));
}

TEST_F(FileSystemTree, RenameGoesToThePhoneAndRefusalsKeepTheName) {
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES | FSTREE_MODE_RENAME), 0u);
  const HTREEITEM files = PhoneFiles();
  const HTREEITEM readme = Child(files, u"readme.txt");
  ASSERT_NE(readme, 0u);

  // Label editing is only for a phone's files and folders.
  NMTVDISPINFOW begin;
  begin.hdr.code = TVN_BEGINLABELEDITW;
  begin.item.hItem = readme;
  EXPECT_EQ(Notify(begin.hdr), FALSE);
  begin.item.hItem = DemoPhone();
  EXPECT_EQ(Notify(begin.hdr), TRUE);
  EXPECT_TRUE(m_log.Contains("*: On this item rename cannot be performed!!!"));

  EXPECT_EQ(EndLabelEdit(readme, u"welcome.txt"), FALSE) << "the control never takes the text by itself";
  ASSERT_TRUE(WaitFor([&] { return !m_tree.IsOperationRunning(); }));
  EXPECT_EQ(m_tree.GetItemText(readme), u"welcome.txt");
  EXPECT_TRUE(OnPhone(u"\\%FSROOT%\\welcome.txt"));
  EXPECT_FALSE(OnPhone(u"\\%FSROOT%\\readme.txt"));
  EXPECT_TRUE(m_boxes.empty());

  struct Row {
    const char* name;
    std::u16string text;
  };
  const Row refused[] = {
      {"a name the phone already has", u"Pictures"},
      {"a name that would move the file", u"../welcome.txt"},
      {"a name with the phone's separator", u"Pictures\\welcome.txt"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    m_boxes.clear();
    EndLabelEdit(readme, row.text);
    ASSERT_TRUE(WaitFor([&] { return !m_tree.IsOperationRunning(); }));
    EXPECT_EQ(m_tree.GetItemText(readme), u"welcome.txt");
    EXPECT_TRUE(OnPhone(u"\\%FSROOT%\\welcome.txt"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind(u"The operation on the phone's file failed.", 0), 0u) << ToUtf8(m_boxes[0]);
  }

  // Without mode 0x20 nothing may be edited.
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
  const HTREEITEM again = Child(PhoneFiles(), u"welcome.txt");
  begin.item.hItem = again;
  EXPECT_EQ(Notify(begin.hdr), TRUE);
}

TEST_F(FileSystemTree, DeleteAsksAndRemovesOnlyFiles) {
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES), 0u);
  const HTREEITEM files = PhoneFiles();
  const HTREEITEM readme = Child(files, u"readme.txt");

  // A folder is not deleted and nobody is asked.
  m_tree.SelectItem(Child(files, u"Pictures"));
  PressKey(VK_DELETE);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(m_log.Contains("*: Nothing to delete..."));

  // No keeps the file.
  m_tree.SelectItem(readme);
  m_answer = IDNO;
  PressKey(VK_DELETE);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], u"Do you really want to delete the selected file from the phone?");
  EXPECT_EQ(m_captions[0], u"Delete File") << "a question, not an error";
  EXPECT_FALSE(m_tree.IsOperationRunning());
  EXPECT_TRUE(OnPhone(u"\\%FSROOT%\\readme.txt"));

  // Yes deletes it on the phone and its item with it.
  m_answer = IDYES;
  PressKey(VK_DELETE);
  ASSERT_TRUE(WaitFor([&] { return !m_tree.IsOperationRunning(); }));
  EXPECT_FALSE(OnPhone(u"\\%FSROOT%\\readme.txt"));
  EXPECT_EQ(Texts(files), std::vector<std::u16string>{u"Pictures"});
  EXPECT_EQ(m_boxes.size(), 2u) << "success shows no error";

  // Mode 0x80: the keys do nothing.
  ASSERT_EQ(m_tree.Setup(FSTREE_MODE_PHONES | FSTREE_MODE_FILES | FSTREE_MODE_NODELETE), 0u);
  const HTREEITEM pictures = Child(PhoneFiles(), u"Pictures");
  ASSERT_TRUE(Open(pictures));
  m_tree.SelectItem(Child(pictures, u"logo.png"));
  m_boxes.clear();
  PressKey(VK_DELETE);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(OnPhone(u"\\%FSROOT%\\Pictures\\logo.png"));
}

TEST_F(FileSystemTree, ThePcSideStartsAtTheHomeFolder) {
  const std::filesystem::path home = m_folder / "home";
  std::filesystem::create_directories(home / "Documents");
  std::filesystem::create_directories(home / ".hidden");
  { std::ofstream(home / "notes.txt") << "x"; }
  const char* savedHome = std::getenv("HOME");
  const std::string saved = savedHome != nullptr ? savedHome : "";
  setenv("HOME", home.c_str(), 1);

  const DWORD setup = m_tree.Setup(FSTREE_MODE_PCSHELL | FSTREE_MODE_FILES);
  const HTREEITEM desktop = m_tree.GetShellRoot();
  const bool loaded = WaitFor([&] { return !m_tree.IsEnumerating(); });
  std::u16string path;
  const DWORD pathCode = m_tree.GetItemPath(desktop, path);
  const std::vector<HTREEITEM> children = Children(desktop);
  std::vector<std::u16string> paths;
  for (const HTREEITEM child : children) {
    std::u16string childPath;
    EXPECT_EQ(m_tree.GetItemPath(child, childPath), 0u);
    paths.push_back(childPath);
  }
  setenv("HOME", saved.c_str(), 1);

  EXPECT_EQ(setup, 0u);
  ASSERT_NE(desktop, 0u);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(pathCode, 0u);
  EXPECT_EQ(path, FromUtf8(home.string()));
  // The computer folder first, then folders before files; hidden names are left out.
  const std::u16string base = FromUtf8(home.string());
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"/", base + u"/Documents", base + u"/notes.txt"}));
}

}  // namespace
