// A device provider: one kind of device the library reaches (phone images, modems, ...),
// serving any number of data sources through the source registry.
//
// The registry asks every provider in turn; a provider's failure costs only its own sources
// (logged once by the provider), never another provider's.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/WinTypes.h"

class CSourceRegistry;

// A source notification to deliver: capability 0 means the source itself (removed,
// closing) and goes to every registration on it.
struct SSourceEvent {
  DWORD sourceId = 0;
  DWORD capability = 0;
  DWORD classId = 0;
  DWORD event = 0;
};

class IDeviceProvider {
public:
  virtual ~IDeviceProvider() = default;
  // The short name shown to users ("image", "modem").
  virtual const char* Name() const = 0;
  // Looks again at what the provider reaches: registers new sources (ids from
  // CSourceRegistry::IdFor, so a device that comes back gets its old id), marks the ones that
  // went away unavailable, and appends the ids of its available sources in its own stable
  // order. Runs on the caller's thread; a provider that must wait for its devices bounds the
  // wait.
  [[nodiscard]] virtual DWORD Refresh(CSourceRegistry& registry, std::vector<DWORD>& listed) = 0;
  // Called on the library's notification thread at every poll (50 ms, or when woken) while
  // handles are open: appends the events of what changed since the last poll. Providers
  // whose devices tell their own changes post them with CNotifier::Post instead.
  virtual void Poll(std::vector<SSourceEvent>& events) { (void)events; }
  // Makes everything stored through the provider final in the device's own files, so a copy
  // of them taken now is whole: called when the last user frees the library
  // (fsFreeLibrary) and when the process ends. Sources stay usable.
  virtual void Flush() {}
};
