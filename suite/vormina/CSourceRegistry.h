// The available data sources of every device provider, under one set of source ids.
//
// An id is handed out once per (provider, the device's own stable key) and never changes or
// gets reused within a process: a device that goes away keeps its source object (which then
// says it is unavailable) and gets the same id back when it returns. Sources are listed in
// provider order (phone images first), each provider in its own stable order.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "suite/vormina/IDeviceProvider.h"
#include "suite/vormina/IDeviceSource.h"

class CSourceRegistry {
public:
  static CSourceRegistry& Instance();

  // Asks every provider to look again and lists the available source ids.
  [[nodiscard]] DWORD EnumSources(std::vector<DWORD>& sourceIds);
  // The source of an id, looking once when nothing has been listed yet; null when none.
  std::shared_ptr<IDeviceSource> Find(DWORD sourceId);
  // The providers, in listing order.
  std::vector<std::shared_ptr<IDeviceProvider>> Providers();

  // For providers: the id of a device, the same one every time for the same key.
  DWORD IdFor(const std::string& provider, const std::string& key);
  // For providers: makes a source findable under its id (GetNumber); the first object
  // registered for an id stays for the life of the process.
  void Register(const std::shared_ptr<IDeviceSource>& source);

private:
  CSourceRegistry();

  // Serialises the providers' refreshes; taken before m_mutex, never while holding it.
  std::mutex m_refreshMutex;
  std::mutex m_mutex;
  std::vector<std::shared_ptr<IDeviceProvider>> m_providers;
  std::map<std::pair<std::string, std::string>, DWORD> m_idsByKey;
  std::map<DWORD, std::shared_ptr<IDeviceSource>> m_sources;
  // Whether the last listing found any source: until one did, an unknown id looks again.
  bool m_listedAny = false;
  DWORD m_nextId = 1;
};
