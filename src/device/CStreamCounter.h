// How many streams the selected class of a capability has.
#pragma once

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

class CStreamCounter {
public:
  // The count until one is read.
  static constexpr DWORD kUnknownCount = 0xFFFFFFFFu;

  explicit CStreamCounter(DWORD capability, DWORD count = kUnknownCount)
      : m_count(count), m_capability(capability) {}

  // Selects the class and reads its SRCPARAM_STREAMCOUNT. On failure ("Unable to obtain
  // SRCPARAM_STREAMCOUNT, error 0x%08X", or the selection's line) the count stays as it was.
  [[nodiscard]] DWORD ReadStreamCount(HSOURCE source, DWORD classId);

  DWORD GetCount() const { return m_count; }
  void SetCount(DWORD count) { m_count = count; }
  bool IsKnown() const { return m_count != kUnknownCount; }
  DWORD GetCapability() const { return m_capability; }

private:
  DWORD m_count;
  DWORD m_capability;
};
