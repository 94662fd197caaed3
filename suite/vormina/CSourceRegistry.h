// The available data sources: the sources of the phone images in the phones folder.
//
// Source ids are handed out once per (image path, source name) and never change or get
// reused within a process, so an id stays meaningful after a rescan. An image that cannot be
// used (not an image, another version, damaged) is left out with one log line, and is looked
// at again only when the file changes.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "suite/vormina/images/CImageSource.h"
#include "suite/vormina/images/CPhoneImage.h"

class CSourceRegistry {
public:
  static CSourceRegistry& Instance();

  // Rescans the phones folder and lists the available source ids in a stable order
  // (images by file name, then each image's own order).
  [[nodiscard]] DWORD EnumSources(std::vector<DWORD>& sourceIds);
  // The source of an id, scanning once when the id is not known yet; null when none.
  std::shared_ptr<CImageSource> Find(DWORD sourceId);
  // The source id of a source of an image (by its row id), 0 when not registered.
  DWORD SourceIdOf(const CPhoneImage* image, std::int64_t rowId);
  // Every registered source of an image.
  std::vector<std::shared_ptr<CImageSource>> SourcesOf(const CPhoneImage* image);
  // Reloads the sources of an image after it has changed (labels, states, classes).
  void Reload(const std::shared_ptr<CPhoneImage>& image);

private:
  CSourceRegistry() = default;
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
  void ScanLocked();
  std::shared_ptr<CPhoneImage> ImageForLocked(const std::string& path, const SFileIdentity& identity);
  void RegisterSourcesLocked(const std::string& path, const std::shared_ptr<CPhoneImage>& image,
                             std::vector<DWORD>& listed);

  std::mutex m_mutex;
  std::map<std::string, SImageEntry> m_images;                      // by path
  std::map<std::pair<std::string, std::string>, DWORD> m_idsByKey;  // (path, source name) -> id
  std::map<DWORD, std::shared_ptr<CImageSource>> m_sources;
  std::vector<DWORD> m_listed;
  DWORD m_nextId = 1;
};
