// LoadIconW: the drawn icons of IconArt handed out through platform/ui's icon registry.
#include <QIcon>
#include <QPixmap>

#include "platform/ui/Icons.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/resources/IconArt.h"
#include "suite/resources/Resources.h"
#include "suite/support/EventLog.h"

namespace {

constexpr DWORD kResourceNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

}  // namespace

HICON LoadIconW(HINSTANCE module, UINT id) {
  if (!vorIsResourceModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  try {
    // Small for lists and trees, large for anything that scales them up.
    QIcon icon;
    for (const int size : {16, 32}) {
      const QImage image = vor::resources::DrawIcon(id, size);
      if (image.isNull()) break;
      icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull()) {
      SetLastError(kResourceNotFound);
      return 0;
    }
    return vorCreateIcon(icon);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", "vorResources", "LoadIconW");
    SetLastError(ERROR_VOR_UNEXPECTED);
    return 0;
  }
}
