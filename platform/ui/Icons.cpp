/*
 * Stores copies of QIcon objects in a registry and hands out handles to them. Lookups hold the
 * entry by shared_ptr, so it stays readable even if its handle is removed meanwhile. CopyIcon
 * creates through vorCreateIcon and so shares its error reporting.
 */
#include "platform/ui/Icons.h"

#include <QIcon>

#include <memory>
#include <new>

#include "platform/win/HandleRegistry.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

namespace {

struct CIconEntry {
  explicit CIconEntry(const QIcon& icon) : m_icon(icon) {}
  const QIcon m_icon;
};

// Never destroyed: icons may be released by objects that outlive static destruction.
CHandleRegistry<CIconEntry>& IconHandles() {
  static auto* registry = new CHandleRegistry<CIconEntry>(0x1C0A0000u);
  return *registry;
}

}  // namespace

HICON vorCreateIcon(const QIcon& icon) {
  if (icon.isNull()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    const HICON handle = IconHandles().Add(std::make_shared<CIconEntry>(icon));
    if (handle == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// A bad handle only yields a null icon; unlike DestroyIcon and CopyIcon, this sets no last error
// itself.
QIcon vorIconFromHandle(HICON icon) {
  if (icon == 0) return {};
  const std::shared_ptr<CIconEntry> entry = IconHandles().Find(icon);
  return entry ? entry->m_icon : QIcon();
}

BOOL DestroyIcon(HICON icon) {
  if (icon == 0 || !IconHandles().Remove(icon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// The copy has a separate entry and handle, so each handle needs its own DestroyIcon and either
// may go first.
HICON CopyIcon(HICON icon) {
  const std::shared_ptr<CIconEntry> entry = icon == 0 ? nullptr : IconHandles().Find(icon);
  if (!entry) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return vorCreateIcon(entry->m_icon);
}

std::size_t vorLiveIconCount() { return IconHandles().Size(); }
