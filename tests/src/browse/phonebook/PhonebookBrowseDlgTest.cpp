// The phonebook browse dialog over private copies of the sample phone images, on the
// offscreen platform. Each test runs the dialog modally and drives it from one step that
// runs inside the dialog once its first load and refresh have finished.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/TabChain.h"
#include "src/browse/phonebook/CPhonebookBrowse.h"
#include "src/core/ModuleResources.h"
#include "src/device/SourceKind.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookVorData.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/WildcardMatch.h"
#include "src/streams/COutputGrowableStream.h"
#include "suite/resources/Resources.h"
#include "suite/support/CSettingsManager.h"
#include "suite/vormina/VorIds.h"
#include "tests/src/core/PrivateFolders.h"
#include "tests/src/device/LogCapture.h"
#include "tests/src/device/PhoneImageFixture.h"

namespace {

// Drives the real dialog through its message loop and checks the rows, the controls and the
// caller's buffer. Run fills the parameter block, stores a step and enters DoModal. The automation
// hook then posts this message, and the dialog's WindowProc waits for the refresh, runs the step
// and posts a cancel. Rows and parts belong to the dialog, so steps copy what is needed later into
// locals of the test. The fixture replaces message boxes with a counter and supplies the buffer
// that the dialog reads and writes.
constexpr UINT WM_TEST_STEP = WM_APP + 0x77;

// The dialog with a test step: it runs after the start's load (the posted load message comes
// first) and after the refresh that followed it; then the dialog is cancelled unless the step
// ended it.
class CDrivenBrowse final : public CPhonebookBrowse {
public:
  using CPhonebookBrowse::CPhonebookBrowse;

  std::function<void(CDrivenBrowse&)> m_step;
  // Run checks this flag, so a dialog that closes before its step fails the test instead of
  // passing with nothing checked.
  bool m_stepRan = false;

  HWND Window() const { return GetSafeHwnd(); }
  HWND Item(UINT id) const { return GetDlgItem(static_cast<int>(id)); }

  // Setting the text from code does not send CBN_EDITCHANGE as typing does, so the notification is
  // sent by hand. The wait matters because the rows are valid for the new text only once the
  // refresh has finished.
  void Search(const std::u16string& text) {
    SetWindowTextW(Item(kSearchComboId), text.c_str());
    SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kSearchComboId, CBN_EDITCHANGE), 0);
    EXPECT_EQ(WaitForRefresh(), 0u);
  }
  // Sends a notification as if the list had raised it. The header is the first member of the
  // larger notification structures, so its address also serves as the address of the whole
  // structure, and the caller must pass the header embedded in one.
  LRESULT Notify(NMHDR& header) {
    header.hwndFrom = GetList().GetSafeHwnd();
    header.idFrom = kListId;
    return SendMessageW(Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&header));
  }
  void ClickHeader(int column) {
    NMHEADERW header;
    header.hdr.code = HDN_ITEMCLICKW;
    header.iItem = column;
    Notify(header.hdr);
  }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TEST_STEP) {
      return CPhonebookBrowse::WindowProc(message, wParam, lParam);
    }
    EXPECT_EQ(WaitForRefresh(), 0u);
    // Set before the step runs, so a step that returns early on a failed ASSERT still counts as
    // run.
    m_stepRan = true;
    // The step is moved into a local, which keeps the callable alive while it runs and prevents a
    // second run should the message arrive again.
    if (auto step = std::move(m_step)) {
      step(*this);
    }
    // Posted rather than sent, so the dialog handles it after this handler has returned. If the
    // step has already accepted the dialog, the IDOK result stands.
    PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
};

class PhonebookBrowseDialog : public PhoneImageFixture {
protected:
  static void SetUpTestSuite() { UsePrivateFolders(); }

  void SetUp() override {
    PhoneImageFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    (void)thePhbkData.Read();
    SetDialogAutomationHook([](HWND dialog, UINT) { PostMessageW(dialog, WM_TEST_STEP, 0, 0); });
    // Answers every box at once with IDOK. Without the hook a box would wait for a user and block
    // the test.
    SetMessageBoxHook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
      ++m_boxes;
      return IDOK;
    });
    // 260 zero units are an empty list, so the result field starts empty unless a test fills the
    // buffer before Run.
    m_buffer.assign(260, 0);
  }
  void TearDown() override {
    // Both hooks are cleared before the base class tears down, because the message-box hook
    // captures this fixture and a test may have installed one that captures its own locals.
    SetDialogAutomationHook({});
    SetMessageBoxHook({});
    (void)thePhbkData.Free();
    PhoneImageFixture::TearDown();
  }

  // Runs the dialog with the flags and source; returns its end.
  INT_PTR Run(DWORD flags, DWORD sourceId, std::function<void(CDrivenBrowse&)> step) {
    // The block is new for each run, but the buffer is not cleared. Text that a test or an earlier
    // accepted run left in it is the input of the next dialog.
    m_info = SHELLPHONEBOOKBROWSEINFO{};
    m_info.cbSize = sizeof m_info;
    m_info.dwFlags = flags;
    m_info.pBuffer = m_buffer.data();
    // The length is counted in UTF-16 units, not bytes, and follows the vector, so a test changes
    // it by resizing the buffer.
    m_info.cchBuffer = static_cast<DWORD>(m_buffer.size());
    m_info.dwSourceId = sourceId;
    CDrivenBrowse dialog(m_info, 0);
    // The step must be in place before DoModal, since the hook posts the test message while the
    // dialog starts.
    dialog.m_step = std::move(step);
    const INT_PTR end = dialog.DoModal();
    EXPECT_TRUE(dialog.m_stepRan);
    return end;
  }

  // Splits the buffer at its null units and stops at the first empty text. The units "first", 0,
  // "x (1)", 0, 0 give two texts. Each text must have a terminator inside the buffer, because it
  // is read up to the next null.
  std::vector<std::u16string> BufferTexts() const {
    std::vector<std::u16string> texts;
    std::size_t at = 0;
    while (at < m_buffer.size() && m_buffer[at] != 0) {
      const std::u16string text(m_buffer.data() + at);
      texts.push_back(text);
      at += text.size() + 1;
    }
    return texts;
  }

  // A copy of the demo phone whose phone and SIM have lost their phonebook classes (and got
  // ids of their own), so loading either fails with 11004.
  void AddPhoneWithoutPhonebooks() {
    // The copy lies in the same folder as the other images, where the dialog finds it as a further
    // phone. It has to be there before Run, because sources are loaded as the dialog starts.
    const std::filesystem::path copy = m_folder / "broken-phone.vorphone";
    std::filesystem::copy_file(m_folder / "demo-phone.vorphone", copy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // The shift compares the upper half of the class number: 0x01000001 >> 16 is 0x100, which is
    // 256. All classes of that group go, whatever their lower half is.
    const int rc = sqlite3_exec(db,
                                "DELETE FROM streams WHERE class >> 16 = 256;"
                                "DELETE FROM params WHERE class >> 16 = 256;"
                                "DELETE FROM classes WHERE class >> 16 = 256;"
                                "UPDATE sources SET uid_value = uid_value + 7000, label = label || ' (broken)';",
                                nullptr, nullptr, &error);
    // An EXPECT, so that after a failure the message is still freed and the database is still
    // closed.
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Adds entries to the demo phone's phonebook that hold a label and nothing else: each is
  // listed as one row of the item itself (type PBN_TYPE_EMPTY).
  void AddNamesWithoutParts(const std::vector<std::u16string>& labels) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder / "demo-phone.vorphone").c_str(), &db), SQLITE_OK);
    // The inner query takes the next free stream number of the class. A highest number of 199
    // gives 200, and an empty class gives -1 + 1 = 0. The statement is prepared again for each
    // label, so each insert sees the one before it.
    const char* sql =
        "INSERT INTO streams (source, class, stream, data) SELECT id, ?1, "
        "(SELECT coalesce(max(stream), -1) + 1 FROM streams WHERE source = sources.id AND class = ?1), ?2 "
        "FROM sources WHERE key = 'phone'";
    for (const std::u16string& label : labels) {
      CPhonebookItem item(0);
      item.SetLabel(label);
      COutputGrowableStream out;
      ASSERT_EQ(item.CreateStream(out), 0u);
      sqlite3_stmt* statement = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_bind_int64(statement, 1, SRCCLASS_PHONEBOOKME);
      // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the binding does not
      // depend on how long the stream's buffer lives.
      sqlite3_bind_blob(statement, 2, out.GetData().data(), static_cast<int>(out.GetData().size()),
                        SQLITE_TRANSIENT);
      // An EXPECT rather than an ASSERT, so the statement is finalized even after a failed insert.
      // An open statement would keep the database from closing.
      EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
  }

  // Needs both the phonebook capability and the phone kind, which passes over SIM cards and phones
  // without phonebooks. Callers treat 0 as no source found.
  DWORD FindPhoneWithPhonebook() {
    return FindSource([](CVorDataSource& source) {
      return HasCapability(source, CAPABILITY_PHONEBOOK) && GetSourceKind(source) == SOURCE_KIND_PHONE;
    });
  }

  CApplicationScope m_application;
  // Atomic because a loading task can raise its message box on its own thread while the test reads
  // the count on another.
  std::atomic<int> m_boxes{0};
  std::vector<WCHAR> m_buffer;
  SHELLPHONEBOOKBROWSEINFO m_info{};
  LogCapture m_log;
};

// Tells whether the label, first name or last name of the row's item matches the pattern. A row
// without an owner matches nothing, so it fails the search test instead of being skipped.
bool AnyNameMatches(const CRawItemPart& row, const std::u16string& pattern) {
  const CRawPhonebookItem* item = row.GetOwner();
  return item != nullptr &&
         (WildcardMatch(pattern, item->GetLabel()) || WildcardMatch(pattern, item->GetNameField(PBN_TYPE_FIRST_NAME)) ||
          WildcardMatch(pattern, item->GetNameField(PBN_TYPE_LAST_NAME)));
}

}  // namespace

TEST_F(PhonebookBrowseDialog, LoadsEverySourceAndListsOnlyTheChosenTypes) {
  // Kept outside the step because the second dialog compares its e-mail rows with this count after
  // the first dialog is gone.
  int numberRows = 0;
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    // With source id 0 there is no single source to choose, so that button is disabled and the
    // load covers all sources.
    EXPECT_FALSE(IsWindowEnabled(dialog.Item(CPhonebookBrowse::kThisSourceRadioId)));
    EXPECT_EQ(IsDlgButtonChecked(dialog.Window(), CPhonebookBrowse::kAllSourcesRadioId), BST_CHECKED);
    // 200 phone entries and 50 SIM entries; the backup is a stored backup and stays out.
    EXPECT_GE(dialog.GetPhonebook().GetStreamCount(), 250u);
    numberRows = dialog.GetList().GetRowCount();
    EXPECT_EQ(dialog.GetList().GetItemCount(), numberRows);
    for (int row = 0; row < numberRows; ++row) {
      EXPECT_EQ(dialog.GetList().GetRowPart(row)->GetFormat(), PBN_FORMAT_NUMBER) << row;
    }
    // Columns: name and value (the dialog's parameters drop the position column).
    EXPECT_EQ(dialog.GetList().GetColumnCount(), 2);
    // Nothing was changed by loading, so nothing is shown as changed.
    for (int row = 0; row < numberRows; ++row) {
      const CRawItemPart* part = dialog.GetList().GetRowPart(row);
      // A failed ASSERT leaves only this lambda. WindowProc still posts the cancel, so the dialog
      // closes and the test goes on after Run.
      ASSERT_NE(part->GetOwner(), nullptr);
      EXPECT_FALSE(part->GetOwner()->IsModified()) << row;
      EXPECT_FALSE(part->IsModified()) << row;
    }
  });
  EXPECT_GT(numberRows, 250);
  EXPECT_EQ(m_boxes.load(), 0);

  Run(SHELLPB_EMAILS, 0, [&](CDrivenBrowse& dialog) {
    const int rows = dialog.GetList().GetRowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, numberRows);
    for (int row = 0; row < rows; ++row) {
      const WORD type = dialog.GetList().GetRowPart(row)->GetType();
      EXPECT_TRUE(type == PBN_TYPE_EMAIL || type == PBN_TYPE_HOME_EMAIL || type == PBN_TYPE_WORK_EMAIL ||
                  type == PBN_TYPE_PREF_EMAIL)
          << std::hex << type;
    }
  });
}

TEST_F(PhonebookBrowseDialog, TwoFailingSourcesShowOneMessageBoxAndTheOthersStillLoad) {
  AddPhoneWithoutPhonebooks();
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    // The copied phone and its SIM both fail, yet one load shows one box. The checks after it show
    // that the failures did not stop the remaining sources.
    EXPECT_EQ(m_boxes.load(), 1);
    EXPECT_GE(dialog.GetPhonebook().GetStreamCount(), 250u);
    EXPECT_GT(dialog.GetList().GetRowCount(), 250);

    // Every load asks again, once.
    SendMessageW(dialog.Window(), WM_COMMAND, MAKEWPARAM(CPhonebookBrowse::kAllSourcesRadioId, BN_CLICKED), 0);
    // The click was sent, not posted, so the second load has finished when the call returns. One
    // box for each load gives 1 + 1 = 2.
    EXPECT_EQ(m_boxes.load(), 2);
  });
}

TEST_F(PhonebookBrowseDialog, ALoadAskedForDuringALoadFollowsItInsteadOfMixingWithIt) {
  AddPhoneWithoutPhonebooks();
  std::size_t plain = 0;
  // A run without interference gives the number of entries one clean load produces, with the
  // failing phone already present in both runs.
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) { plain = dialog.GetPhonebook().GetStreamCount(); });
  ASSERT_GE(plain, 250u);

  // The first failure's box (on a loading task's thread, while the dialog waits for the
  // tasks) asks for another load, as a scripted host answering the box might.
  std::atomic<HWND> window{0};
  std::atomic<int> boxes{0};
  // Replaces the fixture's hook, so it has to post the test step itself. Without that message the
  // step would not run and nothing would cancel the dialog.
  SetDialogAutomationHook([&](HWND dialog, UINT) {
    window = dialog;
    PostMessageW(dialog, WM_TEST_STEP, 0, 0);
  });
  SetMessageBoxHook([&](HWND, const std::u16string&, const std::u16string&, UINT) {
    // Only the first box asks for another load. If each box did, each failing load would start the
    // next and the dialog would never settle.
    if (boxes++ == 0) {
      // A message sent from another thread returns only when the dialog's thread has handled it.
      // The dialog must therefore take sent messages while it waits for its tasks, or the two
      // threads would block each other.
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(CPhonebookBrowse::kAllSourcesRadioId, BN_CLICKED), 0);
    }
    return IDOK;
  });
  std::size_t streams = 0;
  int rows = 0;
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    streams = dialog.GetPhonebook().GetStreamCount();
    rows = dialog.GetList().GetRowCount();
    for (int row = 0; row < rows; ++row) {
      ASSERT_NE(dialog.GetList().GetRowPart(row), nullptr);
    }
  });
  EXPECT_EQ(boxes.load(), 2) << "both loads ran, one after the other";
  EXPECT_EQ(streams, plain) << "no entry is merged twice";
  EXPECT_GT(rows, 250);
}

TEST_F(PhonebookBrowseDialog, ReopeningKeepsTheSizeAndPlace) {
  const RECT placed{80, 60, 740, 600};  // larger than the template, which is the least size
  ASSERT_EQ(CSettingsManager::GetInstance().WriteRect(SK_PHONEBOOK_BROWSE_RECT, placed), 0u);
  // Each round starts from the rectangle that the previous one saved. A shift made while saving or
  // restoring would thus show in the next round, even if a single opening looked right.
  for (int open = 1; open <= 20; ++open) {
    SCOPED_TRACE(open);
    RECT shown{};
    Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) { GetWindowRect(dialog.Window(), &shown); });
    // Compared as vectors of the four edges, which gives equality and readable output in one
    // check. The expected window is 660 wide and 540 high.
    EXPECT_EQ(std::vector<LONG>({shown.left, shown.top, shown.right, shown.bottom}),
              std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}));
    RECT stored{};
    ASSERT_EQ(CSettingsManager::GetInstance().ReadRect(SK_PHONEBOOK_BROWSE_RECT, stored), 0u);
    ASSERT_EQ(std::vector<LONG>({stored.left, stored.top, stored.right, stored.bottom}),
              std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}));
  }
}

// Tab walks the controls as they are laid out, each once: the list made at start-up is not
// left to the end, and the help link is one stop.
TEST_F(PhonebookBrowseDialog, TabFollowsTheLayout) {
  std::vector<int> chain;
  // Naming a phone enables and checks the first radio button, which makes it the start of the
  // chain. With source 0 that button would be disabled.
  Run(SHELLPB_NUMBERS, FindPhoneWithPhonebook(),
      [&](CDrivenBrowse& dialog) { chain = TabChain(dialog.Window(), CPhonebookBrowse::kThisSourceRadioId); });
  // Of the two phone choices Tab visits the checked one; OK and Add wait for a result.
  EXPECT_EQ(chain, (std::vector<int>{CPhonebookBrowse::kThisSourceRadioId, CPhonebookBrowse::kSearchComboId,
                                     CPhonebookBrowse::kListId, CPhonebookBrowse::kResultEditId,
                                     CPhonebookBrowse::kHelpLinkId, IDCANCEL}));
}

TEST_F(PhonebookBrowseDialog, OneSourceOnlyWhenTheBlockNamesIt) {
  const DWORD phone = FindPhoneWithPhonebook();
  ASSERT_NE(phone, 0u);
  Run(SHELLPB_NUMBERS, phone, [&](CDrivenBrowse& dialog) {
    EXPECT_TRUE(IsWindowEnabled(dialog.Item(CPhonebookBrowse::kThisSourceRadioId)));
    EXPECT_EQ(IsDlgButtonChecked(dialog.Window(), CPhonebookBrowse::kThisSourceRadioId), BST_CHECKED);
    const std::size_t phoneOnly = dialog.GetPhonebook().GetStreamCount();
    EXPECT_GE(phoneOnly, 200u);
    // The phone's 200 entries without the SIM's 50 must stay below 250, so the upper bound shows
    // that the SIM was left out.
    EXPECT_LT(phoneOnly, 250u);
    SendMessageW(dialog.Window(), WM_COMMAND, MAKEWPARAM(CPhonebookBrowse::kAllSourcesRadioId, BN_CLICKED), 0);
    EXPECT_GT(dialog.GetPhonebook().GetStreamCount(), phoneOnly) << "the old content is freed before a load";
  });
}

TEST_F(PhonebookBrowseDialog, SinglePickDoubleClickEndsWithOneValue) {
  std::u16string picked;
  const INT_PTR end = Run(SHELLPB_SINGLEPICK | SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    EXPECT_FALSE(IsWindowVisible(dialog.Item(CPhonebookBrowse::kResultEditId)));
    EXPECT_FALSE(IsWindowVisible(dialog.Item(CPhonebookBrowse::kAddButtonId)));
    CPhonebookList& list = dialog.GetList();
    ASSERT_GT(list.GetRowCount(), 3);
    // One row at most, however rows get selected.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    list.OnKeyDown('A', true);
    list.OnKeyDown(VK_MULTIPLY, false);
    // Selecting row 3 replaced row 1, and neither Ctrl+A nor the multiply key changed that. Both
    // keys select several rows when single pick is off.
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{3});
    EXPECT_TRUE(IsWindowEnabled(dialog.Item(IDOK)));
    const CRawItemPart* part = list.GetRowPart(3);
    const std::u16string label(part->GetOwner()->GetLabel());
    // Builds the expected text by the dialog's rule: a label Anna with the value 111 gives "Anna
    // (111)", and an item without a label gives the bare value. It is copied now because the part
    // goes with the dialog.
    picked = label.empty() ? part->GetValue() : label + u" (" + part->GetValue() + u")";
    NMITEMACTIVATE click;
    click.hdr.code = NM_DBLCLK;
    click.iItem = 3;
    // The double click accepts the dialog at once. The cancel posted after the step comes too late
    // to change the result, which is why IDOK is expected below.
    dialog.Notify(click.hdr);
  });
  EXPECT_EQ(end, IDOK);
  EXPECT_EQ(BufferTexts(), std::vector<std::u16string>{picked});
}

TEST_F(PhonebookBrowseDialog, PlainSearchTextsAreFoundAnywhereInTheNames) {
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    const int all = dialog.GetList().GetRowCount();
    struct Row {
      std::u16string typed;
      std::u16string pattern;
    };
    // Plain text is searched anywhere in a name and without regard to case, so LAH acts as *lah*.
    // Text that already holds a wildcard is used as typed: Š* matches only at the start, and ?ukáč
    // needs exactly one character before the rest.
    const Row rows[] = {{u"LAH", u"*lah*"}, {u"ová", u"*ová*"}, {u"Š*", u"Š*"}, {u"?ukáč", u"?ukáč"}};
    for (const Row& row : rows) {
      dialog.Search(row.typed);
      const int found = dialog.GetList().GetRowCount();
      EXPECT_GT(found, 0) << std::string(row.pattern.begin(), row.pattern.end());
      // Fewer rows than before shows that the filter was applied. The match check alone would not
      // notice rows that are missing from the result.
      EXPECT_LT(found, all);
      for (int at = 0; at < found; ++at) {
        EXPECT_TRUE(AnyNameMatches(*dialog.GetList().GetRowPart(at), row.pattern)) << at;
      }
    }
    dialog.Search(u"no such name anywhere");
    EXPECT_EQ(dialog.GetList().GetRowCount(), 0);
    // An empty search must bring back every row, including after a search that found none.
    dialog.Search(u"");
    EXPECT_EQ(dialog.GetList().GetRowCount(), all);
  });
}

TEST_F(PhonebookBrowseDialog, TheTitleFollowsTheFlags) {
  const std::u16string emails = vorLoadString(GetModuleResourceHandle(), CPhonebookBrowse::kTitleEmails);
  const std::u16string notes = vorLoadString(GetModuleResourceHandle(), CPhonebookBrowse::kTitleNotes);
  const std::u16string plain = vorFindDialogTemplate(GetModuleResourceHandle(), CPhonebookBrowse::kTemplateId)->caption;
  ASSERT_FALSE(emails.empty());
  ASSERT_FALSE(notes.empty());
  struct Row {
    DWORD flags;
    std::u16string title;
  };
  // The table fixes the precedence of the bits: 0x04 wins over 0x02, so 0x06 shows the notes
  // title, and 0x40 keeps the template's caption whichever of the others is set.
  const Row rows[] = {{0x02, emails}, {0x04, notes}, {0x06, notes}, {0x42, plain}, {0x44, plain}, {0x40, plain}};
  for (const Row& row : rows) {
    std::u16string title;
    Run(row.flags, 0, [&](CDrivenBrowse& dialog) { title = GetWindowTextString(dialog.Window()); });
    EXPECT_EQ(title, row.title) << "flags 0x" << std::hex << row.flags;
  }
}

TEST_F(PhonebookBrowseDialog, SelectAllAndInvertSelection) {
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    CPhonebookList& list = dialog.GetList();
    const int rows = list.GetRowCount();
    ASSERT_GT(rows, 5);
    list.OnKeyDown('A', true);
    EXPECT_EQ(static_cast<int>(list.GetSelectedCount()), rows);
    EXPECT_TRUE(IsWindowEnabled(dialog.Item(CPhonebookBrowse::kAddButtonId)));

    // Index -1 addresses all rows, and a state of 0 under the selection mask clears them. The
    // inversion below thus starts from exactly the two rows selected next.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    NMLVKEYDOWN key;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_MULTIPLY;
    LRESULT ignored = 0;
    (void)list.OnChildNotify(WM_NOTIFY, CPhonebookBrowse::kListId, reinterpret_cast<LPARAM>(&key), &ignored);
    const std::vector<int> selected = list.GetSelectedRows();
    // Rows 1 and 4 were the only ones selected, so inverting leaves all but two: 300 rows would
    // give 298.
    EXPECT_EQ(static_cast<int>(selected.size()), rows - 2);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
    EXPECT_EQ(list.GetItemState(4, LVIS_SELECTED), 0u);
    EXPECT_NE(list.GetItemState(0, LVIS_SELECTED), 0u);

    // The A key without Ctrl does nothing.
    list.OnKeyDown('A', false);
    EXPECT_EQ(static_cast<int>(list.GetSelectedCount()), rows - 2);
  });
}

// Ctrl+A selects the rows of parts and never the row of an item that holds no part, whatever
// was selected before.
TEST_F(PhonebookBrowseDialog, SelectAllLeavesTheRowsOfEmptyItemsUnselected) {
  // The entries must be in the image before Run, because the dialog reads the phonebooks once as
  // it starts.
  AddNamesWithoutParts({u"Only A Name", u"Another Name Alone"});
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    CPhonebookList& list = dialog.GetList();
    // Both starting states are needed. From an empty selection it is enough to skip these rows,
    // but when everything is selected Ctrl+A has to take the selection away from them.
    for (const bool selectedBefore : {false, true}) {
      SCOPED_TRACE(selectedBefore ? "all selected before" : "none selected before");
      list.SetItemState(-1, selectedBefore ? LVIS_SELECTED : 0, LVIS_SELECTED);
      list.OnKeyDown('A', true);
      int emptyRows = 0;
      for (int row = 0; row < list.GetRowCount(); ++row) {
        const bool empty = list.GetRowPart(row)->GetType() == PBN_TYPE_EMPTY;
        emptyRows += empty ? 1 : 0;
        EXPECT_EQ(list.GetItemState(row, LVIS_SELECTED) != 0, !empty) << "row " << row;
      }
      // Items without parts are listed even when only numbers are asked for. The exact count also
      // keeps the loop from passing with no such row to check.
      EXPECT_EQ(emptyRows, 2);
      EXPECT_EQ(static_cast<int>(list.GetSelectedCount()), list.GetRowCount() - emptyRows);
    }
  });
}

TEST_F(PhonebookBrowseDialog, AddedSelectionsGoIntoTheResultAndOkSplitsThem) {
  // Run passes the vector's size on, so this test works with a buffer of 64 units. The zeros
  // behind the copied text serve as its terminator and as the end of the list.
  m_buffer.assign(64, 0);
  const std::u16string start = u"first";
  std::copy(start.begin(), start.end(), m_buffer.begin());
  std::u16string second;
  const INT_PTR end = Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    EXPECT_EQ(GetWindowTextString(dialog.Item(CPhonebookBrowse::kResultEditId)), u"first");
    // OK is available before anything is selected, because the caller's text already counts as a
    // result.
    EXPECT_TRUE(IsWindowEnabled(dialog.Item(IDOK)));
    CPhonebookList& list = dialog.GetList();
    const CRawItemPart* part = list.GetRowPart(0);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    SendMessageW(dialog.Window(), WM_COMMAND, MAKEWPARAM(CPhonebookBrowse::kAddButtonId, BN_CLICKED), 0);
    second = std::u16string(part->GetOwner()->GetLabel()) + u" (" + part->GetValue() + u")";
    // The new value follows after a semicolon with no space. OK later splits at that semicolon, so
    // the buffer holds two texts.
    EXPECT_EQ(GetWindowTextString(dialog.Item(CPhonebookBrowse::kResultEditId)), u"first;" + second);
    SendMessageW(dialog.Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(end, IDOK);
  EXPECT_EQ(BufferTexts(), (std::vector<std::u16string>{u"first", second}));
}

TEST_F(PhonebookBrowseDialog, HeaderClicksSortAndMoveTheSortIcon) {
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    CPhonebookList& list = dialog.GetList();
    // Name is column 0 and value column 1; the name key ascending shows the up icon (1).
    EXPECT_EQ(list.GetColumnImage(0), 1);
    EXPECT_EQ(list.GetColumnImage(1), -1);
    // Reads the names again after every click, since sorting puts other parts in the first and
    // last rows. They are folded so that case does not affect the comparison.
    const auto firstAndLastNames = [&list] {
      return std::make_pair(FoldForMatch(list.GetRowPart(0)->GetOwner()->GetDisplayName()),
                            FoldForMatch(list.GetRowPart(list.GetRowCount() - 1)->GetOwner()->GetDisplayName()));
    };
    auto [first, last] = firstAndLastNames();
    // Equality is allowed because the first and last names may be the same once folded.
    EXPECT_LE(first, last);

    list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
    // The row data identifies the part and not its position, so it can be found again after the
    // sort has moved it to another row.
    const DWORD kept = list.RowData(5);
    // Clicking the column that is already the sort key reverses the direction, and image 0 marks
    // the descending order.
    dialog.ClickHeader(0);
    EXPECT_FALSE(list.GetFilter().GetSortFlag());
    EXPECT_EQ(list.GetColumnImage(0), 0);
    std::tie(first, last) = firstAndLastNames();
    EXPECT_GE(first, last);
    ASSERT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.RowData(list.GetSelectedRows()[0]), kept) << "the selection follows its part";

    dialog.ClickHeader(0);
    EXPECT_TRUE(list.GetFilter().GetSortFlag());
    EXPECT_EQ(list.GetColumnImage(0), 1);

    // Another column becomes the new key in ascending order, and the old column loses its icon
    // (-1).
    dialog.ClickHeader(1);
    EXPECT_EQ(list.GetFilter().GetSortKey(), PBSORT_VALUE);
    EXPECT_EQ(list.GetColumnImage(0), -1);
    EXPECT_EQ(list.GetColumnImage(1), 1);
  });
}

TEST_F(PhonebookBrowseDialog, ACancelledRefreshKeepsTheRowsAndIsNotLogged) {
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    CPhonebookList& list = dialog.GetList();
    // A copy of the row pointers. Comparing it later shows that the same parts stand in the same
    // order, not just that the count is unchanged.
    const std::vector<CRawItemPart*> before = *list.GetRows();
    ASSERT_FALSE(before.empty());
    // A completed refresh with this text would empty the list, so unchanged rows can only mean
    // that the cancelled result was dropped.
    list.GetFilter().SetSearchText(u"*no such name*");
    const std::atomic<bool> cancelled{true};
    // Earlier log lines are removed, so the check below concerns this refresh alone.
    m_log.Clear();
    EXPECT_EQ(list.Refresh(&cancelled), VOR_E_CANCELLED);
    EXPECT_EQ(*list.GetRows(), before);
    EXPECT_EQ(list.GetItemCount(), static_cast<int>(before.size()));
    EXPECT_FALSE(m_log.Contains("Phonebook filtering failed"));
  });
}

TEST_F(PhonebookBrowseDialog, TypeAheadAnswersFromTheList) {
  Run(SHELLPB_NUMBERS, 0, [&](CDrivenBrowse& dialog) {
    CPhonebookList& list = dialog.GetList();
    // A row from the middle guarantees that a match exists and gives an upper limit for the
    // position of the first one.
    const CRawItemPart* part = list.GetRowPart(list.GetRowCount() / 2);
    const std::u16string label(part->GetOwner()->GetLabel());
    ASSERT_GE(label.size(), 2u);
    std::u16string typed = label.substr(0, 2);
    // Lowers only the letters A to Z, as in 65 + 32 = 97 for a, and leaves other characters alone.
    // The search must then find the label without regard to case.
    for (char16_t& c : typed) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    NMLVFINDITEMW find;
    find.hdr.code = LVN_ODFINDITEMW;
    find.iStart = 0;
    find.lvfi.flags = LVFI_STRING | LVFI_PARTIAL;
    find.lvfi.psz = typed.c_str();
    // Neither a row nor the -1 for no match, so the handler has to write its answer to pass.
    LRESULT row = -2;
    EXPECT_TRUE(list.OnChildNotify(WM_NOTIFY, CPhonebookBrowse::kListId, reinterpret_cast<LPARAM>(&find), &row));
    ASSERT_GE(row, 0);
    // The search starts at row 0 and the middle row itself matches, so the first match cannot lie
    // after it. An earlier row with the same beginning is also right.
    EXPECT_LE(row, list.GetRowCount() / 2);
    EXPECT_TRUE(WildcardMatch(typed + u"*", list.GetRowPart(static_cast<int>(row))->GetOwner()->GetLabel()));

    find.lvfi.flags = LVFI_STRING;
    // The request is still reported as handled, but its answer is -1, although the same text
    // matched a row a moment before.
    EXPECT_TRUE(list.OnChildNotify(WM_NOTIFY, CPhonebookBrowse::kListId, reinterpret_cast<LPARAM>(&find), &row));
    EXPECT_EQ(row, -1) << "only partial requests are answered";
  });
}
