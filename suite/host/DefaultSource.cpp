/*
 * Picks a source by walking the storage's list in order, returning at the first phone and
 * remembering the first backup as a fallback.
 */
#include "suite/host/DefaultSource.h"

#include <vector>

#include "suite/host/COpenedSource.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

DWORD FirstSourceWithCapability(DWORD capability) {
  std::vector<DWORD> sourceIds;
  if (g_SourceStorage.EnumSources(sourceIds, 0xFFFFFFFFu) != 0) {
    return 0;
  }
  DWORD backup = 0;
  for (const DWORD sourceId : sourceIds) {
    // Scoped to one pass, so each handle is closed before the next source is opened.
    COpenedSource source;
    if (source.Open(sourceId) != 0) {
      continue;
    }
    DWORD supported = 0;
    if (vorTestCapability(source.Get(), capability, &supported) != 0 || supported == 0) {
      continue;
    }
    const CSource* object = vorGetSourceObject(source.Get());
    // Without a source object the type becomes 0, which ranks the source as a backup.
    const BYTE type = object != nullptr ? object->GetUniqueId().type : 0;
    if (type != 0 && type != 7) {
      return sourceId;
    }
    if (backup == 0) {
      backup = sourceId;
    }
  }
  return backup;
}
