// The dial dialog and its exports against private copies of the sample phone images, on the
// offscreen platform. The phone's call timings are set short with the image tool, and the
// dialog is driven by what it logs: each step waits for the line that says the dialog got
// there, never for a time.
#include <gtest/gtest.h>

#include <QTimer>
#include <sqlite3.h>

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CDialog.h"
#include "tests/platform/ui/TabChain.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/TextConv.h"
#include "src/core/ModuleResources.h"
#include "src/dialogs/CDialDlg.h"
#include "src/dialogs/CResolveMap.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/CUSSDStream.h"
#include "src/device/ComVorStream.h"
#include "suite/host/image/ImageCommand.h"
#include "suite/resources/Resources.h"
#include "suite/support/EventLog.h"
#include "tests/src/device/PhoneImageFixture.h"
#include "vorshell/vorShell.h"

namespace {

const char* kDemoImage = "demo-phone.vorphone";

// Runs a hook for every log line; what the hook does must be thread-safe (lines come from the
// dialog's workers too).
class LogWatch {
public:
  explicit LogWatch(std::function<void(const std::string&)> onLine) : m_onLine(std::move(onLine)) {
    basSetLogSink([this](int, const std::string& line) {
      {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
      }
      m_onLine(line);
    });
  }
  ~LogWatch() { basSetLogSink({}); }
  bool Contains(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (const std::string& line : m_lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The lines that contain one of the texts, in order, each given as the text it contained.
  std::vector<std::string> Matching(const std::vector<std::string>& texts) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> found;
    for (const std::string& line : m_lines) {
      for (const std::string& text : texts) {
        if (line.find(text) != std::string::npos) {
          found.push_back(text);
          break;
        }
      }
    }
    return found;
  }

private:
  std::function<void(const std::string&)> m_onLine;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

struct CallRow {
  std::string number;
  std::string direction;
  long long state = -1;
  long long start = -1;  // -1: NULL
  long long end = -1;
};

class DialDialog : public PhoneImageFixture {
protected:
  void SetUp() override {
    // The number history goes into the settings; keep it out of the user's own.
    static const std::string config = [] {
      std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-dial-config-XXXXXX").string();
      return std::string(mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp");
    }();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    PhoneImageFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    SetImageSetting("call.dial_ms", "150");
    SetImageSetting("call.connect_ms", "150");
    SetImageSetting("call.active_ms", "0");
    ASSERT_EQ(shellInitLibrary(), 0u);
    m_started = true;
  }
  void TearDown() override {
    SetDialogAutomationHook({});
    SetMessageBoxHook({});
    if (m_started) {
      EXPECT_EQ(shellFreeLibrary(), 0u);
    }
    PhoneImageFixture::TearDown();
  }

  void SetImageSetting(const char* name, const char* value) { RunImageTool("set", name, value); }
  void RunImageTool(const char* command, const char* first, const char* second = nullptr) {
    const std::string image = (m_folder / kDemoImage).string();
    std::vector<std::string> words = {"vorimage", command, image, first};
    if (second != nullptr) words.emplace_back(second);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    ASSERT_EQ(RunImageCommand(static_cast<int>(argv.size()), argv.data()), 0) << command << " " << first;
  }

  // Adds an entry to the demo phone's phonebook that holds one number and nothing else: no
  // label, no names.
  void AddUnnamedNumber(const std::u16string& number) {
    CPhonebookItem item(0);
    ASSERT_NE(item.AddNumberPart(0x0103, number, kDefaultNumberType), nullptr);
    COutputGrowableStream out;
    ASSERT_EQ(item.CreateStream(out), 0u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder / kDemoImage).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "INSERT INTO streams (source, class, stream, data) SELECT id, ?1, "
        "(SELECT coalesce(max(stream), -1) + 1 FROM streams WHERE source = sources.id AND class = ?1), ?2 "
        "FROM sources WHERE key = 'phone'";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_bind_int64(statement, 1, SRCCLASS_PHONEBOOKME);
    sqlite3_bind_blob(statement, 2, out.GetData().data(), static_cast<int>(out.GetData().size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  std::vector<CallRow> Calls() {
    std::vector<CallRow> rows;
    Query("SELECT number, direction, state, coalesce(start, -1), coalesce(\"end\", -1) FROM calls ORDER BY id",
          [&](sqlite3_stmt* row) {
            rows.push_back({Text(row, 0), Text(row, 1), sqlite3_column_int64(row, 2), sqlite3_column_int64(row, 3),
                            sqlite3_column_int64(row, 4)});
          });
    return rows;
  }
  std::string UssdAnswer(const std::string& request) {
    std::string answer;
    Query("SELECT answer FROM ussd WHERE request = '" + request + "'",
          [&](sqlite3_stmt* row) { answer = Text(row, 0); });
    return answer;
  }

  static std::string Text(sqlite3_stmt* row, int column) {
    const unsigned char* text = sqlite3_column_text(row, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }
  void Query(const std::string& sql, const std::function<void(sqlite3_stmt*)>& onRow) {
    sqlite3* db = nullptr;
    const std::string path = (m_folder / kDemoImage).string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db);
      sqlite3_close(db);
      return;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) onRow(statement);
    } else {
      ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  static SHELLDIALINFOW Block(DWORD flags, const std::u16string& name, const std::u16string& number) {
    SHELLDIALINFOW info{};
    info.cbSize = sizeof info;
    info.dwFlags = flags;
    name.copy(info.szName, SHELLDIAL_TEXT_LENGTH - 1);
    number.copy(info.szNumber, SHELLDIAL_TEXT_LENGTH - 1);
    return info;
  }

  static std::string LoadUtf8(UINT id) { return ToUtf8(vorLoadString(GetModuleResourceHandle(), id)); }

  CApplicationScope m_application;
  bool m_started = false;
};

// Posted by the log hook: the dialog's window, once the automation hook has seen it.
std::atomic<HWND> g_dialog{0};

void Click(int button) { PostMessageW(g_dialog.load(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

TEST(DialNumber, TheLastNumberIsDialledWithoutItsSeparators) {
  struct Row {
    const char16_t* text;
    const char16_t* number;
  };
  const Row rows[] = {
      {u"123", u"123"},
      {u"Jane (+420 123)", u"+420123"},
      {u"Jane (+420123)", u"+420123"},
      {u"*101#", u"*101#"},
      {u"+420 777 123 456", u"+420777123456"},
      {u"Office 12p34w5 ext", u"12p34w5"},
      {u"no digits here", u""},
      {u"", u""},
      {u"(555)", u"555"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text));
    EXPECT_EQ(CDialDlg::ExtractDialNumber(row.text), std::u16string(row.number));
  }
}

// Tab walks the controls as they are laid out, top to bottom and left to right; the phone
// list, made at start-up, is not left to the end.
TEST_F(DialDialog, TabFollowsTheLayout) {
  std::vector<int> chain;
  SetDialogAutomationHook([&](HWND window, UINT) {
    g_dialog = window;
    QTimer::singleShot(0, [&, window] {
      chain = TabChain(window, CDialDlg::kSourceListId);
      Click(IDCANCEL);
    });
  });
  SHELLDIALINFOW info = Block(0, u"", u"123");
  EXPECT_EQ(shellDialW(&info), VOR_E_CANCELLED);
  EXPECT_EQ(chain, (std::vector<int>{CDialDlg::kSourceListId, CDialDlg::kNumberComboId, CDialDlg::kPhonebookButtonId,
                                     IDOK, IDCANCEL}));
}

TEST_F(DialDialog, BadBlocksAreRejected) {
  EXPECT_EQ(shellDialW(nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(shellDialA(nullptr), ERROR_INVALID_PARAMETER);
  SHELLDIALINFOW wide = Block(0, u"", u"123");
  wide.cbSize = sizeof wide - 1;
  EXPECT_EQ(shellDialW(&wide), ERROR_INVALID_PARAMETER);
  SHELLDIALINFOA narrow{};
  narrow.cbSize = sizeof narrow + 1;
  EXPECT_EQ(shellDialA(&narrow), ERROR_INVALID_PARAMETER);
}

TEST_F(DialDialog, WithoutAPhoneThatCanCallNoDialogIsShown) {
  // Only the stored backup is left: it is no phone.
  for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
    if (entry.path().filename().string().rfind("demo-phone", 0) == 0) {
      std::filesystem::remove(entry.path());
    }
  }
  std::vector<UINT> shown;
  SetDialogAutomationHook([&](HWND window, UINT id) {
    shown.push_back(id);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  SHELLDIALINFOW info = Block(0, u"", u"123");
  EXPECT_EQ(shellDialW(&info), VOR_E_NO_CALLABLE_SOURCE);
  SHELLDIALINFOA narrow{};
  narrow.cbSize = sizeof narrow;
  EXPECT_EQ(shellDialA(&narrow), VOR_E_NO_CALLABLE_SOURCE);
  EXPECT_TRUE(shown.empty());
}

TEST_F(DialDialog, ADialledCallRunsToActiveAndHangsUpToIdle) {
  // The dialog shows the state it reads when a change reaches it; a state shorter than that
  // way takes on a loaded machine would be over before it could be shown.
  SetImageSetting("call.dial_ms", "2000");
  SetImageSetting("call.connect_ms", "2000");
  const std::vector<std::string> states = {"Status: CallStateDialing", "Status: CallStateConnecting",
                                           "Status: CallStateActive", "Status: CallStateIdle"};
  std::atomic<int> step{0};  // 0 waiting for active, 1 hung up, 2 closed
  std::vector<bool> phoneChoice;  // whether the phone list could be used: in the call, after it
  LogWatch log([&](const std::string& line) {
    if (line.find("Status: CallStateActive") != std::string::npos && step == 0) {
      step = 1;
      phoneChoice.push_back(IsWindowEnabled(GetDlgItem(g_dialog.load(), CDialDlg::kSourceListId)));
      Click(IDOK);  // the main button hangs up now
    } else if (line.find("Closing handle to data source used for dialing") != std::string::npos && step == 1) {
      // The last thing the idle display does.
      step = 2;
      phoneChoice.push_back(IsWindowEnabled(GetDlgItem(g_dialog.load(), CDialDlg::kSourceListId)));
      Click(IDCANCEL);
    }
  });
  SetDialogAutomationHook([&](HWND window, UINT id) {
    if (id == CDialDlg::kTemplateId) g_dialog = window;
  });
  SetMessageBoxHook([](HWND, const std::u16string& text, const std::u16string&, UINT) {
    ADD_FAILURE() << "unexpected box: " << ToUtf8(text);
    return IDOK;
  });
  SHELLDIALINFOW info = Block(SHELLDIAL_DIALNOW, u"Jane", u"+420 123456");
  EXPECT_EQ(shellDialW(&info), VOR_E_CANCELLED);
  EXPECT_EQ(step.load(), 2);

  // Every state was shown, in the phone's order, and the call ended.
  EXPECT_EQ(log.Matching(states), states);
  EXPECT_TRUE(log.Contains("Command: dial"));
  EXPECT_TRUE(log.Contains("Command: hangup"));
  EXPECT_TRUE(log.Contains("Closing handle to data source used for dialing"));

  const std::vector<CallRow> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].number, "+420123456");  // the whole number, without its blank
  EXPECT_EQ(phoneChoice, (std::vector<bool>{false, true}));
  EXPECT_EQ(calls[0].direction, "out");
  EXPECT_EQ(calls[0].state, 0);
  EXPECT_GE(calls[0].start, 0);
  EXPECT_GE(calls[0].end, calls[0].start);
}

TEST_F(DialDialog, TheIdleTextShowsTheLastCallsDuration) {
  std::atomic<int> step{0};
  std::string idleText;
  LogWatch log([&](const std::string& line) {
    if (line.find("Status: CallStateActive") != std::string::npos && step == 0) {
      step = 1;
      Click(IDOK);
    } else if (line.find("Status: CallStateIdle") != std::string::npos && step == 1) {
      step = 2;
      // Runs on the GUI thread after the display refresh that logged this line.
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            idleText = ToUtf8(GetWindowTextString(GetDlgItem(g_dialog.load(), CDialDlg::kStatusTextId)));
            Click(IDCANCEL);
          },
          Qt::QueuedConnection);
    }
  });
  SetDialogAutomationHook([&](HWND window, UINT) { g_dialog = window; });
  SHELLDIALINFOW info = Block(SHELLDIAL_DIALNOW, u"", u"555");
  EXPECT_EQ(shellDialW(&info), VOR_E_CANCELLED);
  ASSERT_EQ(step.load(), 2);

  const std::vector<CallRow> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  const long long duration = calls[0].end - calls[0].start;
  char expected[256];
  std::snprintf(expected, sizeof expected, LoadUtf8(701).c_str(), static_cast<unsigned>(duration / 3600),
                static_cast<unsigned>(duration / 60 % 60), static_cast<unsigned>(duration % 60));
  EXPECT_EQ(idleText, expected);
}

TEST_F(DialDialog, AUssdRequestGetsThePhonesAnswerAndEndsWithOk) {
  const std::string request = "*101#";
  const std::string answer = UssdAnswer(request);
  ASSERT_FALSE(answer.empty());
  SetDialogAutomationHook([&](HWND, UINT) {});
  SetMessageBoxHook([](HWND, const std::u16string& text, const std::u16string&, UINT) {
    ADD_FAILURE() << "unexpected box: " << ToUtf8(text);
    return IDOK;
  });
  SHELLDIALINFOW info = Block(SHELLDIAL_DIALNOW, u"", FromUtf8(request));
  EXPECT_EQ(shellDialW(&info), 0u);

  // The phone's answer is the USSD class's stream 0.
  const DWORD phone = FindPhone();
  ASSERT_NE(phone, 0u);
  CVorDataSource source;
  ASSERT_EQ(source.Open(phone), 0u);
  ASSERT_EQ(vorSelectClass(source.GetHandle(), CAPABILITY_USSD, SRCCLASS_USSD), 0u);
  CUSSDStream reply(0);
  ASSERT_EQ(comReadVorStream(source.GetHandle(), CAPABILITY_USSD, reply), 0u);
  EXPECT_EQ(ToUtf8(reply.GetText()), answer);
}

TEST_F(DialDialog, TheNarrowExportConvertsBothTexts) {
  std::u16string shownNumber;
  SetDialogAutomationHook([&](HWND window, UINT) {
    shownNumber = GetWindowTextString(GetDlgItem(window, CDialDlg::kNumberComboId));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  SHELLDIALINFOA narrow{};
  narrow.cbSize = sizeof narrow;
  const std::string name = "Ji\xC5\x99\xC3\xAD";  // Jiří in UTF-8, the test's locale set
  const std::string number = "+420 5";
  name.copy(narrow.szName, sizeof narrow.szName - 1);
  number.copy(narrow.szNumber, sizeof narrow.szNumber - 1);
  EXPECT_EQ(shellDialA(&narrow), VOR_E_CANCELLED);
  EXPECT_EQ(ToUtf8(shownNumber), name + " (" + number + ")");
  EXPECT_EQ(std::string(narrow.szName), name);
  EXPECT_EQ(std::string(narrow.szNumber), number);
}

TEST_F(DialDialog, MonitorModeShowsTheRingingCallAndTheSecondButtonRejectsIt) {
  RunImageTool("ring", "+420777000111");
  std::atomic<int> step{0};  // 0 waiting for the call, 1 rejected, 2 closed
  bool combosEnabledAtStart = true;
  bool sourceListEnabled = true;
  std::u16string shownNumber;
  LogWatch log([&](const std::string& line) {
    // A waiting call logs this line without a "Status:" line before it.
    if (line.find("Phone number dialing is in progress") != std::string::npos && step == 0) {
      step = 1;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            const HWND dialog = g_dialog.load();
            sourceListEnabled = IsWindowEnabled(GetDlgItem(dialog, CDialDlg::kSourceListId));
            Click(IDCANCEL);  // rejects, the dialog stays
          },
          Qt::QueuedConnection);
    } else if (line.find("Status: CallStateIdle") != std::string::npos && step == 1) {
      step = 2;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            // The rejected call's number stays in the field.
            shownNumber = GetWindowTextString(GetDlgItem(g_dialog.load(), CDialDlg::kNumberComboId));
            Click(IDCANCEL);
          },
          Qt::QueuedConnection);
    }
  });
  SetDialogAutomationHook([&](HWND window, UINT) {
    g_dialog = window;
    // An idle read before the ring arrives gives the number field back; the phone stays fixed.
    combosEnabledAtStart = IsWindowEnabled(GetDlgItem(window, CDialDlg::kNumberComboId)) ||
                           IsWindowEnabled(GetDlgItem(window, CDialDlg::kSourceListId));
  });
  SHELLDIALINFOW info = Block(SHELLDIAL_MONITOR, u"", u"");
  EXPECT_EQ(shellDialW(&info), VOR_E_CANCELLED);
  ASSERT_EQ(step.load(), 2);
  EXPECT_FALSE(combosEnabledAtStart);
  EXPECT_FALSE(sourceListEnabled);
  EXPECT_EQ(ToUtf8(shownNumber), "+420777000111");
  EXPECT_FALSE(log.Contains("Command: dial"));

  const std::vector<CallRow> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].direction, "in");
  EXPECT_EQ(calls[0].number, "+420777000111");
  EXPECT_EQ(calls[0].state, 0);
}

TEST_F(DialDialog, TheNumbersOfEveryPhonebookAreResolved) {
  CResolveMap map;
  LogWatch log([](const std::string&) {});
  EXPECT_EQ(map.ResolveAll(3, 1), 0u);
  const auto entries = map.Entries();
  ASSERT_FALSE(entries.empty());
  for (const auto& [key, value] : entries) {
    SCOPED_TRACE(ToUtf8(key));
    EXPECT_EQ(CResolveMap::NormaliseNumber(key), key);  // every key is normalised
    EXPECT_TRUE(value.narrow.empty());
  }
  // At most one entry per number and phone.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_FALSE(entries[i].first == entries[i - 1].first && entries[i].second.tag == entries[i - 1].second.tag)
        << ToUtf8(entries[i].first);
  }
  EXPECT_FALSE(log.Contains("Unable to process"));
}

TEST_F(DialDialog, MonitorModeShowsTheCallersNameFromThePhonebooks) {
  // A number whose contact has no name at all: it is known, and shows with an empty name.
  const std::u16string unnamed = u"+420999000111";
  AddUnnamedNumber(unnamed);
  CResolveMap reference;
  ASSERT_EQ(reference.ResolveAll(3, 1), 0u);
  std::u16string number;
  std::u16string name;
  for (const auto& [key, value] : reference.Entries()) {
    if (!value.name.empty() && reference.Lookup(key.c_str(), name, 0, false) && !name.empty()) {
      number = key;
      break;
    }
  }
  ASSERT_FALSE(number.empty()) << "the sample phonebooks hold no named number";
  std::u16string none = u"untouched";
  ASSERT_TRUE(reference.Lookup(unnamed.c_str(), none, 0, false));
  ASSERT_EQ(none, u"");

  struct Row {
    const char* what;
    std::u16string number;
    std::u16string shown;
  };
  const Row rows[] = {
      {"named", number, name + u" (" + number + u")"},
      {"without a name", unnamed, u" (" + unnamed + u")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RunImageTool("ring", ToUtf8(row.number).c_str());

    // The name can show once the call has been read and the map is ready, in either order.
    std::atomic<bool> ringing{false};
    std::atomic<bool> resolved{false};
    std::atomic<int> step{0};  // 0 waiting, 1 read and rejected, 2 closed
    std::u16string shown;
    const auto readAndReject = [&] {
      if (!ringing || !resolved || step != 0) return;
      step = 1;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            shown = GetWindowTextString(GetDlgItem(g_dialog.load(), CDialDlg::kNumberComboId));
            Click(IDCANCEL);  // rejects
          },
          Qt::QueuedConnection);
    };
    LogWatch log([&](const std::string& line) {
      if (line.find("Phone number dialing is in progress") != std::string::npos) {
        ringing = true;
        readAndReject();
      } else if (line.find("Phone numbers resolved with 0x00000000") != std::string::npos) {
        resolved = true;
        readAndReject();
      } else if (line.find("Status: CallStateIdle") != std::string::npos && step == 1) {
        step = 2;
        Click(IDCANCEL);
      }
    });
    SetDialogAutomationHook([&](HWND window, UINT) { g_dialog = window; });
    SHELLDIALINFOW info = Block(SHELLDIAL_MONITOR, u"", u"");
    EXPECT_EQ(shellDialW(&info), VOR_E_CANCELLED);
    ASSERT_EQ(step.load(), 2);
    EXPECT_EQ(ToUtf8(shown), ToUtf8(row.shown));
  }
}

TEST_F(DialDialog, TheTimerShowsTheRunningCallAndEscapeLeavesItRunning) {
  std::atomic<bool> closed{false};
  unsigned seconds = 0;
  std::string runningText;
  bool secondButtonVisible = true;
  LogWatch log([&](const std::string& line) {
    // The first tick of the running-call timer; the text is set after this line.
    const std::size_t at = line.find("Phone call is in progress ");
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "Phone call is in progress %u seconds", &seconds) == 1) {
      if (closed.exchange(true)) return;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            const HWND dialog = g_dialog.load();
            runningText = ToUtf8(GetWindowTextString(GetDlgItem(dialog, CDialDlg::kStatusTextId)));
            secondButtonVisible = IsWindowVisible(GetDlgItem(dialog, IDCANCEL));
            // Escape reaches OnCancel as the second button would.
            Click(IDCANCEL);
          },
          Qt::QueuedConnection);
    }
  });
  SetDialogAutomationHook([&](HWND window, UINT) { g_dialog = window; });
  SHELLDIALINFOW info = Block(SHELLDIAL_DIALNOW, u"", u"777");
  EXPECT_EQ(shellDialW(&info), VOR_E_CANCELLED);
  ASSERT_TRUE(closed.load());
  EXPECT_FALSE(log.Contains("Command: hangup"));
  char expected[256];
  std::snprintf(expected, sizeof expected, LoadUtf8(702).c_str(), seconds / 3600, seconds / 60 % 60, seconds % 60);
  EXPECT_EQ(runningText, expected);
  EXPECT_FALSE(secondButtonVisible);

  const std::vector<CallRow> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].state, static_cast<long long>(CallStateActive));
  EXPECT_EQ(calls[0].end, -1);
}

// The dialog as the export makes it, with its timer reachable.
TEST_F(DialDialog, AnUnknownTimerIsOnlyLogged) {
  SHELLDIALINFOW info = Block(0, u"", u"123");
  CDialDlg dialog(info, 0);
  SetDialogAutomationHook([&](HWND window, UINT) {
    PostMessageW(window, WM_TIMER, 2, 0);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  LogWatch log([](const std::string&) {});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(log.Contains("Unknown timer received: 0x00000002"));
  EXPECT_FALSE(log.Contains("Phone call is in progress"));
  EXPECT_EQ(dialog.GetShownCallState(), static_cast<DWORD>(CallStateIdle));
}

}  // namespace
