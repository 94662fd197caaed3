// What the module does when the host unloads it (dlclose) or the process ends: the application
// object is freed, so a host that loads the module again and again does not keep one per load.
// Only the shared module holds this; the tests link the application object directly and keep
// it for the whole process.
#include "src/core/CShellApp.h"
#include "src/core/Log.h"

namespace {

__attribute__((destructor)) void FreeApplicationObjectAtUnload() {
  try {
    if (!CShellApp::DestroyInstance()) {
      WarningLog("vorShell.dll is unloaded while it still runs; shellFreeLibrary was not called for every "
                 "shellInitLibrary");
    }
  } catch (...) {
    // Nothing may leave an unload.
  }
}

}  // namespace
