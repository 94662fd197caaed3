// The data source of one Android phone that adb lists, under the id of its serial.
//
// What it claims is what adb really serves: the phone's contacts as its phone-memory
// phonebook (read only) and its shared storage as its file system, plus installing Android
// packages. No messages, no calls: adb has no reliable way to send an SMS or follow a call.
//
// A phone that adb lists but cannot use (not authorised for USB debugging, offline) stays
// listed as busy and with no capabilities; one that adb no longer lists is not available
// (55) until it comes back under the same id.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/android/CAdbDevice.h"
#include "suite/vormina/android/ContactItems.h"

class CAndroidSource : public IDeviceSource {
public:
  CAndroidSource(DWORD sourceId, std::string serial, std::string adbPath);

  // CSource
  void GetLabel(std::u16string& label) const override;
  VOR_UNIQUE_ID GetUniqueId() const override;
  DWORD GetState() const override;
  DWORD GetNumber() const override { return m_sourceId; }
  [[nodiscard]] DWORD GetClasses(DWORD capability, std::vector<DWORD>& classes) const override;
  [[nodiscard]] DWORD TestCapability(DWORD capability, DWORD* supported) const override;

  // IDeviceSource
  const char* ProviderName() const override { return "android"; }
  bool IsAvailable() const override;
  bool HasClass(DWORD classId) const override;
  DWORD Status() const override;
  DWORD Platform() const override { return 0; }
  [[nodiscard]] DWORD OpenSession(std::unique_ptr<IDeviceSession>* session) override;
  [[nodiscard]] DWORD OpenFiles(std::unique_ptr<IDeviceFiles>* files) override;
  [[nodiscard]] DWORD InstallApplication(const SDeviceApplication& application) override;
  [[nodiscard]] DWORD InstallApplicationFile(const std::string& path) override;

  const std::string& Serial() const { return m_serial; }
  // A phone adb reaches and may use (state "device").
  bool IsOnline() const;
  // What the provider learned from adb's list: present, its state, the label to show.
  void Update(bool present, const std::string& state, const std::u16string& label, const std::string& adbPath);
  std::string State() const;
  bool HasLabel() const;

  // The phone, for one call or a run of calls; `cancel` stops a running call.
  CAdbDevice Device(const std::atomic<bool>* cancel = nullptr, SAdbTimeouts timeouts = {}) const;

  // The phone's contacts as phonebook entries, read once and kept for a while for every
  // handle; Invalidate makes the next reader ask the phone again.
  [[nodiscard]] DWORD Contacts(const std::atomic<bool>* cancel,
                               std::shared_ptr<const std::vector<SContactEntry>>* entries);
  void InvalidateContacts();

  // Folder listings of the phone's storage, kept briefly: one file operation looks at the
  // same folders several times (the file, its folder, the folder above). Every change made
  // through this source forgets them; a change made on the phone itself shows after at most
  // kListingKeptMs.
  bool CachedListing(const std::string& phoneFolder, std::vector<SFileEntry>& entries);
  void KeepListing(const std::string& phoneFolder, const std::vector<SFileEntry>& entries);
  void ForgetListings();
  static constexpr std::int64_t kListingKeptMs = 2000;

  // How long read contacts are given to new readers without asking the phone again.
  static constexpr std::int64_t kContactsKeptMs = 30000;
  // Stream numbers are 16 bits: a phone with more contacts shows the first 65536.
  static constexpr std::size_t kMaxEntries = 65536;

private:
  const DWORD m_sourceId;
  const std::string m_serial;
  mutable std::mutex m_mutex;
  std::string m_adbPath;
  std::string m_state = "device";
  std::u16string m_label;
  bool m_present = true;
  bool m_hasLabel = false;

  std::mutex m_contactsMutex;  // held while reading, so two readers do not both ask the phone
  std::shared_ptr<const std::vector<SContactEntry>> m_contacts;
  std::int64_t m_contactsReadMs = 0;

  struct SListing {
    std::vector<SFileEntry> entries;
    std::int64_t readMs = 0;
  };
  std::mutex m_listingsMutex;
  std::map<std::string, SListing> m_listings;
};
