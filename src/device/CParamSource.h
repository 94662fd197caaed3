// A source of class parameters: the device behind a selected class, or anything that answers
// the same questions (a stored description, a test double).
#pragma once

#include "platform/win/WinTypes.h"

class CParamSource {
public:
  virtual ~CParamSource() = default;
  // Ends the use of the source; the base holds nothing and returns 0.
  virtual DWORD Close() { return 0; }
  // Copies the value into buffer; *size is the buffer's size in and the value's size out.
  // 1608 means the source does not support the parameter: callers then use their default.
  [[nodiscard]] virtual DWORD GetParameter(DWORD parameterId, void* buffer, DWORD* size) = 0;
  [[nodiscard]] virtual DWORD GetParameterSize(DWORD parameterId, DWORD* size) = 0;
  [[nodiscard]] virtual DWORD SetParameter(DWORD parameterId, const void* data, DWORD size) = 0;

  // A 4-byte value through GetParameter. *value is written only on success.
  [[nodiscard]] DWORD GetDWORDParameter(DWORD parameterId, DWORD* value);
};
