/*
 * Makes folder changes reported by inotify waitable through a kernel handle.
 * FindFirstChangeNotificationW checks the filter, opens an inotify descriptor, has a CChangeWatch
 * add its watches, then enters the handle in the table and the watch in CChangeWatcher. The handle
 * object keeps no signal of its own: it asks the watch, which is re-armed under CWaitHub's lock.
 * The two mask functions work as a pair, one choosing the events to subscribe to, the other
 * sorting an event back into filter kinds.
 */
#include "platform/win/ChangeNotification.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/win/CChangeWatcher.h"
#include "platform/win/CKernelObject.h"
#include "platform/win/CWaitHub.h"
#include "platform/win/ErrnoToWinError.h"

namespace {

// Bit 0x080 is not in this set, so a filter of 0x081 is refused although its lowest bit is known.
constexpr DWORD kKnownFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                               FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

class CChangeNotification final : public CKernelObject {
public:
  explicit CChangeNotification(std::shared_ptr<CChangeWatch> watch) : m_watch(std::move(watch)) {}

  KernelObjectType Type() const override { return KernelObjectType::ChangeNotification; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_watch->IsSignalledLocked(); }
  void OnHandleClosed() override { CChangeWatcher::Instance().Remove(m_watch); }

  // Takes the hub's lock itself; std::mutex is not recursive, so the caller must not hold it
  // already.
  void Rearm() {
    std::lock_guard lock(CWaitHub::Instance().Mutex());
    m_watch->RearmLocked();
  }

private:
  std::shared_ptr<CChangeWatch> m_watch;
};

}  // namespace

// inotify cannot subscribe to the names of files or of folders alone, so the mask can be wider
// than the filter and ChangeMatchesFilter has to narrow it again.
std::uint32_t ChangeFilterToInotifyMask(DWORD filter) {
  std::uint32_t mask = 0;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) mask |= kNameEvents;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) mask |= IN_ATTRIB;
  if (filter & FILE_NOTIFY_CHANGE_SIZE) mask |= IN_MODIFY;
  if (filter & FILE_NOTIFY_CHANGE_LAST_WRITE) mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_CREATE;
  if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
  if (filter & FILE_NOTIFY_CHANGE_CREATION) mask |= IN_CREATE;
  return mask;
}

// A new folder (IN_CREATE with IN_ISDIR) becomes DIR_NAME and CREATION, 0x042, so a filter of
// LAST_WRITE alone, 0x010, does not match it; a new file does match.
bool ChangeMatchesFilter(std::uint32_t mask, DWORD filter) {
  // An overflow event does not tell which changes were dropped, so it has to count for any filter.
  if (mask & IN_Q_OVERFLOW) return true;
  const bool folder = (mask & IN_ISDIR) != 0;
  DWORD kinds = 0;
  if (mask & kNameEvents) kinds |= folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
  if (mask & IN_CREATE) kinds |= FILE_NOTIFY_CHANGE_CREATION;
  if ((mask & (IN_CREATE | IN_MOVED_TO)) && !folder) kinds |= FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_MODIFY) kinds |= FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_CLOSE_WRITE) kinds |= FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_ATTRIB) kinds |= FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_ACCESS) kinds |= FILE_NOTIFY_CHANGE_LAST_ACCESS;
  return (kinds & filter) != 0;
}

HANDLE FindFirstChangeNotificationW(LPCWSTR folder, BOOL watchSubtree, DWORD filter) {
  if ((filter & kKnownFilter) == 0 || (filter & ~kKnownFilter) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  if (!PathToNative(folder, path)) return INVALID_HANDLE_VALUE;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  try {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
      SetLastError(ErrnoToWinError(errno));
      return INVALID_HANDLE_VALUE;
    }
    auto watch = std::make_shared<CChangeWatch>(fd, path, watchSubtree != FALSE, filter);
    if (const DWORD error = watch->AddInitialWatches(); error != 0) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = AddKernelObject(std::make_shared<CChangeNotification>(watch));
    if (handle == 0) return INVALID_HANDLE_VALUE;
    if (!CChangeWatcher::Instance().Add(watch)) {
      // Keep the reason of the failed Add before the handle is taken out again, since that call
      // could replace the last error.
      const DWORD error = GetLastError();
      KernelHandles().Remove(handle);
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

BOOL FindNextChangeNotification(HANDLE notification) {
  const auto object = FindKernelObject<CChangeNotification>(notification);
  if (!object) return FALSE;
  object->Rearm();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE notification) {
  const auto object = FindKernelObject<CChangeNotification>(notification);
  if (!object) return FALSE;
  // Only this kind of handle: an event passed here must stay open.
  if (!KernelHandles().RemoveIf(notification, object.get())) {
    // Another thread may have closed the handle since the lookup; OnHandleClosed must then not run
    // from this call.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->OnHandleClosed();
  return TRUE;
}
