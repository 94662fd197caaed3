// Class parameters read from and written to a device: one class of one capability, selected
// on a data-source handle that this object does not own.
#pragma once

#include "src/device/CParamSource.h"
#include "suite/vormina/VorminaApi.h"

class CParamVorSource : public CParamSource {
public:
  // Selects the class; later calls address its parameters. The selection stays valid until
  // someone selects another class of that capability on the same handle. Failure:
  // "Unable to select class 0x%08X into 0x%08X capability, error 0x%08X", and the object
  // stays as it was.
  [[nodiscard]] DWORD Open(HSOURCE source, DWORD capability, DWORD classId);
  // Forgets the handle and the capability.
  DWORD Close() override;

  [[nodiscard]] DWORD GetParameter(DWORD parameterId, void* buffer, DWORD* size) override;
  [[nodiscard]] DWORD GetParameterSize(DWORD parameterId, DWORD* size) override;
  [[nodiscard]] DWORD SetParameter(DWORD parameterId, const void* data, DWORD size) override;

  HSOURCE GetSource() const { return m_source; }
  DWORD GetCapability() const { return m_capability; }

private:
  HSOURCE m_source = 0;
  DWORD m_capability = 0;
};
