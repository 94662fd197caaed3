/*
 * Builds a 4-byte read on the virtual GetParameter, going through a local so that a failure leaves
 * the caller's value untouched.
 */
#include "src/device/CParamSource.h"

DWORD CParamSource::GetDWORDParameter(DWORD parameterId, DWORD* value) {
  DWORD read = 0;
  DWORD size = sizeof(read);
  const DWORD code = GetParameter(parameterId, &read, &size);
  if (code != 0) {
    return code;
  }
  *value = read;
  return 0;
}
