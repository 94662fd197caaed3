// The source cache library: the list of available data sources, the source object behind
// every handle, and the host's application object.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/VorminaApi.h"

// A source's unique id: a type byte, a 32-bit value and bytes of the type's own.
// Types the module tells apart: 0/7 stored backups, 1 phones, 4 SIMs (see GetSourceKind).
struct VOR_UNIQUE_ID {
  BYTE type = 0;
  DWORD value = 0;
  std::vector<BYTE> data;
  bool operator==(const VOR_UNIQUE_ID&) const = default;
};

namespace vo {
// Thrown by source objects; CGenericFailureException carries a code.
class CException {
public:
  virtual ~CException() = default;
};
class CGenericFailureException : public CException {
public:
  explicit CGenericFailureException(DWORD code) : m_code(code) {}
  DWORD GetCode() const { return m_code; }

private:
  DWORD m_code;
};
}  // namespace vo

// The cache's view of one data source. Obtained from a handle; valid while the handle is open.
class CSource {
public:
  virtual ~CSource() = default;
  // May throw vo::CException.
  virtual void GetLabel(std::u16string& label) const = 0;
  virtual VOR_UNIQUE_ID GetUniqueId() const = 0;
  // Bit 0: the source is busy or disconnected and must not be used for calls.
  virtual DWORD GetState() const = 0;
  // The cache's number of the source (its source id).
  virtual DWORD GetNumber() const = 0;
  // The classes of one capability, in the source's order; a code on failure.
  [[nodiscard]] virtual DWORD GetClasses(DWORD capability, std::vector<DWORD>& classes) const = 0;
  // 0 and a non-zero *supported when the source has the capability.
  [[nodiscard]] virtual DWORD TestCapability(DWORD capability, DWORD* supported) const = 0;
};

// Null for a handle that is not a data source.
CSource* vorGetSourceObject(HSOURCE source);

class CSourceStorage {
public:
  // Every available source id, in a stable order; mask 0xFFFFFFFF lists all. 0, or 8 when out
  // of memory (0xFFFFFFFF for any other failure); sourceIds is then left as it was.
  [[nodiscard]] DWORD EnumSources(std::vector<DWORD>& sourceIds, DWORD mask) const;
};
extern CSourceStorage g_SourceStorage;

// The host's application object as the module sees it.
class CVorApp {
public:
  // The host's resource module (string table, icons, dialog templates).
  HINSTANCE GetResourceModule() const { return m_resourceModule; }
  void SetResourceModule(HINSTANCE module) { m_resourceModule = module; }
  // The host's main window (0 when the host has none); receives 0x574 after a class is cached.
  HWND GetMainWindow() const { return m_mainWindow; }
  void SetMainWindow(HWND window) { m_mainWindow = window; }

private:
  HINSTANCE m_resourceModule = 0;
  HWND m_mainWindow = 0;
};
extern CVorApp g_App;
