// Built only while the user-interface library is missing from the build: no icon registry
// exists, so no icon can be made and the callers get their failure codes.
#include "suite/vormina/SourceIcons.h"

HICON CreateSourceIcon(BYTE, DWORD) {
  return 0;
}

HICON CreatePartTypeIcon(WORD) {
  return 0;
}
