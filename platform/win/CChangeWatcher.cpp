/*
 * Turns inotify events into the signal state of change notifications. One background thread polls
 * a wake-up eventfd along with the inotify descriptor of each registered watch, drains those that
 * are ready, marks a watch signalled when an event matches its filter, then notifies CWaitHub.
 * m_mutex guards the list of watches and CWaitHub's lock guards the signal flags. The folder map
 * of a watch has no lock, so AddInitialWatches must finish before the watch is handed to Add.
 */
#include "platform/win/CChangeWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/win/CWaitHub.h"
#include "platform/win/ChangeNotification.h"
#include "platform/win/DetachedThread.h"
#include "platform/win/ErrnoToWinError.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

// Folder events a subtree watch needs to follow new folders, whatever the filter.
constexpr std::uint32_t kTreeMask = IN_CREATE | IN_MOVED_TO;

// d_type is DT_UNKNOWN on some file systems; ask stat then.
bool IsFolder(const std::string& parent, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  // A symbolic link to a folder is refused here, and lstat below does not follow it either, so a
  // cycle of links cannot make AddTree recurse forever.
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat info {};
  const std::string path = parent + "/" + entry->d_name;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CChangeWatch::~CChangeWatch() {
  if (m_fd >= 0) ::close(m_fd);
}

int CChangeWatch::AddOne(const std::string& path) {
  std::uint32_t mask = ChangeFilterToInotifyMask(m_filter) | IN_ONLYDIR;
  // These events arrive even if the filter did not ask for them; DrainEvents still puts them
  // through the filter before it reports a match.
  if (m_subtree) mask |= kTreeMask;
  const int wd = inotify_add_watch(m_fd, path.c_str(), mask);
  if (wd >= 0) m_paths[wd] = path;
  return wd;
}

void CChangeWatch::AddTree(const std::string& path) {
  // The watch goes on before the folder is listed, so a subfolder created meanwhile shows up in
  // the listing, as an event, or both. Seeing it twice is harmless: inotify returns the same
  // descriptor and m_paths is just overwritten.
  if (AddOne(path) < 0) return;  // gone meanwhile, or the watch limit: the rest is best effort
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsFolder(path, entry)) AddTree(path + "/" + name);
  }
  ::closedir(dir);
}

DWORD CChangeWatch::AddInitialWatches() {
  m_rootWatch = AddOne(m_root);
  if (m_rootWatch < 0) {
    const int error = errno;
    if (error == ENOTDIR) return ERROR_DIRECTORY;
    return ErrnoToWinErrorForPath(error, m_root);
  }
  if (!m_subtree) return 0;
  DIR* dir = ::opendir(m_root.c_str());
  // The root watch already stands, so failing to list its subfolders still counts as success.
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsFolder(m_root, entry)) AddTree(m_root + "/" + name);
  }
  ::closedir(dir);
  return 0;
}

bool CChangeWatch::DrainEvents() {
  bool matched = false;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    // The loop ends only when read fails or returns nothing, so the descriptor must be
    // non-blocking; otherwise the one thread serving all watches would hang here.
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::size_t offset = 0;
    while (offset + sizeof(inotify_event) <= static_cast<std::size_t>(got)) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // Records vary in length: a 16-byte header with len 16 moves the offset by 32, to the next
      // header.
      offset += sizeof(inotify_event) + event->len;
      if (event->mask & IN_IGNORED) {
        // The root folder itself is gone: nothing more will come, so say something changed.
        if (event->wd == m_rootWatch) matched = true;
        m_paths.erase(event->wd);
        continue;
      }
      if (m_subtree && (event->mask & IN_ISDIR) && (event->mask & kTreeMask) && event->len > 0) {
        const auto parent = m_paths.find(event->wd);
        if (parent != m_paths.end()) AddTree(parent->second + "/" + event->name);
      }
      if (ChangeMatchesFilter(event->mask, m_filter)) matched = true;
    }
  }
  return matched;
}

// Further changes while the signal is up collapse into one flag. After three changes in a row, the
// first RearmLocked leaves the watch signalled and the second clears it.
void CChangeWatch::NoteChangeLocked() {
  if (m_signalled) {
    m_changedSinceSignal = true;
    return;
  }
  m_signalled = true;
}

void CChangeWatch::RearmLocked() {
  m_signalled = m_changedSinceSignal;
  m_changedSinceSignal = false;
}

CChangeWatcher& CChangeWatcher::Instance() {
  static auto* watcher = new CChangeWatcher();
  return *watcher;
}

bool CChangeWatcher::StartLocked() {
  if (m_running) return true;
  if (m_wakeFd < 0) {
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
      SetLastError(ErrnoToWinError(errno));
      return false;
    }
  }
  // Run first takes m_mutex, which Add still holds, so the new thread's first snapshot already
  // contains the watch being added.
  if (!StartDetachedThread([this] { Run(); })) return false;
  m_running = true;
  return true;
}

bool CChangeWatcher::Add(std::shared_ptr<CChangeWatch> watch) {
  {
    std::lock_guard lock(m_mutex);
    if (!StartLocked()) return false;
    m_watches.push_back(std::move(watch));
  }
  Wake();
  return true;
}

void CChangeWatcher::Remove(const std::shared_ptr<CChangeWatch>& watch) {
  {
    std::lock_guard lock(m_mutex);
    std::erase(m_watches, watch);
  }
  // Poll has no timeout, so without this the thread would keep polling the removed watch, and
  // holding its reference, until some other event came.
  Wake();
}

void CChangeWatcher::Wake() {
  const std::uint64_t one = 1;
  // Eventfd adds writes up, so several wake-ups before the thread reads cost it a single pass.
  if (m_wakeFd >= 0) (void)!::write(m_wakeFd, &one, sizeof one);
}

void CChangeWatcher::Run() {
  // The thread lives as long as the process; it must never let an exception out.
  try {
    std::vector<std::shared_ptr<CChangeWatch>> watches;
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(m_mutex);
        watches = m_watches;  // our references keep each inotify fd open while it is polled
      }
      fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
      // Entry 0 is the wake-up descriptor, so watches[i] belongs to fds[i + 1].
      for (const auto& watch : watches) fds.push_back(pollfd{watch->Fd(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "vorWin: change notification poll failed (%d)\n", errno);
        return;
      }
      if (fds[0].revents != 0) {
        std::uint64_t count = 0;
        (void)!::read(m_wakeFd, &count, sizeof count);
      }
      bool changed = false;
      for (std::size_t i = 0; i < watches.size(); ++i) {
        if (fds[i + 1].revents == 0) continue;
        // Draining may walk whole folder trees, so it runs before the hub's lock is taken.
        if (!watches[i]->DrainEvents()) continue;
        std::lock_guard lock(CWaitHub::Instance().Mutex());
        watches[i]->NoteChangeLocked();
        changed = true;
      }
      if (changed) CWaitHub::Instance().NotifyAll();
      // A watch removed during this pass closes its descriptor here if this was the last
      // reference, outside m_mutex.
      watches.clear();
    }
  } catch (...) {
    std::fprintf(stderr, "Internal error occured in vorWin::CChangeWatcher::Run\n");
  }
}
