/*
 * Judges a data source by its cache library object and treats a missing object as not usable. The
 * callable test chains kind, state and capability and stops at the first that fails; the id form
 * opens a temporary holder and hands it to the same test.
 */
#include "src/device/SourceTests.h"

#include "src/device/SourceKind.h"

bool HasCapability(const CVorDataSource& source, DWORD capability) {
  const CSource* object = source.GetSourceObject();
  if (object == nullptr) {
    return false;
  }
  DWORD supported = 0;
  return object->TestCapability(capability, &supported) == 0 && supported != 0;
}

DWORD GetSourceKind(const CVorDataSource& source) {
  const CSource* object = source.GetSourceObject();
  if (object == nullptr) {
    return SOURCE_KIND_NONE;
  }
  return GetSourceKind(object->GetUniqueId());
}

bool IsSourceUnavailable(const CVorDataSource& source) {
  const CSource* object = source.GetSourceObject();
  if (object == nullptr) {
    return true;
  }
  return (object->GetState() & 0x1) != 0;
}

bool IsCallableSource(const CVorDataSource& source) {
  return GetSourceKind(source) == SOURCE_KIND_PHONE && !IsSourceUnavailable(source) &&
         HasCapability(source, CAPABILITY_CALLS);
}

bool IsCallableSource(DWORD sourceId) {
  CVorDataSource source;
  if (source.Open(sourceId) != 0) {
    return false;
  }
  return IsCallableSource(source);
}
