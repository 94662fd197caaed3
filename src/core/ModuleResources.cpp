/*
 * Picks the resource module in order: the handle stored here, the host's, then the suite's. The
 * stored handle is atomic, so threads may read it during a change.
 */
#include "src/core/ModuleResources.h"

#include <atomic>

#include "suite/resources/Resources.h"
#include "suite/vormina/SourceCache.h"

namespace {
constinit std::atomic<HINSTANCE> g_moduleResources{0};
}  // namespace

HINSTANCE GetModuleResourceHandle() {
  if (const HINSTANCE module = g_moduleResources.load(); module != 0) {
    return module;
  }
  if (const HINSTANCE hostModule = g_App.GetResourceModule(); hostModule != 0) {
    return hostModule;
  }
  return vorResourceModule();
}

void SetModuleResourceHandle(HINSTANCE module) { g_moduleResources.store(module); }
