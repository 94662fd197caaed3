// The module's dial dialog in monitor mode on a modem source: a call that rings on the
// simulated phone reaches the dialog with its number, the caller's name is resolved from the
// phonebooks of the phone images, and the dialog answers or rejects it through the daemon.
// The dialog is driven by what it logs, never by a time.
#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win/TextConv.h"
#include "src/dialogs/CDialDlg.h"
#include "src/dialogs/CResolveMap.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/VorErrors.h"
#include "tests/suite/vormina/modems/ModemFixture.h"
#include "vorshell/vorShell.h"

namespace {

std::atomic<HWND> g_dialog{0};

void Click(int button) { PostMessageW(g_dialog.load(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

class CLineHook {
public:
  explicit CLineHook(std::function<void(const std::string&)> onLine) : m_onLine(std::move(onLine)) {
    basSetLogSink([this](int, const std::string& line) { m_onLine(line); });
  }
  ~CLineHook() { basSetLogSink({}); }

private:
  std::function<void(const std::string&)> m_onLine;
};

class ModemDialDialog : public ModemFixture {
protected:
  void SetUp() override {
    // The phone images give the phonebooks the caller's name comes from.
    const std::filesystem::path samples = std::filesystem::path(std::getenv("VORSHELL_BUILD_DIR")) / "bin" / "phones";
    Bed();
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
      const std::filesystem::path target = std::filesystem::path(std::getenv("VORSHELL_PHONES")) / entry.path().filename();
      if (!std::filesystem::exists(target)) {
        std::filesystem::copy_file(entry.path(), target);
      }
    }
    ModemFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    ASSERT_EQ(shellInitLibrary(), 0u);
    m_started = true;
  }
  void TearDown() override {
    SetDialogAutomationHook({});
    SetMessageBoxHook({});
    if (m_started) {
      EXPECT_EQ(shellFreeLibrary(), 0u);
    }
    ModemFixture::TearDown();
  }

  // A phone number of the phonebooks with a name, and that name (service codes like *101#
  // are no caller's numbers).
  static bool NamedNumber(std::u16string* number, std::u16string* name) {
    CResolveMap reference;
    if (reference.ResolveAll(3, 1) != 0) {
      return false;
    }
    for (const auto& [key, value] : reference.Entries()) {
      if (key.find_first_of(u"*#") != std::u16string::npos) {
        continue;
      }
      if (!value.name.empty() && reference.Lookup(key.c_str(), *name, 0, false) && !name->empty()) {
        *number = key;
        return true;
      }
    }
    return false;
  }

  struct SStep {
    std::string line;  // when the dialog logs this ...
    int button;        // ... this button is clicked
  };
  // Rings with a named number and runs the dialog in monitor mode on the modem; once the
  // call shows and the names are resolved, `button` is clicked, then each step's button when
  // its line comes. Returns what the number field showed when the call was first decided on.
  std::u16string RingAndDecide(const std::u16string& number, int button, const std::vector<SStep>& steps,
                               DWORD* result) {
    std::atomic<bool> ringing{false};
    std::atomic<bool> resolved{false};
    std::atomic<int> step{0};
    std::mutex shownMutex;
    std::u16string shown;
    const auto decide = [&] {
      if (!ringing || !resolved || step != 0) return;
      step = 1;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            {
              std::lock_guard guard(shownMutex);
              shown = GetWindowTextString(GetDlgItem(g_dialog.load(), CDialDlg::kNumberComboId));
            }
            Click(button);
          },
          Qt::QueuedConnection);
    };
    CLineHook hook([&](const std::string& line) {
      if (line.find("Phone number dialing is in progress") != std::string::npos) {
        ringing = true;
        decide();
      } else if (line.find("Phone numbers resolved with 0x00000000") != std::string::npos) {
        resolved = true;
        decide();
      } else if (step >= 1 && step <= static_cast<int>(steps.size()) &&
                 line.find(steps[step - 1].line) != std::string::npos) {
        const int click = steps[step - 1].button;
        ++step;
        QMetaObject::invokeMethod(qApp, [click] { Click(click); }, Qt::QueuedConnection);
      }
    });
    SetDialogAutomationHook([&](HWND window, UINT) { g_dialog = window; });
    SetMessageBoxHook([](HWND, const std::u16string& text, const std::u16string&, UINT) {
      ADD_FAILURE() << "unexpected box: " << ToUtf8(text);
      return IDOK;
    });
    EXPECT_TRUE(Bed().Control("ring " + ToUtf8(number)));
    SHELLDIALINFOW info{};
    info.cbSize = sizeof info;
    info.dwFlags = SHELLDIAL_MONITOR;
    info.dwSourceId = ModemSourceId();
    *result = shellDialW(&info);
    EXPECT_EQ(step.load(), static_cast<int>(steps.size()) + 1);
    std::lock_guard guard(shownMutex);
    return shown;
  }

  CApplicationScope m_application;
  bool m_started = false;
};

TEST_F(ModemDialDialog, ARingingCallShowsTheCallersNameAndIsRejected) {
  std::u16string number;
  std::u16string name;
  ASSERT_TRUE(NamedNumber(&number, &name)) << "the sample phonebooks hold no named number";
  DWORD result = 0;
  const std::u16string shown = RingAndDecide(number, IDCANCEL, {{"Status: CallStateIdle", IDCANCEL}}, &result);
  EXPECT_EQ(result, VOR_E_CANCELLED);
  EXPECT_EQ(ToUtf8(shown), ToUtf8(name + u" (" + number + u")"));
  EXPECT_TRUE(Bed().PhoneLines("CMD ATA").empty()) << "rejected, never answered";
  const SCallRecord call = ReadCall(m_source);
  EXPECT_EQ(call.state, kCallStateIdle);
  EXPECT_EQ(call.start, kTimeNotSet);
}

TEST_F(ModemDialDialog, ARingingCallIsAnsweredAndHungUpFromTheDialog) {
  std::u16string number;
  std::u16string name;
  ASSERT_TRUE(NamedNumber(&number, &name)) << "the sample phonebooks hold no named number";
  DWORD result = 0;
  // Answered, the call runs; the main button then hangs up, and the idle dialog is closed.
  const std::u16string shown = RingAndDecide(
      number, IDOK, {{"Status: CallStateActive", IDOK}, {"Status: CallStateIdle", IDCANCEL}}, &result);
  EXPECT_EQ(result, VOR_E_CANCELLED);
  EXPECT_EQ(ToUtf8(shown), ToUtf8(name + u" (" + number + u")"));
  EXPECT_FALSE(Bed().PhoneLines("CMD ATA").empty());
  const SCallRecord call = ReadCall(m_source);
  EXPECT_EQ(call.state, kCallStateIdle);
  EXPECT_NE(call.start, kTimeNotSet);
  EXPECT_GE(call.end, call.start);
}

}  // namespace
