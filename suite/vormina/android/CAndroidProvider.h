// The Android provider: every device `adb devices -l` lists is a source, keyed by its serial.
//
// Without an adb program, or when the adb server cannot be reached, there are no Android
// sources and one log line says why (again only when the reason changes). A phone that adb
// lists but cannot use is listed as busy with one log line that says what to do. A phone that
// is no longer listed is not available (55) and keeps its id for when it comes back; while
// handles are open on it, the notification thread tells them it has gone.
//
// The device list is asked of adb at most once a second; a refresh waits for that one call
// (milliseconds with a running adb server, bounded by its time limit when adb has to start
// the server first) and, for a phone seen for the first time, for its model and name.
#pragma once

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

  // The next refresh asks adb again however recent the last answer is (tests change the
  // devices between two calls).
  void ForgetDeviceList();

  static constexpr std::int64_t kListKeptMs = 1000;
  // While handles are open, the notification thread looks for phones that went away this often.
  static constexpr std::int64_t kPollListMs = 2000;

private:
  CAndroidProvider() = default;
  // Asks adb for its devices and updates the sources; the ids of the listed ones in `listed`.
  void Scan(CSourceRegistry& registry);
  void Report(const std::string& kind, const std::string& problem);
  std::u16string LabelOf(const CAndroidSource& source, const SAdbDevice& device) const;

  std::mutex m_scanMutex;  // one scan at a time; taken before m_mutex
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<CAndroidSource>> m_bySerial;
  std::vector<DWORD> m_listed;
  std::int64_t m_scannedMs = 0;
  bool m_scanned = false;
  std::string m_problem;                  // the kind of the last reason logged for having no phones
  std::map<std::string, std::string> m_states;  // serial -> state logged last
  std::set<DWORD> m_goneTold;             // sources whose handles were told they have gone
};
