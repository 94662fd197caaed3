// The device-access functions that reach the user interface: the active window.
#include "platform/ui/Window.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

extern "C" HWND vorGetActiveWnd() {
  try {
    // The active window of this application; the host's main window when none is active.
    const HWND active = GetActiveWindow();
    return active != 0 ? active : g_App.GetMainWindow();
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", kVorminaModuleName, "vorGetActiveWnd");
    return 0;
  }
}
