/*
 * Gathers the sources of the device providers and resolves source ids to source objects. A listing
 * runs each provider's Refresh, during which the provider can call back into IdFor and Register;
 * lookups then read the map those calls filled. Two locks keep this apart: one for the whole
 * refresh, one for the maps.
 */
#include "suite/vormina/CSourceRegistry.h"

#include "suite/support/EventLog.h"
#include "suite/vormina/DeviceProviders.h"

CSourceRegistry& CSourceRegistry::Instance() {
  // Never destroyed: handles and source objects may be used until the process ends.
  static CSourceRegistry* registry = new CSourceRegistry();
  return *registry;
}

CSourceRegistry::CSourceRegistry() : m_providers(MakeDeviceProviders()) {}

DWORD CSourceRegistry::EnumSources(std::vector<DWORD>& sourceIds) {
  // Held across the provider calls, while m_mutex stays free for IdFor and Register. It is not
  // recursive, so a provider must not call EnumSources from its Refresh.
  std::lock_guard refresh(m_refreshMutex);
  std::vector<DWORD> listed;
  for (const std::shared_ptr<IDeviceProvider>& provider : m_providers) {
    std::vector<DWORD> own;
    if (const DWORD code = provider->Refresh(*this, own)) {
      // What the provider listed before failing still counts; the others are not touched.
      basLogEvent(2, "Unable to list the %s sources, error 0x%08X", provider->Name(), code);
    }
    listed.insert(listed.end(), own.begin(), own.end());
  }
  {
    std::lock_guard guard(m_mutex);
    m_listedAny = !listed.empty();
  }
  sourceIds = std::move(listed);
  // Provider failures are only logged, so the answer is 0 even when nothing was listed.
  return 0;
}

std::shared_ptr<IDeviceSource> CSourceRegistry::Find(DWORD sourceId) {
  {
    std::lock_guard guard(m_mutex);
    const auto found = m_sources.find(sourceId);
    if (found != m_sources.end()) {
      return found->second;
    }
    if (m_listedAny) {
      return nullptr;
    }
  }
  // The block above has released m_mutex, which EnumSources and Register take themselves.
  std::vector<DWORD> ignored;
  (void)EnumSources(ignored);
  std::lock_guard guard(m_mutex);
  const auto found = m_sources.find(sourceId);
  return found == m_sources.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<IDeviceProvider>> CSourceRegistry::Providers() {
  return m_providers;  // fixed after construction
}

DWORD CSourceRegistry::IdFor(const std::string& provider, const std::string& key) {
  std::lock_guard guard(m_mutex);
  const auto found = m_idsByKey.find({provider, key});
  if (found != m_idsByKey.end()) {
    return found->second;
  }
  // Ids count up from 1: a second new key gets 2, and the first still answers 1.
  const DWORD id = m_nextId++;
  m_idsByKey.emplace(std::make_pair(provider, key), id);
  return id;
}

void CSourceRegistry::Register(const std::shared_ptr<IDeviceSource>& source) {
  std::lock_guard guard(m_mutex);
  m_sources.emplace(source->GetNumber(), source);
}
