// The Android provider: every device `adb devices -l` lists is a source, keyed by its serial.
//
// Without an adb program, or when the adb server cannot be reached, there are no Android
// sources and one log line says why (again only when the reason changes). A phone that adb
// lists but cannot use is listed as busy with one log line that says what to do. A phone that
// is no longer listed is not available (55) and keeps its id for when it comes back; while
// handles are open on it, the notification thread tells them it has gone.
//
// The device list is asked of adb at most once a second. Only the first refresh waits for it
// (milliseconds with a running adb server, bounded by its time limit when adb has to start
// the server first, and for each phone its model and name); later ones answer with the last
// list at once and have a thread of their own ask adb again when it is older than a second.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "suite/vormina/IDeviceProvider.h"
#include "suite/vormina/android/AdbOutput.h"
#include "suite/vormina/android/CAndroidSource.h"

class CAndroidProvider : public IDeviceProvider {
public:
  static std::shared_ptr<CAndroidProvider> Instance();

  const char* Name() const override { return "android"; }
  [[nodiscard]] DWORD Refresh(CSourceRegistry& registry, std::vector<DWORD>& listed) override;
  void Poll(std::vector<SSourceEvent>& events) override;

  // The next refresh asks adb again, and waits for the answer, however recent the last one
  // is, and what was kept of the phones' contacts and folders is read anew (tests change the
  // devices between two calls).
  void ForgetDeviceList();

  static constexpr std::int64_t kListKeptMs = 1000;
  // While handles are open, the notification thread looks for phones that went away this often.
  static constexpr std::int64_t kPollListMs = 2000;
  // Time limit of each of the two questions for a new phone's label.
  static constexpr DWORD kLabelTimeoutMs = 5000;
  // How long the process's exit waits for a scan still running.
  static constexpr std::int64_t kExitWaitMs = 3000;

private:
  CAndroidProvider() = default;
  // Asks adb for its devices and updates the sources; the ids of the listed ones in `listed`.
  void Scan(CSourceRegistry& registry);
  // Scan on a thread of its own, unless one is running.
  void StartBackgroundScan();
  // At process exit: starts no more scans and waits a bounded while for the running one, so
  // no thread of ours is still asking adb (and spawning children) while the process ends.
  static void FinishScansAtExit();
  void Report(const std::string& kind, const std::string& problem);
  std::u16string LabelOf(const CAndroidSource& source, const SAdbDevice& device) const;

  std::mutex m_scanMutex;  // one scan at a time; taken before m_mutex
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<CAndroidSource>> m_bySerial;
  std::vector<DWORD> m_listed;
  std::int64_t m_scannedMs = 0;
  bool m_scanned = false;
  bool m_scanRunning = false;
  bool m_exiting = false;
  std::condition_variable m_scanEnded;  // with m_mutex, when m_scanRunning becomes false
  // A list older than the last ForgetDeviceList is not shown again without asking adb.
  std::uint64_t m_forgotten = 0;
  std::uint64_t m_scannedGeneration = 0;
  std::string m_problem;                  // the kind of the last reason logged for having no phones
  std::map<std::string, std::string> m_states;  // serial -> state logged last
  std::set<DWORD> m_goneTold;             // sources whose handles were told they have gone
};
