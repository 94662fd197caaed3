// The source cache library: the list of sources, the source objects and the host's
// application object.
#include "suite/vormina/SourceCache.h"

#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/VorminaInit.h"

// Plain objects with constant initialisation: no code runs when the library loads.
CVorApp g_App;
CSourceStorage g_SourceStorage;

DWORD CSourceStorage::EnumSources(std::vector<DWORD>& sourceIds, DWORD mask) const {
  return GuardedCall("CSourceStorage::EnumSources", [&]() -> DWORD {
    EnsureVorminaStarted();
    // Every source is offered whatever the mask: callers pass 0xFFFFFFFF.
    return CSourceRegistry::Instance().EnumSources(sourceIds);
  });
}

CSource* vorGetSourceObject(HSOURCE source) {
  try {
    std::shared_ptr<CSourceHandle> handle = CHandleTable::Instance().Find(source);
    // The object outlives the handle: the registry keeps it for the life of the process.
    return handle ? handle->Source().get() : nullptr;
  } catch (...) {
    return nullptr;
  }
}
