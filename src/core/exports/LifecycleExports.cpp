// shellInitLibrary, shellFreeLibrary and the shutdown query.
#include "vorshell/vorShell.h"
#include "src/core/CShellApp.h"
#include "src/core/exports/ExportGuard.h"

extern "C" {

DWORD shellInitLibrary() {
  return GuardExport("shellInitLibrary", "shellInitLibrary() ran out of memory",
                     [] { return CShellApp::Instance().Init(); });
}

DWORD shellFreeLibrary() {
  return GuardExport("shellFreeLibrary", "shellFreeLibrary() ran out of memory",
                     [] { return CShellApp::Instance().Free(); });
}

int shellQueryShutdown() {
  // A failure to ask must not keep the host from closing.
  const DWORD answer = GuardExport("_shellQueryShutdown@0", "_shellQueryShutdown@0() ran out of memory",
                                   [] { return static_cast<DWORD>(CShellApp::Instance().QueryShutdown()); });
  return answer == 0 ? 0 : 1;
}

// The host looks the query up as "_shellQueryShutdown@0". No linker accepts an '@' in a symbol
// name, so the module exports this placeholder of the same length and the build renames it
// (src/core/tools/RenameDynamicSymbol.cpp).
VORSHELL_API int QueryShutdownPlaceholder() __asm__("_shellQueryShutdown_0") __attribute__((alias("shellQueryShutdown")));

}  // extern "C"
