// Application-wide answers of the support library: display name, language, sounds, result
// codes, and the hook that is told before a worker thread is ended by force.
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/WinError.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/Support.h"

namespace {

std::atomic<TerminateHandler> g_terminateHandler{nullptr};

// The locale category that decides the language of messages, as gettext looks it up.
const char* MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

void basSetTerminateHandler(TerminateHandler handler) { g_terminateHandler.store(handler); }

void basInvokeTerminateHandler() {
  basLogEvent(3, "A worker thread did not end in time and is going to be terminated");
  if (const TerminateHandler handler = g_terminateHandler.load()) {
    try {
      handler();
    } catch (...) {
      basLogEvent(1, "Internal error occured in %s::%s", "vorSupport", "basInvokeTerminateHandler");
    }
  }
}

void basStopThread(HANDLE thread, LPCWSTR threadName) {
  if (thread == 0) return;
  const char16_t* name = threadName != nullptr ? threadName : u"";
  if (WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) {
    basLogEvent(2, u"Waiting for thread \"%s\" (handle 0x%08X) failed with 0x%08X error", name, thread,
                GetLastError());
  } else {
    basLogEvent(6, u"Thread \"%s\" (handle 0x%08X) has ended", name, thread);
  }
  if (!CloseHandle(thread)) {
    basLogEvent(2, u"Unable to close handle 0x%08X of thread \"%s\", error 0x%08X", thread, name,
                GetLastError());
  }
}

void basPlaySound(UINT soundNumber) {
  // The suite ships no sound files on Linux and the toolkit has no audio output here, so the
  // request is only recorded; the caller's flow does not depend on the sound.
  basLogEvent(6, "Sound %u requested; no sound output is available", soundNumber);
}

LPCWSTR basGetFullAppName(int which) {
  // Read once: callers keep the pointer, so the text must not change under them.
  static const std::u16string* name = [] {
    std::u16string stored = CSettingsManager::GetInstance().ReadString("AppName", u"vorShell");
    return new std::u16string(stored.empty() ? u"vorShell" : stored);
  }();
  return name->c_str();
}

WORD basGetLanguage() {
  const char* locale = MessagesLocale();
  const bool czech = locale[0] == 'c' && locale[1] == 's' &&
                     (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
  return czech ? 1029 : 1033;
}

DWORD basHRESULT2DWORD(HRESULT result, DWORD defaultCode) {
  if (result == 0) return 0;
  const auto value = static_cast<std::uint32_t>(result);
  constexpr std::uint32_t kFacilityWin32 = 7;
  const bool failure = (value & 0x80000000u) != 0;
  if (failure && ((value >> 16) & 0x1FFF) == kFacilityWin32) return value & 0xFFFF;
  return defaultCode;
}
