// The phone-image provider: the sources of the phone images in the phones folder.
//
// A source's key is (image path, source name), so an image that leaves the folder and comes
// back keeps its ids. An image that cannot be used (not an image, another version, damaged)
// is left out with one log line, and is looked at again only when the file changes. Sources
// whose image is no longer listed stay registered (open handles keep working) but are no
// longer offered.
//
// While handles are open, every poll of the notification thread looks at each image that has
// open sources: a commit by another process (the image tool ringing a phone, a second host),
// due call transitions, the image file going away.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "suite/vormina/IDeviceProvider.h"
#include "suite/vormina/images/CImageSource.h"
#include "suite/vormina/images/CPhoneImage.h"

class CImageProvider : public IDeviceProvider {
public:
  static std::shared_ptr<CImageProvider> Instance();

  const char* Name() const override { return "image"; }
  [[nodiscard]] DWORD Refresh(CSourceRegistry& registry, std::vector<DWORD>& listed) override;
  void Poll(std::vector<SSourceEvent>& events) override;
  // Folds the write-ahead log of every open image into its file.
  void Flush() override;

  // Remembers the call a source has when it is opened, so the first change after that is
  // told even when it comes before the notification thread's first look.
  void WatchSource(DWORD sourceId, CPhoneImage& image, std::int64_t row);

private:
  CImageProvider() = default;
  struct SFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const SFileIdentity&) const = default;
  };
  struct SImageEntry {
    SFileIdentity identity;
    std::shared_ptr<CPhoneImage> image;  // null when the file was refused
  };
  struct SWatched {
    std::string lastCall;      // the last call state seen, to tell changes
    bool removedSent = false;  // event 4 sent for a vanished image
  };
  std::shared_ptr<CPhoneImage> ImageForLocked(const std::string& path, const SFileIdentity& identity);
  void RegisterSourcesLocked(CSourceRegistry& registry, const std::string& path,
                             const std::shared_ptr<CPhoneImage>& image, std::vector<DWORD>& listed);
  // Reloads the sources of an image after it has changed (labels, states, classes).
  void Reload(const std::shared_ptr<CPhoneImage>& image);

  std::mutex m_mutex;
  std::map<std::string, SImageEntry> m_images;  // by path
  std::map<DWORD, std::shared_ptr<CImageSource>> m_sources;
  std::mutex m_watchMutex;
  std::map<DWORD, SWatched> m_watched;  // by source id
};
