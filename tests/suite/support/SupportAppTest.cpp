// Result codes, language, sounds, the terminate hook and module pinning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"
#include "suite/support/Support.h"

namespace {

// Exercises the process-wide services of the support library: mapping result codes, picking the
// language, logging, the terminate hook, stopping threads and pinning modules. Much of what it
// touches is global (environment variables, the log sink, the hook, the last error), so small
// guard objects set it up and put it back, and the tests clear the last error before they check
// it. Log output is caught through a sink and searched by level and text.
TEST(SupportApp, HResultToCode) {
  struct Row {
    std::uint32_t hresult;
    DWORD expected;
  };
  const Row rows[] = {
      {0x00000000u, 0},            // S_OK
      {0x80070005u, 5},            // E_ACCESSDENIED (facility Win32)
      {0x80070002u, 2},            // file not found
      {0x8007000Eu, 14},           // E_OUTOFMEMORY
      {0x800704C7u, 1223},         // cancelled by the user
      {0x80004005u, 635},          // E_FAIL: no Win32 code in it
      {0x80004001u, 635},          // E_NOTIMPL
      {0x00000001u, 635},          // S_FALSE is not S_OK
      {0x00070005u, 635},          // facility Win32 without the failure bit
      {0x8004FFFFu, 635},
  };
  for (const Row& row : rows) {
    // The low 16 bits are the code when the high half is 0x8007: 0x800704C7 gives 0x4C7 = 1223.
    // Other values except 0 give the fallback passed as the second argument.
    EXPECT_EQ(basHRESULT2DWORD(static_cast<HRESULT>(row.hresult), 635), row.expected) << std::hex << row.hresult;
  }
  // A different fallback shows that 635 comes from the caller and is not built into the function.
  EXPECT_EQ(basHRESULT2DWORD(static_cast<HRESULT>(0x80004005u), 87), 87u);
}

// Sets the locale variables for one case and restores them afterwards.
class LocaleEnvironment {
public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // An unset variable is kept apart from an empty one, so that the destructor can unset it
      // again. The text is copied because later setenv calls may invalidate the pointer from
      // getenv.
      m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (m_saved[i]) {
        ::setenv(kNames[i], m_saved[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  // A null argument unsets its variable. The order of the arguments must match kNames, since both
  // arrays are walked with one index.
  void Set(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* values[] = {lcAll, lcMessages, lang};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (values[i]) {
        ::setenv(kNames[i], values[i], 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

private:
  // This order is shared by m_saved and by the values array in Set.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> m_saved;
};

TEST(SupportApp, LanguageFromLocale) {
  struct Row {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    WORD expected;
  };
  const Row rows[] = {
      {nullptr, nullptr, "cs_CZ.UTF-8", 1029},
      {nullptr, nullptr, "cs", 1029},
      {nullptr, nullptr, "en_US.UTF-8", 1033},
      {nullptr, nullptr, "C.UTF-8", 1033},
      {nullptr, nullptr, nullptr, 1033},
      {nullptr, "cs_CZ.UTF-8", "en_US.UTF-8", 1029},  // messages decide, not the rest
      {"en_GB.UTF-8", "cs_CZ.UTF-8", "cs_CZ.UTF-8", 1033},  // LC_ALL wins
      {nullptr, nullptr, "csb_PL.UTF-8", 1033},  // Kashubian is not Czech
  };
  // Lives outside the loop, so the caller's locale is saved once before the first row and restored
  // after the last.
  LocaleEnvironment environment;
  for (const Row& row : rows) {
    environment.Set(row.lcAll, row.lcMessages, row.lang);
    // The language is read again for each row, so the function has to follow changes in the
    // environment and not keep its first answer.
    EXPECT_EQ(basGetLanguage(), row.expected) << (row.lang ? row.lang : "(none)");
  }
}

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so the
// object must stay where it is and the destructor must take the sink out before the members go.
// Only one can be in use at a time, because a second one would replace the sink of the first.
struct CapturedLog {
  CapturedLog() {
    basSetLogSink([this](int level, const std::string& line) {
      // Lines may come from a thread other than the one that calls Has, so both take the lock.
      std::lock_guard lock(mutex);
      lines.push_back({level, line});
    });
  }
  ~CapturedLog() { basSetLogSink({}); }
  // The level must match exactly, while the text only has to occur somewhere in the line.
  bool Has(int level, const std::string& part) {
    std::lock_guard lock(mutex);
    for (const auto& [l, text] : lines)
      if (l == level && text.find(part) != std::string::npos) return true;
    return false;
  }
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> lines;
};

// At namespace scope because the hooks are lambdas without captures and can reach only static
// data.
int g_handlerCalls = 0;

TEST(SupportApp, TerminateHandlerLogsAndCallsTheHook) {
  CapturedLog log;
  g_handlerCalls = 0;
  basSetTerminateHandler([] { ++g_handlerCalls; });
  basInvokeTerminateHandler();
  EXPECT_EQ(g_handlerCalls, 1);
  EXPECT_TRUE(log.Has(3, "terminated"));

  // An exception of a type not derived from std::exception, so a handler for that class alone
  // would let it through.
  basSetTerminateHandler([] { throw 42; });
  basInvokeTerminateHandler();  // must not throw
  EXPECT_TRUE(log.Has(1, "Internal error occured in"));

  basSetTerminateHandler(nullptr);
  basInvokeTerminateHandler();
  // Still 1: the throwing hook doesn't count, and with a null hook nothing is called.
  EXPECT_EQ(g_handlerCalls, 1);
}

TEST(SupportApp, PlaySoundOnlyLogs) {
  CapturedLog log;
  basPlaySound(7);
  EXPECT_TRUE(log.Has(6, "Sound 7"));
}

TEST(SupportApp, StopThreadWaitsForTheEndAndReleasesTheHandle) {
  // Static, so that the thread function can use it without a capture. It is reset below because it
  // would keep true when the test is repeated in one process.
  static std::atomic<bool> finished{false};
  finished = false;
  const HANDLE thread = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        // The delay makes a missing wait visible: if basStopThread returned at once, finished
        // would still be false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(thread, 0u);
  basStopThread(thread, u"TestThread");
  EXPECT_TRUE(finished);
  SetLastError(0);
  // Closing must fail here, since basStopThread has already closed the handle.
  EXPECT_FALSE(CloseHandle(thread));  // released already
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  basStopThread(0, nullptr);  // nothing to stop
  CapturedLog log;
  basStopThread(0xBADBAD, nullptr);  // not a thread: logged, no hang
  EXPECT_TRUE(log.Has(2, "failed"));
}

int FunctionInTheTest() { return 1; }

TEST(SupportApp, ModuleHandlesAndPins) {
  // The address of a function identifies the module that contains it. Two functions of the library
  // must give one handle, and a function of the test program another.
  const HINSTANCE support = basModuleFromAddress(reinterpret_cast<const void*>(&basGetLanguage));
  const HINSTANCE support2 = basModuleFromAddress(reinterpret_cast<const void*>(&basHRESULT2DWORD));
  const HINSTANCE program = basModuleFromAddress(reinterpret_cast<const void*>(&FunctionInTheTest));
  ASSERT_NE(support, 0u);
  ASSERT_NE(program, 0u);
  EXPECT_EQ(support, support2);
  EXPECT_NE(support, program);

  // Two references are matched by two releases; the third release below has nothing left to undo.
  EXPECT_TRUE(basReferenceLibrary(support));
  EXPECT_TRUE(basReferenceLibrary(support));
  basReleaseLibrary(support);
  basReleaseLibrary(support);
  basReleaseLibrary(support);  // one too many: ignored
  EXPECT_TRUE(basReferenceLibrary(program));
  basReleaseLibrary(program);

  SetLastError(0);
  EXPECT_FALSE(basReferenceLibrary(0xDEAD));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(basModuleFromAddress(nullptr), 0u);
}

}  // namespace
