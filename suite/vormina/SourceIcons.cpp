#include "suite/vormina/SourceIcons.h"

#include "suite/resources/Resources.h"
#include "suite/vormina/SourceCache.h"

namespace {

HINSTANCE ResourceModule() {
  const HINSTANCE module = g_App.GetResourceModule();
  return module != 0 ? module : vorResourceModule();
}

// A type without a picture of its own shows the picture of its family: numbers the general
// number, texts the note, everything else the unknown-type mark.
WORD IconTypeFor(WORD type) {
  if (vorHasPhonebookTypeIcon(type)) {
    return type;
  }
  switch (type & 0xFF00) {
    case 0x0100:
      return 0x0101;
    case 0x0200:
      return 0x0209;
    case 0x0400:
      return 0x0401;
    case 0x0500:
      return 0x020A;
    case 0x0600:
      return 0x0601;
    default:
      return 0x0000;
  }
}

}  // namespace

HICON CreateSourceIcon(BYTE, DWORD) {
  return LoadIconW(ResourceModule(), VOR_ICON_PHONES);
}

HICON CreatePartTypeIcon(WORD partType) {
  return LoadIconW(ResourceModule(), VOR_ICON_PHONEBOOK_TYPE + IconTypeFor(partType));
}
