/*
 * Runs the set-up once per process: concurrent first callers wait in call_once, and a resource
 * module already set stays.
 */
#include "suite/vormina/VorminaInit.h"

#include <mutex>

#include "suite/resources/Resources.h"
#include "suite/vormina/SourceCache.h"

void EnsureVorminaStarted() {
  static std::once_flag started;
  std::call_once(started, [] {
#if VORMINA_HAVE_RESOURCES
    if (g_App.GetResourceModule() == 0) {
      g_App.SetResourceModule(vorResourceModule());
    }
#endif
  });
}
