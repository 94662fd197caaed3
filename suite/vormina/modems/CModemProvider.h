// The modem provider: every modem that ModemManager exports on the chosen bus is a source.
//
// The provider's own thread does the D-Bus work that follows the daemon: it loads the
// modems when the daemon is there (at start and whenever it comes back on the bus) and
// applies the daemon's signals (modems added and removed, their properties, calls and their
// states, delivery reports). Listing sources only reads what that thread keeps, so it never
// waits on the bus - except the first listing of a process, which waits (at most
// kFirstLoadWaitMs) for the first load. Without a daemon on the bus there are no modem
// sources and one log line says so; phone images work as before.
#pragma once

#include <QDBusMessage>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "suite/vormina/IDeviceProvider.h"
#include "suite/vormina/modems/CModemBus.h"
#include "suite/vormina/modems/CModemSource.h"

class CModemProvider : public IDeviceProvider {
public:
  static std::shared_ptr<CModemProvider> Instance();

  const char* Name() const override { return "modem"; }
  [[nodiscard]] DWORD Refresh(CSourceRegistry& registry, std::vector<DWORD>& listed) override;

  static constexpr int kFirstLoadWaitMs = 3000;

private:
  CModemProvider() = default;
  void StartLocked();
  void Run();
  void Post(std::function<void()> task);
  void OnSignal(const QDBusMessage& message);
  // Thread work: loads every modem and drops the ones that went.
  void LoadModems();
  void LoadCall(const std::shared_ptr<CModemSource>& source, const QString& callPath);
  void LoadMessage(const std::shared_ptr<CModemSource>& source, const QString& smsPath);
  void DaemonGone();
  std::shared_ptr<CModemSource> SourceAt(const QString& modemPath);

  CModemBus m_bus;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_loaded;
  std::deque<std::function<void()>> m_tasks;
  bool m_started = false;
  bool m_firstLoadDone = false;
  bool m_daemonPresent = false;
  std::string m_busName;
  std::map<std::string, std::shared_ptr<CModemSource>> m_byKey;  // every modem seen, by equipment id
  std::thread m_thread;
};
