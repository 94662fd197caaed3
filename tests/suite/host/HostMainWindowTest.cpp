// The host's main window over a private copy of the sample phones, with the module's exports
// replaced by recorders: what the window hands the module, which actions it offers for which
// phone, its status line, and the ring of a watched phone.
#include "suite/host/CHostMainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "suite/host/COpenedSource.h"
#include "suite/host/CapabilityNames.h"
#include "suite/host/image/ImageCommand.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "tests/src/core/PrivateFolders.h"

namespace {

// Stays empty when main could not make a private copy.
std::filesystem::path g_phones;

// What the recording exports were given.
struct SRecorded {
  std::vector<std::u16string> numbers;
  std::u16string text;
  DWORD smsSource = 0;
  int dials = 0;
  DWORD dialFlags = 0;
  DWORD dialSource = 0;
  std::u16string browsedTo;  // what the folder browser hands back
  DWORD browseFlags = 0;
  std::u16string executed;
  std::u16string executedOn;  // the label of the phone the file was opened on
};
// The exports are plain function pointers with no room for a context, so the recorders have to
// leave what they saw in a global.
SRecorded g_recorded;

// Plays a user who accepts the choice in browsedTo: the path and its closing zero go into the
// caller's buffer, which must have room for both.
DWORD RecordBrowse(SHELLBROWSEFOLDERINFOW* info) {
  g_recorded.browseFlags = info->dwFlags;
  const std::u16string& path = g_recorded.browsedTo;
  std::copy(path.begin(), path.end(), info->pszPath);
  info->pszPath[path.size()] = 0;
  return 0;
}

DWORD RecordExecute(DWORD source, HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR) {
  g_recorded.executed = file;
  // The label is read during the call, while the handle is open, so a test can later compare
  // phones by name.
  if (CSource* object = vorGetSourceObject(source)) object->GetLabel(g_recorded.executedOn);
  return 0;
}

DWORD RecordSms(SHELLSMSINFOW* info) {
  // The numbers become strings of their own here, so the test can look at them after the caller's
  // arrays are gone.
  g_recorded.numbers.assign(info->ppNumbers, info->ppNumbers + info->dwNumberCount);
  g_recorded.text = info->pszText;
  g_recorded.smsSource = info->dwSourceId;
  return 0;
}

DWORD RecordDial(SHELLDIALINFOW* info) {
  ++g_recorded.dials;
  g_recorded.dialFlags = info->dwFlags;
  g_recorded.dialSource = info->dwSourceId;
  return 0;
}

// Keeps the event loop turning until the condition holds or limitMs has passed; a plain sleep
// would block the very events being waited for. The condition is tested first, so one that is
// already true returns at once.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class HostMainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The global outlives each fixture, so without this a test would see the calls of the one
    // before.
    g_recorded = {};
    m_module.SendSMSW = &RecordSms;
    m_module.DialW = &RecordDial;
    m_module.BrowseForFolderW = &RecordBrowse;
    m_module.ExecuteW = &RecordExecute;
  }

  // Records a test failure itself when no button has this text, but still returns null, so the
  // caller must check before using the result.
  QPushButton* Button(CHostMainWindow& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // Selects the row of the source with this label; false when there is none.
  static bool SelectLabel(CHostMainWindow& window, const QString& label) {
    auto* list = window.findChild<QListWidget*>();
    for (int row = 0; row < list->count(); ++row) {
      // The two blanks on either side tie the match to a whole column: "Old Phone" does not match
      // a row that shows "Backup of Old Phone".
      if (list->item(row)->text().contains("  " + label + "  ")) {
        list->setCurrentRow(row);
        return true;
      }
    }
    return false;
  }
  // Opens each source in turn to read its label and returns the id of the first match, or 0 when
  // there is none. Sources that cannot be opened are passed over.
  static DWORD SourceIdOf(const std::u16string& label) {
    std::vector<DWORD> ids;
    (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu);
    for (const DWORD id : ids) {
      COpenedSource handle;
      if (handle.Open(id) != 0) continue;
      std::u16string found;
      if (CSource* source = vorGetSourceObject(handle.Get())) source->GetLabel(found);
      if (found == label) return id;
    }
    return 0;
  }

  CShellModule m_module;  // not loaded: the exports the window calls are the recorders
  std::ostringstream m_out;
  std::ostringstream m_err;
  // Declared last because members are built in order and this one is made from the three above.
  CHostContext m_context{m_module, m_out, m_err};
};

TEST_F(HostMainWindowTest, ListsEveryPhoneAndBecomesTheHostsMainWindow) {
  {
    // The inner block ends the window's life early, so the check after it can see the handle go.
    CHostMainWindow window(m_context);
    std::vector<DWORD> sources;
    ASSERT_EQ(g_SourceStorage.EnumSources(sources, 0xFFFFFFFFu), 0u);
    const auto* list = window.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(list->count()), sources.size());

    ASSERT_EQ(window.Register(), 0u);
    EXPECT_NE(m_context.mainWindow, 0u);
    EXPECT_TRUE(IsWindow(m_context.mainWindow));
    EXPECT_EQ(g_App.GetMainWindow(), m_context.mainWindow);
    // Taken back before the window is destroyed, so that later tests do not find a dead handle as
    // the main window.
    g_App.SetMainWindow(0);
  }
  EXPECT_FALSE(IsWindow(m_context.mainWindow)) << "the handle ends with the window";
}

TEST_F(HostMainWindowTest, NamesWhatEachSourceCanDoAsTheOtherListingsDo) {
  CHostMainWindow window(m_context);
  const auto* list = window.findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  std::vector<DWORD> sources;
  ASSERT_EQ(g_SourceStorage.EnumSources(sources, 0xFFFFFFFFu), 0u);
  ASSERT_EQ(static_cast<std::size_t>(list->count()), sources.size());
  bool sawCommands = false;
  for (int row = 0; row < list->count(); ++row) {
    const QString text = list->item(row)->text();
    SCOPED_TRACE(text.toStdString());
    // A row's text starts with the source id, which ends at the first blank.
    const DWORD id = text.section(' ', 0, 0).toUInt();
    COpenedSource handle;
    ASSERT_EQ(handle.Open(id), 0u);
    CSource* source = vorGetSourceObject(handle.Get());
    ASSERT_NE(source, nullptr);
    const std::string names = CapabilityNames(*source);
    // CapabilityNames supplies the expected text, so the row must show the same names in the same
    // order, at its very end.
    EXPECT_TRUE(text.endsWith(QString::fromStdString("  [" + names + "]")));
    sawCommands = sawCommands || names.find("commands") != std::string::npos;
  }
  EXPECT_TRUE(sawCommands) << "the sample phones include one that takes commands";
}

TEST(SmsRecipients, EachEntryIsOneRecipientWithTheNumberItHolds) {
  struct Row {
    const char16_t* text;
    std::vector<std::u16string> entries;
    std::vector<std::u16string> numbers;
  };
  // The entry keeps the text as typed, while the number keeps only the plus sign and digits. An
  // entry without a number, such as "abc", still counts and gets an empty number; blank pieces
  // between separators vanish.
  const Row rows[] = {
      {u"111; 222", {u"111", u"222"}, {u"111", u"222"}},
      {u"111, 222", {u"111", u"222"}, {u"111", u"222"}},
      {u"+420 777 123 456; Al\u017Ebeta (+421900556877)",
       {u"+420 777 123 456", u"Al\u017Ebeta (+421900556877)"},
       {u"+420777123456", u"+421900556877"}},
      // A comma inside a name does not split it.
      {u"Nov\u00E1k, Jan (+420 777 123 456)", {u"Nov\u00E1k, Jan (+420 777 123 456)"}, {u"+420777123456"}},
      {u"111;; 222 ;", {u"111", u"222"}, {u"111", u"222"}},
      {u"abc; 333", {u"abc", u"333"}, {u"", u"333"}},
      {u"*#", {u"*#"}, {u""}},
      {u" ; ", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text));
    std::vector<std::u16string> entries;
    std::vector<std::u16string> numbers;
    for (const SSmsRecipient& recipient : SplitSmsRecipients(row.text)) {
      entries.push_back(recipient.entry);
      numbers.push_back(recipient.number);
    }
    EXPECT_EQ(entries, row.entries);
    EXPECT_EQ(numbers, row.numbers);
  }
}

TEST_F(HostMainWindowTest, SendSmsGoesToEveryRecipientAndSaysWhere) {
  CHostMainWindow window(m_context);
  ASSERT_TRUE(SelectLabel(window, "Demo Phone"));
  EXPECT_EQ(window.SendSmsTo(u"+420 777 123 456; Al\u017Ebeta (+421900556877)", u"Hi"), 0u);
  // The module gets the entries as typed, names included; the cleaned numbers show up only in the
  // status line checked below.
  EXPECT_EQ(g_recorded.numbers, (std::vector<std::u16string>{u"+420 777 123 456", u"Al\u017Ebeta (+421900556877)"}));
  EXPECT_EQ(g_recorded.text, u"Hi");
  EXPECT_EQ(g_recorded.smsSource, SourceIdOf(u"Demo Phone"));
  EXPECT_TRUE(window.StatusText().contains("+420777123456, +421900556877")) << window.StatusText().toStdString();

  // Cleared so that the numbers of the first send cannot be mistaken for a second call.
  g_recorded = {};
  EXPECT_EQ(window.SendSmsTo(u" ; ", u"Hi"), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(g_recorded.numbers.empty()) << "nothing to send to: the module is not called";
}

// A status of any length leaves the window as small as it could be before, on one line.
TEST_F(HostMainWindowTest, ALongStatusNeverWidensTheWindow) {
  CHostMainWindow window(m_context);
  window.resize(640, 360);
  window.show();
  ASSERT_TRUE(SelectLabel(window, "Demo Phone"));
  QApplication::processEvents();
  // Measured after the window is shown and a phone selected, so a later difference can only come
  // from sending and its status.
  const QSize least = window.minimumSizeHint();
  const int width = window.width();
  QStringList many;
  // Each entry differs: i = 7 gives "Contact number 7 (+420 777 000 007)". Four hundred of them
  // make a status far too long for a window 640 wide.
  for (int i = 0; i < 400; ++i) many << QString("Contact number %1 (+420 777 000 %2)").arg(i).arg(i, 3, 10, QChar('0'));
  ASSERT_EQ(window.SendSmsTo(many.join("; ").toStdU16String(), u"Hi"), 0u);
  QApplication::processEvents();
  EXPECT_EQ(window.minimumSizeHint(), least);
  EXPECT_LE(window.minimumSize().width(), least.width());
  EXPECT_EQ(window.width(), width);
  const QLabel* status = nullptr;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // The label is found by its tooltip, because the text it shows is shortened and would not
    // equal the status.
    if (label->toolTip() == window.StatusText()) status = label;
  }
  ASSERT_NE(status, nullptr) << "the whole status is the tooltip";
  EXPECT_LE(status->width(), window.width());
  // Shorter than the full status proves that the text was cut and not merely clipped by the
  // label's edge.
  EXPECT_LT(status->text().size(), window.StatusText().size());
  EXPECT_FALSE(status->text().contains('\n'));
}

TEST_F(HostMainWindowTest, ActionsThePhoneCannotDoAreDisabledAndSayWhy) {
  CHostMainWindow window(m_context);
  struct Row {
    const char* label;
    bool dial;
    bool sms;
    const char* why;  // in the tooltip of the disabled buttons
  };
  const Row rows[] = {
      {"Demo Phone", true, true, nullptr},
      {"Demo SIM", false, false, "is a SIM card"},
      {"Backup of Old Phone", false, false, "is a stored backup"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A missing sample fails the test but lets the other rows run, which an ASSERT would not.
    if (!SelectLabel(window, row.label)) {
      ADD_FAILURE() << "the samples have no " << row.label;
      continue;
    }
    QPushButton* dial = Button(window, "Dial...");
    QPushButton* sms = Button(window, "Send SMS...");
    ASSERT_TRUE(dial != nullptr && sms != nullptr);
    EXPECT_EQ(dial->isEnabled(), row.dial);
    EXPECT_EQ(sms->isEnabled(), row.sms);
    // Rows without a reason have both buttons enabled, so their tooltips are left unchecked.
    if (row.why != nullptr) {
      EXPECT_TRUE(dial->toolTip().contains(row.why)) << dial->toolTip().toStdString();
      EXPECT_TRUE(sms->toolTip().contains(row.why)) << sms->toolTip().toStdString();
    }
  }
}

// The phone's file is picked in the module's folder browser, which hands back the file's place
// on the PC; the module is asked to open the file under its path on the phone.
TEST_F(HostMainWindowTest, APhonesFileIsPickedInTheFolderBrowserAndOpenedOnThePhone) {
  CHostMainWindow window(m_context);
  COpenedSource phone;
  ASSERT_EQ(phone.Open(SourceIdOf(u"Demo Phone")), 0u);
  WCHAR* local = nullptr;
  // The file's place on the PC comes from the same file system layer the window uses, so the
  // recorder can hand back a path that leads to this phone.
  ASSERT_EQ(fsVOPath2Path(phone.Get(), u"\\%FSROOT%\\readme.txt", &local), 0u);
  g_recorded.browsedTo = local;
  // The path was allocated for the caller; browsedTo holds a copy by now.
  std::free(local);
  QPushButton* open = Button(window, "Open a phone's file...");
  ASSERT_NE(open, nullptr);
  // The browser and the open recorder both run inside click, so the checks can follow without
  // waiting.
  open->click();
  // The mask checks that both flags are set and leaves the window free to pass others.
  EXPECT_EQ(g_recorded.browseFlags & (SHELLBFF_PHONES | SHELLBFF_FILES), SHELLBFF_PHONES | SHELLBFF_FILES);
  // The PC path must have been turned back into the phone path it was made from above.
  EXPECT_EQ(g_recorded.executed, u"\\%FSROOT%\\readme.txt");
  EXPECT_EQ(g_recorded.executedOn, u"Demo Phone");
}

TEST_F(HostMainWindowTest, ARingingPhoneOpensTheDialDialogFollowingTheCall) {
  CHostMainWindow window(m_context);
  const DWORD phone = SourceIdOf(u"Demo Phone");
  ASSERT_NE(phone, 0u);
  const std::vector<DWORD> watched = window.WatchedPhones();
  EXPECT_NE(std::find(watched.begin(), watched.end(), phone), watched.end());
  EXPECT_EQ(std::find(watched.begin(), watched.end(), SourceIdOf(u"Demo SIM")), watched.end()) << "a SIM takes no calls";

  std::string image = (g_phones / "demo-phone.vorphone").string();
  // The first word stands where a program name would, and the command proper follows. argv points
  // into these strings, so the list must not change until the command returns.
  std::vector<std::string> words = {"vorimage", "ring", image, "+420777000111"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  ASSERT_EQ(RunImageCommand(static_cast<int>(argv.size()), argv.data()), 0);

  // The ring is written into the image file, and the window notices it only while events are
  // processed.
  ASSERT_TRUE(WaitFor([] { return g_recorded.dials > 0; })) << "the ring was not seen";
  EXPECT_EQ(g_recorded.dialFlags, SHELLDIAL_MONITOR);
  EXPECT_EQ(g_recorded.dialSource, phone);
  // One ring opens one dialog.
  QApplication::processEvents(QEventLoop::AllEvents, 300);
  // The extra round of events gives a second dialog for the same ring the chance to show up before
  // the count is checked.
  EXPECT_EQ(g_recorded.dials, 1);
}

}  // namespace

int main(int argc, char** argv) {
  UsePrivateFolders();
  // The ring test writes into a phone: a copy of the samples, taken before the device library
  // first looks at the phones folder.
  if (const char* build = std::getenv("VORSHELL_BUILD_DIR")) {
    // mkdtemp writes the final name over the X characters, so it needs a buffer it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-window-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      // Set only once the folder exists; otherwise it stays empty and the clean-up at the end
      // deletes nothing.
      g_phones = pattern;
      std::filesystem::copy(std::filesystem::path(build) / "bin" / "phones", g_phones,
                            std::filesystem::copy_options::recursive);
      setenv("VORSHELL_PHONES", g_phones.c_str(), 1);
    }
  }
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  if (!g_phones.empty()) std::filesystem::remove_all(g_phones, ignored);
  return status;
}
