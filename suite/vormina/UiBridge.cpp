// The device-access functions that reach the user interface: message boxes and the active
// window.
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

extern "C" {

int vorMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR helpLink) {
  try {
    // The flag is ours; the box itself must only see the Windows type bits.
    const UINT boxType = type & ~MB_VOR_HELPLINK;
    const bool withLink = (type & MB_VOR_HELPLINK) != 0 && helpLink != nullptr && helpLink[0] != u'\0';
    return withLink ? vorMessageBoxWithLink(owner, text, caption, boxType, helpLink)
                    : MessageBoxW(owner, text, caption, boxType);
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", kVorminaModuleName, "vorMessageBoxW");
    return 0;
  }
}

HWND vorGetActiveWnd() {
  try {
    // The active window of this application; the host's main window when none is active.
    const HWND active = GetActiveWindow();
    return active != 0 ? active : g_App.GetMainWindow();
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", kVorminaModuleName, "vorGetActiveWnd");
    return 0;
  }
}

}  // extern "C"
