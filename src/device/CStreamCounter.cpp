/*
 * Selects a class on the caller's handle and reads its stream count, storing it only when both
 * steps succeed. The class stays selected on the handle afterwards.
 */
#include "src/device/CStreamCounter.h"

#include "src/core/Log.h"
#include "src/device/CParamVorSource.h"

DWORD CStreamCounter::ReadStreamCount(HSOURCE source, DWORD classId) {
  CParamVorSource params;
  if (const DWORD code = params.Open(source, m_capability, classId); code != 0) {
    return code;
  }
  DWORD count = 0;
  if (const DWORD code = params.GetDWORDParameter(SRCPARAM_STREAMCOUNT, &count); code != 0) {
    ErrorLog("Unable to obtain SRCPARAM_STREAMCOUNT, error 0x%08X", code);
    return code;
  }
  m_count = count;
  return 0;
}
