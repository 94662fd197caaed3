/*
 * Sorts a unique id into a source kind by its type byte. The switch settles the listed types, the
 * rest below 23 count as phones, and type 3 also looks at the value: 1 gives 6, others 5.
 */
#include "src/device/SourceKind.h"

#include "src/core/Log.h"

DWORD GetSourceKind(const VOR_UNIQUE_ID& uniqueId) {
  const unsigned type = uniqueId.type;
  switch (type) {
    case 0:
    case 7:
      return SOURCE_KIND_BACKUP;
    case 2:
      return 4;
    case 3:
      return uniqueId.value == 1 ? 6 : 5;
    case 4:
      return SOURCE_KIND_SIM;
    case 18:
      return 7;
    case 19:
      return 8;
    case 5:
    case 8:
    case 255:
      return SOURCE_KIND_NONE;
    default:
      break;
  }
  if (type >= 23) {
    ErrorLog("Unhandled unique id type: %u", type);
    return SOURCE_KIND_NONE;
  }
  // 1, 6, 9 to 17 and 20 to 22: phones of the various connection types.
  return SOURCE_KIND_PHONE;
}
