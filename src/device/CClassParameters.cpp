/*
 * Keeps a class's access, growth and made-up-position settings as bits of one flag word, filled
 * from device parameters and partly written back. ReadParameters selects the class through a
 * short-lived source and passes that to the virtual Read, so a derived class's Read works on the
 * same selection. Each parameter replaces just its own bits, which leaves the bits above the base
 * four alone. Write sends back the restrictions and growth but not CLASSPARAM_FAKEINDEXES.
 */
#include "src/device/CClassParameters.h"

#include "src/core/Log.h"
#include "src/device/CParamVorSource.h"

namespace {

// An optional 4-byte parameter: 1608 (not supported) is the value 0, anything else failing is
// logged with the given format and returned.
DWORD ReadOptionalDWORD(CParamSource& source, DWORD parameterId, const char* failureFormat, DWORD* value) {
  *value = 0;
  const DWORD code = source.GetDWORDParameter(parameterId, value);
  if (code == VOR_E_UNSUPPORTED_PARAM) {
    *value = 0;
    return 0;
  }
  if (code != 0) {
    ErrorLog(failureFormat, code);
  }
  return code;
}

}  // namespace

DWORD CClassParameters::ReadParameters(HSOURCE source, DWORD classId, DWORD extraFlags) {
  CParamVorSource params;
  if (const DWORD code = params.Open(source, m_capability, classId); code != 0) {
    return code;
  }
  const DWORD code = Read(params, classId, extraFlags);
  params.Close();
  return code;
}

DWORD CClassParameters::Read(CParamSource& source, DWORD classId, DWORD extraFlags) {
  DWORD value = 0;
  if (const DWORD code = ReadOptionalDWORD(source, SRCPARAM_DISABLEDOPS, "Unable to obtain SRCPARAM_READONLY, error 0x%08X", &value);
      code != 0) {
    return code;
  }
  // Both bits are cleared first, so a restriction the device no longer reports disappears here
  // too. Flag and parameter bits have the same positions: a value of 0x6 sets CLASSPARAM_ACCESS2
  // alone, because bit 2 is masked off.
  m_flags &= ~(CLASSPARAM_READONLY | CLASSPARAM_ACCESS2);
  m_flags |= value & (CLASSPARAM_READONLY | CLASSPARAM_ACCESS2);

  if (const DWORD code = ReadOptionalDWORD(source, SRCPARAM_FAKEINDEXES, "Unable to obtain SRCPARAM_FAKEINDEXES, error 0x%08X", &value);
      code != 0) {
    return code;
  }
  m_flags = value != 0 ? (m_flags | CLASSPARAM_FAKEINDEXES) : (m_flags & ~CLASSPARAM_FAKEINDEXES);

  if (const DWORD code = ReadOptionalDWORD(source, SRCPARAM_GROWABLE, "Unable to obtain SRCPARAM_GROWABLE, error 0x%08X", &value);
      code != 0) {
    return code;
  }
  m_flags = value != 0 ? (m_flags | CLASSPARAM_GROWABLE) : (m_flags & ~CLASSPARAM_GROWABLE);
  return 0;
}

DWORD CClassParameters::Write(CParamSource& source) {
  const DWORD disabledOps = m_flags & (CLASSPARAM_READONLY | CLASSPARAM_ACCESS2);
  DWORD result = source.SetParameter(SRCPARAM_DISABLEDOPS, &disabledOps, sizeof(disabledOps));

  const DWORD growable = HasFlag(CLASSPARAM_GROWABLE) ? 1 : 0;
  // Success here keeps the first call's code in result, so a failed SRCPARAM_DISABLEDOPS write
  // still reaches the caller, though without a log line.
  if (const DWORD code = source.SetParameter(SRCPARAM_GROWABLE, &growable, sizeof(growable)); code != 0) {
    ErrorLog("Unable to store \"growable\" parameter, error 0x%08X", code);
    result = code;
  }
  return result;
}
