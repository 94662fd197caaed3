/*
 * Finds phone images in a folder, opens them, registers the sources they hold and turns later
 * changes into events. A scan goes from Refresh through ImageForLocked to RegisterSourcesLocked;
 * Poll instead starts from the open handles and comes back to the registration through Reload when
 * an image reports a change. m_mutex guards m_images and m_sources, and the methods ending in
 * Locked need it held by their caller. m_watchMutex guards m_watched alone, and no method here
 * locks one of the two while holding the other.
 */
#include "suite/vormina/images/CImageProvider.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "suite/support/EventLog.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/images/PhonesFolder.h"
#include "suite/vormina/images/Telephony.h"

namespace {

// Two calls compare equal only when all four numbers do: the colons keep session 1, state 23
// ("1:23:...") apart from session 12, state 3 ("12:3:..."). The key is never empty, so an empty
// lastCall can stand for "not looked at yet".
std::string CallKey(const SCallRecord& call) {
  return std::to_string(call.session) + ":" + std::to_string(call.state) + ":" + std::to_string(call.start) + ":" +
         std::to_string(call.end);
}

}  // namespace

std::shared_ptr<CImageProvider> CImageProvider::Instance() {
  // Never destroyed: the notification thread may still poll while the process exits. Its
  // images stay open to the end, so their logs are folded in at exit: the .vorphone file
  // alone, which is what users copy and back up, then holds every change.
  static auto* provider = [] {
    auto* made = new std::shared_ptr<CImageProvider>(new CImageProvider());
    // The handler runs long after the static is set, so its call to Instance() just fetches the
    // pointer.
    std::atexit([] { (*Instance()).Flush(); });
    return made;
  }();
  return *provider;
}

void CImageProvider::Flush() {
  std::vector<std::shared_ptr<CPhoneImage>> images;
  {
    // Only the pointers are copied under the lock. The checkpoints then run without it, so file
    // work does not hold up a scan, and the copies keep each image alive meanwhile.
    std::lock_guard guard(m_mutex);
    for (const auto& [path, entry] : m_images) {
      if (entry.image) {
        images.push_back(entry.image);
      }
    }
  }
  for (const std::shared_ptr<CPhoneImage>& image : images) {
    if (const DWORD code = image->Checkpoint()) {
      basLogEvent(3, "Phone image \"%s\": its log cannot be folded in, error 0x%08X", image->Path().c_str(), code);
    }
  }
}

DWORD CImageProvider::Refresh(CSourceRegistry& registry, std::vector<DWORD>& listedOut) {
  std::lock_guard guard(m_mutex);
  const std::string folder = PhonesFolder();
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    const std::size_t suffixLength = std::strlen(kImageFileSuffix);
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      // The size test comes first because it keeps the subtraction below from wrapping on a short
      // name; it also drops a name that is nothing but the suffix.
      if (name.size() > suffixLength && name[0] != '.' &&
          name.compare(name.size() - suffixLength, suffixLength, kImageFileSuffix) == 0) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting makes new sources ask for their ids in the same order on
  // every scan.
  std::sort(names.begin(), names.end());

  std::vector<DWORD> listed;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    // A file that vanished since readdir is passed over here. stat follows links, so a link to a
    // regular file counts as an image.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    // Time goes in as whole nanoseconds: 2 s and 5 ns become 2000000005, so a rewrite of equal
    // size within the same second can still show.
    const SFileIdentity identity{info.st_dev, info.st_ino, info.st_size,
                                 static_cast<long long>(info.st_mtim.tv_sec) * 1000000000ll + info.st_mtim.tv_nsec};
    const std::shared_ptr<CPhoneImage> image = ImageForLocked(path, identity);
    if (image) {
      RegisterSourcesLocked(registry, path, image, listed);
    }
  }
  // Walks the sources of earlier scans too, so those not found this time are switched off and
  // those that came back are switched on again.
  for (const auto& [id, source] : m_sources) {
    source->SetAvailable(std::find(listed.begin(), listed.end(), id) != listed.end());
  }
  listedOut.insert(listedOut.end(), listed.begin(), listed.end());
  return 0;
}

std::shared_ptr<CPhoneImage> CImageProvider::ImageForLocked(const std::string& path, const SFileIdentity& identity) {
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
  // Reached for a new path, for another file under a known path, and for a refused file that has
  // changed since.
  std::unique_ptr<CPhoneImage> opened;
  std::string message;
  const DWORD code = CPhoneImage::Open(path, &opened, &message);
  SImageEntry entry;
  entry.identity = identity;
  if (code != 0) {
    basLogEvent(2, "Phone image \"%s\" is not used: %s, error 0x%08X", path.c_str(), message.c_str(), code);
    // Storing the identity without an image is what records the refusal. It also replaces an older
    // image under this path, which stays open for whoever still shares it.
    m_images[path] = std::move(entry);
    return nullptr;
  }
  entry.image = std::shared_ptr<CPhoneImage>(std::move(opened));
  m_images[path] = entry;
  return entry.image;
}

void CImageProvider::RegisterSourcesLocked(CSourceRegistry& registry, const std::string& path,
                                           const std::shared_ptr<CPhoneImage>& image, std::vector<DWORD>& listed) {
  std::vector<SImageSourceInfo> infos;
  // On failure nothing is added to listed, so a scan then marks this image's sources as
  // unavailable.
  if (const DWORD code = image->LoadSources(infos)) {
    basLogEvent(2, "Unable to read the sources of phone image \"%s\", error 0x%08X", path.c_str(), code);
    return;
  }
  std::map<std::int64_t, DWORD> idsByRow;
  std::vector<std::pair<std::shared_ptr<CImageSource>, std::int64_t>> registered;
  for (SImageSourceInfo& info : infos) {
    // A path holds no NUL, so the key names one (path, source name) pair.
    const DWORD id = registry.IdFor(Name(), path + std::string(1, '\0') + info.key);
    idsByRow[info.rowId] = id;
    // Taken out now because info is moved from below.
    const std::int64_t parentRow = info.parentRowId;
    auto existing = m_sources.find(id);
    if (existing == m_sources.end()) {
      existing = m_sources.emplace(id, std::make_shared<CImageSource>(id, image, std::move(info))).first;
      registry.Register(existing->second);
    } else {
      existing->second->Update(image, std::move(info));
    }
    registered.emplace_back(existing->second, parentRow);
    listed.push_back(id);
  }
  // Parents need a second pass, as a child may be listed first: if row 5 names row 7 as parent, 7
  // has no id until the first pass is over. A parent row not in this image gives 0.
  for (auto& [source, parentRow] : registered) {
    const auto parent = idsByRow.find(parentRow);
    source->SetParentSourceId(parent == idsByRow.end() ? 0 : parent->second);
  }
}

void CImageProvider::Reload(const std::shared_ptr<CPhoneImage>& image) {
  std::lock_guard guard(m_mutex);
  // Availability is settled by Refresh alone, so the list is dropped here.
  std::vector<DWORD> ignored;
  RegisterSourcesLocked(CSourceRegistry::Instance(), image->Path(), image, ignored);
}

void CImageProvider::WatchSource(DWORD sourceId, CPhoneImage& image, std::int64_t row) {
  {
    std::lock_guard guard(m_watchMutex);
    if (!m_watched[sourceId].lastCall.empty()) {
      return;
    }
  }
  SCallRecord call;
  if (telephony::CurrentCall(image, row, &call) != 0) {
    return;
  }
  std::lock_guard guard(m_watchMutex);
  SWatched& watched = m_watched[sourceId];
  // Looked at again because the lock was free while the call was read: a key that Poll stored
  // meanwhile must stay.
  if (watched.lastCall.empty()) {
    watched.lastCall = CallKey(call);
  }
  watched.removedSent = false;
}

void CImageProvider::Poll(std::vector<SSourceEvent>& events) {
  // The images that have open sources, with the sources of each.
  std::map<CPhoneImage*, std::pair<std::shared_ptr<CPhoneImage>, std::map<std::int64_t, DWORD>>> images;
  // Several handles on one source fall together into one row, so each source is handled once per
  // poll.
  for (const std::shared_ptr<CSourceHandle>& handle : CHandleTable::Instance().All()) {
    const auto source = std::dynamic_pointer_cast<CImageSource>(handle->Source());
    if (!source) {
      continue;  // another provider's
    }
    std::shared_ptr<CPhoneImage> image = source->Image();
    auto& entry = images[image.get()];
    entry.first = image;
    entry.second[source->RowId()] = source->SourceId();
  }
  const std::int64_t nowMs = WallClockMs();
  for (auto& [raw, entry] : images) {
    CPhoneImage& image = *entry.first;
    const std::map<std::int64_t, DWORD>& sources = entry.second;

    struct stat info {};
    // Asked by path, since an open file stays usable after its name is gone.
    const bool present = ::stat(image.Path().c_str(), &info) == 0;
    if (!present) {
      std::lock_guard guard(m_watchMutex);
      for (const auto& [row, sourceId] : sources) {
        SWatched& watched = m_watched[sourceId];
        if (!watched.removedSent) {
          watched.removedSent = true;
          events.push_back(SSourceEvent{sourceId, 0, 0, VOR_EVENT_SOURCE_REMOVED});
        }
      }
    }

    bool changed = false;
    if (image.Refresh(&changed) == 0 && changed) {
      Reload(entry.first);
    }
    std::vector<std::int64_t> rows;
    for (const auto& [row, sourceId] : sources) {
      rows.push_back(row);
    }
    bool advanced = false;
    // Runs before the comparison below, so a transition that falls due now is told in this same
    // poll. A failure is only logged and the comparison still takes place.
    if (const DWORD code = telephony::Advance(image, rows, nowMs, &advanced)) {
      basLogEvent(2, "Unable to update the calls of phone image \"%s\", error 0x%08X", image.Path().c_str(), code);
    }
    for (const auto& [row, sourceId] : sources) {
      SCallRecord call;
      if (telephony::CurrentCall(image, row, &call) != 0) {
        continue;
      }
      const std::string key = CallKey(call);
      std::lock_guard guard(m_watchMutex);
      SWatched& watched = m_watched[sourceId];
      if (watched.lastCall.empty()) {
        watched.lastCall = key;  // first look: nothing has changed yet
        continue;
      }
      // A call of session 7 going from state 1 to 2 turns "7:1:..." into "7:2:...", and that one
      // difference is told for both the call list and the commands.
      if (watched.lastCall != key) {
        watched.lastCall = key;
        events.push_back(SSourceEvent{sourceId, CAPABILITY_CALLS, SRCCLASS_CALLLIST, VOR_EVENT_DATA_CHANGED});
        events.push_back(SSourceEvent{sourceId, CAPABILITY_COMMANDS, SRCCLASS_COMMANDS, VOR_EVENT_DATA_CHANGED});
      }
    }
  }
}
