/*
 * Presents one phone listed by adb as a device source and keeps short-lived copies of what was
 * read from it. Update stores the presence, state, adb path and label under m_mutex; the queries
 * and the operations judge the phone through IsAvailable and IsOnline, so a phone that has gone
 * and one that is merely busy give different errors. Contacts and folder listings have mutexes of
 * their own. Locks nest only in the order m_contactsMutex, m_mutex, m_listingsMutex, and none is
 * recursive, so code that holds m_mutex must not call IsOnline or IsAvailable.
 */
#include "suite/vormina/android/CAndroidSource.h"

#include <time.h>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/android/AndroidPackage.h"
#include "suite/vormina/android/CAndroidFiles.h"
#include "suite/vormina/android/CAndroidSession.h"
#include "suite/vormina/android/ContactsReader.h"

namespace {

// A unique id of type 1 (a phone): FNV-1a of the serial, and the serial itself.
constexpr BYTE kPhoneIdType = 1;

// The age of a kept copy is a difference of two of these values. The clock is monotonic, so
// setting the system time neither expires a copy early nor prolongs it.
std::int64_t NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

CAndroidSource::CAndroidSource(DWORD sourceId, std::string serial, std::string adbPath)
    : m_sourceId(sourceId), m_serial(std::move(serial)), m_adbPath(std::move(adbPath)) {}

void CAndroidSource::GetLabel(std::u16string& label) const {
  std::lock_guard guard(m_mutex);
  label = m_label;
}

VOR_UNIQUE_ID CAndroidSource::GetUniqueId() const {
  VOR_UNIQUE_ID id;
  id.type = kPhoneIdType;
  std::uint32_t hash = 2166136261u;
  for (const char c : m_serial) {
    // The cast keeps a byte from 0x80 up from being sign-extended where char is signed, which
    // would change the hash and with it the phone's id.
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  id.value = hash;
  id.data.assign(m_serial.begin(), m_serial.end());
  return id;
}

DWORD CAndroidSource::GetState() const { return IsOnline() ? 0 : 1; }

DWORD CAndroidSource::GetClasses(DWORD capability, std::vector<DWORD>& classes) const {
  classes.clear();
  // A phone that cannot be used is no error here: the caller gets success and an empty list.
  if (!IsOnline()) {
    return 0;
  }
  if (capability == CAPABILITY_PHONEBOOK) {
    classes.push_back(SRCCLASS_PHONEBOOKME);
  } else if (capability == CAPABILITY_FILESYSTEM) {
    classes = {SRCCLASS_FSCONTROL, SRCCLASS_FSROOT};
  }
  return 0;
}

DWORD CAndroidSource::TestCapability(DWORD capability, DWORD* supported) const {
  *supported = IsOnline() && (capability == CAPABILITY_PHONEBOOK || capability == CAPABILITY_FILESYSTEM) ? 1 : 0;
  return 0;
}

bool CAndroidSource::IsAvailable() const {
  std::lock_guard guard(m_mutex);
  return m_present;
}

bool CAndroidSource::IsOnline() const {
  std::lock_guard guard(m_mutex);
  return m_present && m_state == "device";
}

// A phone that is listed but not in state "device" fails this test, while one that is no longer
// listed passes it. Each call below takes m_mutex itself, so this method must not hold it.
bool CAndroidSource::HasClass(DWORD classId) const {
  const bool ours = classId == SRCCLASS_PHONEBOOKME || classId == SRCCLASS_FSCONTROL || classId == SRCCLASS_FSROOT;
  // A phone that has gone keeps its classes, so a handle still open on it hears 55 (gone) from
  // what it does next rather than 11004 (no such class).
  return ours && (IsOnline() || !IsAvailable());
}

DWORD CAndroidSource::Status() const { return IsOnline() ? 0 : 1; }

void CAndroidSource::Update(bool present, const std::string& state, const std::u16string& label,
                            const std::string& adbPath) {
  std::lock_guard guard(m_mutex);
  // Compares with the previous values, so it has to come before the assignments below. A change of
  // state counts too, such as "offline" to "device" on a phone that stayed listed.
  const bool cameBack = present && (!m_present || m_state != state);
  m_present = present;
  m_state = state;
  m_adbPath = adbPath;
  // An empty label never erases the stored text. With nothing else changed, label and flag stay as
  // they are; after "offline" to "device" the old text still shows, but HasLabel turns false.
  if (!label.empty()) {
    m_label = label;
    m_hasLabel = state == "device";
  } else if (cameBack) {
    m_hasLabel = false;  // ask the phone again: it may have been renamed meanwhile
  }
  if (!present || state != "device") {
    m_hasLabel = false;
  }
  if (cameBack || !present) {
    // What was kept may be of the phone before it was unplugged, or of another one.
    std::lock_guard listings(m_listingsMutex);
    m_listings.clear();
  }
}

std::string CAndroidSource::State() const {
  std::lock_guard guard(m_mutex);
  return m_state;
}

bool CAndroidSource::HasLabel() const {
  std::lock_guard guard(m_mutex);
  return m_hasLabel;
}

CAdbDevice CAndroidSource::Device(const std::atomic<bool>* cancel, SAdbTimeouts timeouts) const {
  std::lock_guard guard(m_mutex);
  return CAdbDevice(CAdbRunner(m_adbPath), m_serial, timeouts, cancel);
}

// The session shares ownership of the source, so the source lives as long as an open handle.
// shared_from_this requires that a shared_ptr already owns this object.
DWORD CAndroidSource::OpenSession(std::unique_ptr<IDeviceSession>* session) {
  *session = std::make_unique<CAndroidSession>(std::static_pointer_cast<CAndroidSource>(shared_from_this()));
  return 0;
}

DWORD CAndroidSource::OpenFiles(std::unique_ptr<IDeviceFiles>* files) {
  if (!IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  if (!IsOnline()) {
    return VOR_E_NOT_READY;
  }
  *files = std::make_unique<CAndroidFiles>(std::static_pointer_cast<CAndroidSource>(shared_from_this()));
  return 0;
}

DWORD CAndroidSource::InstallApplication(const SDeviceApplication& application) {
  // The library hands over only Java applications, which Android cannot run.
  basLogEvent(2, "\"%s\" is a Java application (%s); Android phones install Android packages (.apk) only",
              application.name.c_str(), application.kind.c_str());
  return ERROR_BAD_FORMAT;
}

DWORD CAndroidSource::InstallApplicationFile(const std::string& path) {
  if (!IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  if (!IsOnline()) {
    return VOR_E_NOT_READY;
  }
  CAdbDevice device = Device();
  return InstallAndroidPackage(device, path);
}

DWORD CAndroidSource::Contacts(const std::atomic<bool>* cancel,
                               std::shared_ptr<const std::vector<SContactEntry>>* entries) {
  if (!IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  if (!IsOnline()) {
    return VOR_E_NOT_READY;
  }
  std::lock_guard guard(m_contactsMutex);
  // A caller that waited for the lock while another one read finds the fresh list here and returns
  // without a second read. The null test matters: the initial read time of 0 would look fresh
  // while the clock is still below 30000.
  if (m_contacts && NowMs() - m_contactsReadMs < kContactsKeptMs) {
    *entries = m_contacts;
    return 0;
  }
  CAdbDevice device = Device(cancel);
  std::vector<SContactDataRow> rows;
  if (const DWORD code = ReadContactRows(device, rows)) {
    basLogEvent(2, "Unable to read the contacts of Android phone %s, error 0x%08X", m_serial.c_str(), code);
    return code;
  }
  auto built = std::make_shared<std::vector<SContactEntry>>(BuildContactEntries(rows));
  if (built->size() > kMaxEntries) {
    basLogEvent(2, "Android phone %s has %zu contacts; the first %zu are shown", m_serial.c_str(), built->size(),
                kMaxEntries);
    // The entries come in ascending order of raw contact id, so the highest ids are the ones
    // dropped.
    built->resize(kMaxEntries);
  }
  m_contacts = built;
  // Taken after the read, so a slow read does not use up part of the 30 seconds. Lists already
  // handed out stay valid when m_contacts is replaced or reset, because their readers share
  // ownership.
  m_contactsReadMs = NowMs();
  *entries = m_contacts;
  return 0;
}

void CAndroidSource::InvalidateContacts() {
  std::lock_guard guard(m_contactsMutex);
  m_contacts.reset();
}

bool CAndroidSource::CachedListing(const std::string& phoneFolder, std::vector<SFileEntry>& entries) {
  std::lock_guard guard(m_listingsMutex);
  const auto found = m_listings.find(phoneFolder);
  if (found == m_listings.end() || NowMs() - found->second.readMs >= kListingKeptMs) {
    return false;
  }
  entries = found->second.entries;
  return true;
}

void CAndroidSource::KeepListing(const std::string& phoneFolder, const std::vector<SFileEntry>& entries) {
  std::lock_guard guard(m_listingsMutex);
  // A few folders are enough for one operation; old ones go first.
  constexpr std::size_t kKept = 16;
  const std::int64_t now = NowMs();
  std::erase_if(m_listings, [&](const auto& entry) { return now - entry.second.readMs >= kListingKeptMs; });
  // If 16 listings are still fresh, all of them go and the new one starts alone, so the map never
  // holds more than 16.
  if (m_listings.size() >= kKept) {
    m_listings.clear();
  }
  m_listings[phoneFolder] = SListing{entries, now};
}

void CAndroidSource::ForgetListings() {
  std::lock_guard guard(m_listingsMutex);
  m_listings.clear();
}
