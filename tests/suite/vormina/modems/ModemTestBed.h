// A private D-Bus bus, the real ModemManager daemon in its test mode and the project's
// simulated phone (at_phone.py), started for one test process and ended with it.
//
// Everything lives in a folder of its own under /tmp (short: unix socket paths are limited),
// so test processes run side by side. Every process is started in a process group of its
// own and the whole group is ended in Stop; every wait is bounded.
#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CModemTestBed {
public:
  CModemTestBed() = default;
  ~CModemTestBed();
  CModemTestBed(const CModemTestBed&) = delete;
  CModemTestBed& operator=(const CModemTestBed&) = delete;

  // The folder and the bus. False with *error when something cannot start.
  bool StartBus(std::string* error);
  // The simulated phone.
  bool StartPhone(std::string* error);
  // The daemon, with the phone plugged in and enabled (registered in the network).
  bool StartDaemon(std::string* error);
  void StopDaemon();
  // Ends everything that runs and removes the folder.
  void Stop();

  const std::string& Folder() const { return m_folder; }
  const std::string& BusAddress() const { return m_address; }
  // The modem's equipment identifier as the simulated phone tells it.
  static constexpr const char* kImei = "490154203237518";
  static constexpr const char* kOwnNumber = "+15550001111";

  // One line to the phone's control socket; true when it answered "ok".
  bool Control(const std::string& line);
  // What the phone logged so far (at.log), as lines.
  std::vector<std::string> PhoneLog() const;
  // The lines of the phone's log that begin with a prefix ("CMD ATD", "SUBMIT").
  std::vector<std::string> PhoneLines(const std::string& prefix) const;

  // Polls every 10 ms until the condition holds or the time is up.
  static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

private:
  struct SProcess {
    pid_t pid = 0;
    int stdinFd = -1;
  };
  bool Spawn(const std::vector<std::string>& argv, const std::string& directory, const std::vector<std::string>& env,
             int stdoutFd, bool keepStdin, SProcess* process, std::string* error);
  static void End(SProcess& process);
  QDBusConnection Bus();

  std::string m_folder;
  std::string m_address;
  SProcess m_bus;
  SProcess m_phone;
  SProcess m_daemon;
  int m_daemonRuns = 0;
  QString m_connectionName;
};
