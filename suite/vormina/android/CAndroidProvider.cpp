/*
 * Keeps the phones that adb knows as sources in the registry and tells open handles when one is
 * lost. Refresh answers from the result of the last Scan, which runs on the caller's thread only
 * when there is no valid result, and otherwise on a detached thread once the list is stale. Scan
 * talks to adb and the phones without holding m_mutex and takes it just to update the shared maps
 * and publish the list, so readers do not wait for a slow phone. Poll only compares open handles
 * with the sources' availability and starts a scan when one is due.
 */
#include "suite/vormina/android/CAndroidProvider.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "suite/support/EventLog.h"
#include "suite/support/UnicodeText.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/android/DeviceShell.h"

namespace {

// Monotonic time, so setting the wall clock neither ages the list nor keeps it fresh. Only
// differences mean anything.
std::int64_t NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The seconds are widened before the multiplication: 12 s and 345678901 ns give 12345.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  vor::text::AppendUtf8AsUtf16(wide, text.data(), text.size());
  return wide;
}

// The client's last line says what failed; the ones before it are its warnings.
std::string LastLine(std::string text) {
  // Trailing line ends go first, or the last line would be empty: "a\nb\r\n" gives "b".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  const std::size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

std::shared_ptr<CAndroidProvider> CAndroidProvider::Instance() {
  // Never destroyed: the notification thread may still poll while the process exits.
  static auto* provider = [] {
    auto* made = new std::shared_ptr<CAndroidProvider>(new CAndroidProvider());
    // Registered with the first use, so a process that never asks for the provider has no wait at
    // exit.
    std::atexit(&CAndroidProvider::FinishScansAtExit);
    return made;
  }();
  return *provider;
}

void CAndroidProvider::FinishScansAtExit() {
  try {
    const std::shared_ptr<CAndroidProvider> provider = Instance();
    std::unique_lock guard(provider->m_mutex);
    // Set under the mutex that StartBackgroundScan checks it with, so no new scan can slip in
    // before or during the wait.
    provider->m_exiting = true;
    // Waiting releases m_mutex, which the scan thread needs to publish its result and clear
    // m_scanRunning.
    provider->m_scanEnded.wait_for(guard, std::chrono::milliseconds(kExitWaitMs),
                                   [&] { return !provider->m_scanRunning; });
  } catch (...) {
    // Nothing to report to at exit; the process ends either way.
  }
}

void CAndroidProvider::ForgetDeviceList() {
  std::lock_guard guard(m_mutex);
  // A counter and not a flag, because a scan may be under way: its result belongs to the earlier
  // number and must not count as the answer to this call.
  ++m_forgotten;
  for (const auto& [serial, source] : m_bySerial) {
    source->InvalidateContacts();
    source->ForgetListings();
  }
}

void CAndroidProvider::Report(const std::string& kind, const std::string& problem) {
  // Called with m_mutex held. Said again only when the kind of problem changes: the client's
  // own words carry times and process ids.
  if (kind == m_problem) {
    return;
  }
  // An empty kind is stored too, without a log line, so the same problem is logged anew if adb
  // worked in between.
  m_problem = kind;
  if (!kind.empty()) {
    basLogEvent(3, "No Android phones: %s", problem.c_str());
  }
}

std::u16string CAndroidProvider::LabelOf(const CAndroidSource& source, const SAdbDevice& device) const {
  // The model as the phone names it; the list gives it with '_' for every space and sign.
  std::string model = device.model;
  std::string name;
  // Short limits: a refresh may run on the caller's thread.
  SAdbTimeouts timeouts;
  timeouts.commandMs = kLabelTimeoutMs;
  CAdbDevice phone = source.Device(nullptr, timeouts);
  std::string out;
  // A question that fails leaves the fallback standing: the model from the device list, or the
  // serial when that is empty as well.
  if (phone.Run(DeviceCommand({"getprop", "ro.product.model"}), out) == 0) {
    const std::string value = ParseSingleValue(out, false);
    if (!value.empty()) {
      model = value;
    }
  }
  if (phone.Run(DeviceCommand({"settings", "get", "global", "device_name"}), out) == 0) {
    name = ParseSingleValue(out, true);
  }
  if (model.empty()) {
    model = "Android phone " + device.serial;
  }
  // The name "Kitchen" and the model "M5" give "Kitchen (M5)"; a name that is missing or repeats
  // the model adds nothing.
  if (name.empty() || name == model) {
    return Wide(model);
  }
  return Wide(name + " (" + model + ")");
}

void CAndroidProvider::Scan(CSourceRegistry& registry) {
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(m_mutex);
    // Noted before adb is asked. If ForgetDeviceList raises m_forgotten from 3 to 4 during the
    // scan, the result is stored as 3 and the next Refresh scans again.
    generation = m_forgotten;
  }
  const std::string adb = CAdbRunner::FindAdb();
  std::vector<SAdbDevice> devices;
  std::string kind;
  std::string problem;
  if (adb.empty()) {
    kind = "no adb";
    problem = "the adb program is not installed (Debian package adb)";
  } else {
    SAdbResult result;
    DWORD code = CAdbRunner(adb).Run({"devices", "-l"}, SAdbTimeouts{}.devicesMs, result);
    if (code != 0 || result.exitCode != 0) {
      // Once more before every phone counts as gone: a busy server may miss one question.
      code = CAdbRunner(adb).Run({"devices", "-l"}, SAdbTimeouts{}.devicesMs, result);
    }
    if (code != 0) {
      kind = "no answer";
      problem = "adb devices did not answer, error " + std::to_string(code);
    } else if (result.exitCode != 0) {
      kind = "no server";
      problem = "the adb server cannot be reached: " + LastLine(result.err.empty() ? result.out : result.err);
    } else {
      // After any failure devices stays empty, which marks every known phone as unavailable
      // further down.
      devices = ParseDeviceList(result.out);
    }
  }

  // New phones and the labels of phones seen again are asked outside the lock.
  std::vector<std::pair<std::shared_ptr<CAndroidSource>, std::u16string>> labels;
  {
    std::lock_guard guard(m_mutex);
    Report(kind, problem);
    for (const SAdbDevice& device : devices) {
      auto found = m_bySerial.find(device.serial);
      // Sources are not taken out of m_bySerial again, so a phone that comes back gets the same
      // object that handles still open on it hold.
      if (found == m_bySerial.end()) {
        const DWORD id = registry.IdFor(Name(), device.serial);
        auto source = std::make_shared<CAndroidSource>(id, device.serial, adb);
        registry.Register(source);
        found = m_bySerial.emplace(device.serial, source).first;
      }
    }
  }
  std::vector<DWORD> listed;
  for (const SAdbDevice& device : devices) {
    std::shared_ptr<CAndroidSource> source;
    {
      std::lock_guard guard(m_mutex);
      // Cannot throw for a missing key: the loop above added every listed serial.
      source = m_bySerial.at(device.serial);
    }
    std::u16string label;
    if (device.state == "device") {
      source->Update(true, device.state, u"", adb);
      // Asked only while the source has no label, so later scans do not cost two shell commands
      // for each phone.
      if (!source->HasLabel()) {
        label = LabelOf(*source, device);
      }
    } else {
      // A phone in another state, such as "unauthorized", runs no shell commands, so the label is
      // made from what the list says.
      label = u"Android phone " + Wide(device.serial) + u" (" + Wide(device.state) + u")";
    }
    source->Update(true, device.state, label, adb);
    listed.push_back(source->GetNumber());
  }

  std::lock_guard guard(m_mutex);
  for (const auto& [serial, source] : m_bySerial) {
    const auto present = std::find_if(devices.begin(), devices.end(),
                                      [&](const SAdbDevice& device) { return device.serial == serial; });
    const std::string state = present == devices.end() ? std::string() : present->state;
    if (present == devices.end()) {
      source->Update(false, source->State(), u"", adb);
    }
    std::string& told = m_states[serial];
    // The empty string stands for "not listed", and it is also what a new serial starts with, so a
    // phone's first appearance is logged, and after that only changes.
    if (told != state) {
      told = state;
      if (state.empty()) {
        basLogEvent(3, "Android phone %s is not connected any more", serial.c_str());
      } else if (state == "device") {
        // Lets Poll report this phone's next disappearance again.
        m_goneTold.erase(source->GetNumber());
        basLogEvent(6, "Android phone %s is connected", serial.c_str());
      } else {
        basLogEvent(3, "Android phone %s cannot be used (%s): allow USB debugging on the phone and accept this "
                       "computer there",
                    serial.c_str(), state.c_str());
      }
    }
  }
  m_listed = listed;
  m_scannedMs = NowMs();
  m_scanned = true;
  m_scannedGeneration = generation;
}

DWORD CAndroidProvider::Refresh(CSourceRegistry& registry, std::vector<DWORD>& listed) {
  bool first = false;
  bool stale = false;
  {
    std::lock_guard guard(m_mutex);
    first = !m_scanned || m_scannedGeneration != m_forgotten;
    stale = NowMs() - m_scannedMs >= kListKeptMs;
  }
  if (first) {
    // Nothing to show yet: this one waits for adb.
    std::lock_guard scan(m_scanMutex);
    // Another caller may have finished a scan while this one waited for m_scanMutex; looking again
    // avoids asking adb twice.
    bool still = false;
    {
      std::lock_guard guard(m_mutex);
      still = !m_scanned || m_scannedGeneration != m_forgotten;
    }
    if (still) {
      Scan(registry);
    }
  } else if (stale) {
    StartBackgroundScan();
  }
  std::lock_guard guard(m_mutex);
  // Appended, so ids already in the caller's vector stay. Having no adb or no phone simply adds
  // nothing and is not an error.
  listed.insert(listed.end(), m_listed.begin(), m_listed.end());
  return 0;
}

void CAndroidProvider::StartBackgroundScan() {
  {
    std::lock_guard guard(m_mutex);
    if (m_scanRunning || m_exiting) {
      return;
    }
    // Claimed under the lock before the thread exists, so two callers cannot both start one.
    m_scanRunning = true;
  }
  try {
    // The provider and the registry are never destroyed, so the thread may outlive its caller.
    std::thread([provider = Instance()] {
      try {
        std::lock_guard scan(provider->m_scanMutex);
        provider->Scan(CSourceRegistry::Instance());
      } catch (...) {
        basLogEvent(1, "Internal error occured in %s::%s", "VorminaApi", "CAndroidProvider::Scan");
      }
      std::lock_guard guard(provider->m_mutex);
      // Reached after an exception too; left set, it would block every later background scan and
      // make the exit wait its full time.
      provider->m_scanRunning = false;
      provider->m_scanEnded.notify_all();
    }).detach();
  } catch (...) {
    // No thread now: the next refresh tries again.
    std::lock_guard guard(m_mutex);
    m_scanRunning = false;
    m_scanEnded.notify_all();
  }
}

void CAndroidProvider::Poll(std::vector<SSourceEvent>& events) {
  std::set<DWORD> open;
  for (const std::shared_ptr<CSourceHandle>& handle : CHandleTable::Instance().All()) {
    if (std::dynamic_pointer_cast<CAndroidSource>(handle->Source())) {
      open.insert(handle->Source()->GetNumber());
    }
  }
  // With no handle open on a phone there is nobody to tell, so adb is left alone.
  if (open.empty()) {
    return;
  }
  bool due = false;
  {
    std::lock_guard guard(m_mutex);
    due = !m_scanned || NowMs() - m_scannedMs >= kPollListMs;
  }
  // Never waits for adb here: the notification thread serves every provider.
  if (due) {
    StartBackgroundScan();
  }
  std::lock_guard guard(m_mutex);
  for (const auto& [serial, source] : m_bySerial) {
    const DWORD id = source->GetNumber();
    // The insert comes last, so only missing phones with open handles are entered, and its result
    // is true just the first time: one event for each loss until Scan sees the phone usable again.
    if (open.count(id) != 0 && !source->IsAvailable() && m_goneTold.insert(id).second) {
      events.push_back(SSourceEvent{id, 0, 0, VOR_EVENT_SOURCE_REMOVED});
    }
  }
}
