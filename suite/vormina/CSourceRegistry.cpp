#include "suite/vormina/CSourceRegistry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "suite/support/EventLog.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/images/PhonesFolder.h"

CSourceRegistry& CSourceRegistry::Instance() {
  // Never destroyed: handles and source objects may be used until the process ends.
  static CSourceRegistry* registry = new CSourceRegistry();
  return *registry;
}

DWORD CSourceRegistry::EnumSources(std::vector<DWORD>& sourceIds) {
  std::lock_guard guard(m_mutex);
  ScanLocked();
  sourceIds = m_listed;
  return 0;
}

std::shared_ptr<CImageSource> CSourceRegistry::Find(DWORD sourceId) {
  std::lock_guard guard(m_mutex);
  auto found = m_sources.find(sourceId);
  if (found == m_sources.end() && m_listed.empty()) {
    ScanLocked();
    found = m_sources.find(sourceId);
  }
  if (found == m_sources.end()) {
    return nullptr;
  }
  return found->second;
}

DWORD CSourceRegistry::SourceIdOf(const CPhoneImage* image, std::int64_t rowId) {
  std::lock_guard guard(m_mutex);
  for (const auto& [id, source] : m_sources) {
    if (source->Image().get() == image && source->RowId() == rowId) {
      return id;
    }
  }
  return 0;
}

std::vector<std::shared_ptr<CImageSource>> CSourceRegistry::SourcesOf(const CPhoneImage* image) {
  std::lock_guard guard(m_mutex);
  std::vector<std::shared_ptr<CImageSource>> sources;
  for (const auto& [id, source] : m_sources) {
    if (source->Image().get() == image) {
      sources.push_back(source);
    }
  }
  return sources;
}

void CSourceRegistry::Reload(const std::shared_ptr<CPhoneImage>& image) {
  std::lock_guard guard(m_mutex);
  std::vector<DWORD> ignored;
  RegisterSourcesLocked(image->Path(), image, ignored);
}

void CSourceRegistry::ScanLocked() {
  const std::string folder = PhonesFolder();
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    const std::size_t suffixLength = std::strlen(kImageFileSuffix);
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffixLength && name[0] != '.' &&
          name.compare(name.size() - suffixLength, suffixLength, kImageFileSuffix) == 0) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());

  std::vector<DWORD> listed;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    const SFileIdentity identity{info.st_dev, info.st_ino, info.st_size,
                                 static_cast<long long>(info.st_mtim.tv_sec) * 1000000000ll + info.st_mtim.tv_nsec};
    const std::shared_ptr<CPhoneImage> image = ImageForLocked(path, identity);
    if (image) {
      RegisterSourcesLocked(path, image, listed);
    }
  }
  // Sources whose image is no longer listed stay registered (open handles keep working) but
  // are no longer offered.
  for (const auto& [id, source] : m_sources) {
    source->SetAvailable(std::find(listed.begin(), listed.end(), id) != listed.end());
  }
  m_listed = std::move(listed);
}

std::shared_ptr<CPhoneImage> CSourceRegistry::ImageForLocked(const std::string& path, const SFileIdentity& identity) {
  auto found = m_images.find(path);
  if (found != m_images.end()) {
    SImageEntry& entry = found->second;
    if (entry.image) {
      // An open image changes size and time with every write; only a new file counts.
      if (entry.identity.device == identity.device && entry.identity.inode == identity.inode) {
        return entry.image;
      }
    } else if (entry.identity == identity) {
      return nullptr;  // refused before and not changed since
    }
  }
  std::unique_ptr<CPhoneImage> opened;
  std::string message;
  const DWORD code = CPhoneImage::Open(path, &opened, &message);
  SImageEntry entry;
  entry.identity = identity;
  if (code != 0) {
    basLogEvent(2, "Phone image \"%s\" is not used: %s, error 0x%08X", path.c_str(), message.c_str(), code);
    m_images[path] = std::move(entry);
    return nullptr;
  }
  entry.image = std::shared_ptr<CPhoneImage>(std::move(opened));
  m_images[path] = entry;
  return entry.image;
}

void CSourceRegistry::RegisterSourcesLocked(const std::string& path, const std::shared_ptr<CPhoneImage>& image,
                                            std::vector<DWORD>& listed) {
  std::vector<SImageSourceInfo> infos;
  if (const DWORD code = image->LoadSources(infos)) {
    basLogEvent(2, "Unable to read the sources of phone image \"%s\", error 0x%08X", path.c_str(), code);
    return;
  }
  std::map<std::int64_t, DWORD> idsByRow;
  std::vector<std::pair<std::shared_ptr<CImageSource>, std::int64_t>> registered;
  for (SImageSourceInfo& info : infos) {
    const auto key = std::make_pair(path, info.key);
    auto found = m_idsByKey.find(key);
    DWORD id = 0;
    if (found == m_idsByKey.end()) {
      id = m_nextId++;
      m_idsByKey.emplace(key, id);
    } else {
      id = found->second;
    }
    idsByRow[info.rowId] = id;
    const std::int64_t parentRow = info.parentRowId;
    auto existing = m_sources.find(id);
    if (existing == m_sources.end()) {
      existing = m_sources.emplace(id, std::make_shared<CImageSource>(id, image, std::move(info))).first;
    } else {
      existing->second->Update(image, std::move(info));
    }
    registered.emplace_back(existing->second, parentRow);
    listed.push_back(id);
  }
  for (auto& [source, parentRow] : registered) {
    const auto parent = idsByRow.find(parentRow);
    source->SetParentSourceId(parent == idsByRow.end() ? 0 : parent->second);
  }
}
