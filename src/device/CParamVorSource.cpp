/*
 * Forwards parameter calls to the device library with the handle and capability remembered by
 * Open. The class id is not kept here, so the calls reach whichever class is selected at that
 * moment, and Close does not undo the selection.
 */
#include "src/device/CParamVorSource.h"

#include "src/core/Log.h"

DWORD CParamVorSource::Open(HSOURCE source, DWORD capability, DWORD classId) {
  if (const DWORD code = vorSelectClass(source, capability, classId); code != 0) {
    ErrorLog("Unable to select class 0x%08X into 0x%08X capability, error 0x%08X", classId, capability, code);
    return code;
  }
  m_source = source;
  m_capability = capability;
  return 0;
}

DWORD CParamVorSource::Close() {
  m_source = 0;
  m_capability = 0;
  return 0;
}

DWORD CParamVorSource::GetParameter(DWORD parameterId, void* buffer, DWORD* size) {
  return vorGetParameter(m_source, m_capability, parameterId, buffer, size);
}

// With a null buffer the library is asked for the size alone.
DWORD CParamVorSource::GetParameterSize(DWORD parameterId, DWORD* size) {
  return vorGetParameter(m_source, m_capability, parameterId, nullptr, size);
}

DWORD CParamVorSource::SetParameter(DWORD parameterId, const void* data, DWORD size) {
  return vorSetParameter(m_source, m_capability, parameterId, data, size);
}
