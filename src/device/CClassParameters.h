// The parameters every capability class has: access restrictions, whether it can grow, and
// whether its positions are made up by the device. Derived classes (the phonebook's) read and
// write more on top.
#pragma once

#include "platform/win/WinTypes.h"
#include "src/device/CParamSource.h"
#include "suite/vormina/VorminaApi.h"

// Bits of CClassParameters' flag word. Derived classes use the bits above these four.
inline constexpr DWORD CLASSPARAM_READONLY = 0x1;     // bit 0 of SRCPARAM_DISABLEDOPS
inline constexpr DWORD CLASSPARAM_ACCESS2 = 0x2;      // bit 1 of SRCPARAM_DISABLEDOPS
inline constexpr DWORD CLASSPARAM_GROWABLE = 0x4;     // SRCPARAM_GROWABLE non-zero
inline constexpr DWORD CLASSPARAM_FAKEINDEXES = 0x8;  // SRCPARAM_FAKEINDEXES non-zero
inline constexpr DWORD CLASSPARAM_BASE_FLAGS = 0xF;

class CClassParameters {
public:
  explicit CClassParameters(DWORD capability) : m_capability(capability) {}
  virtual ~CClassParameters() = default;

  // Selects the class on the handle and reads the parameters from it through Read.
  [[nodiscard]] DWORD ReadParameters(HSOURCE source, DWORD classId, DWORD extraFlags);

  // Reads the base flags. A parameter the source does not support (1608) counts as 0; any
  // other failure is logged and returned, leaving the flags read before it in place.
  [[nodiscard]] virtual DWORD Read(CParamSource& source, DWORD classId, DWORD extraFlags);
  // Writes SRCPARAM_DISABLEDOPS and SRCPARAM_GROWABLE from the flags. Both are attempted;
  // the result is the second's failure, else the first's code.
  [[nodiscard]] virtual DWORD Write(CParamSource& source);
  // Releases what a derived class holds; the base holds nothing.
  virtual DWORD Free() { return 0; }

  DWORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD flags) { m_flags = flags; }
  bool HasFlag(DWORD flag) const { return (m_flags & flag) != 0; }
  DWORD GetCapability() const { return m_capability; }

protected:
  DWORD m_flags = 0;
  DWORD m_capability;
};
