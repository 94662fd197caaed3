// What kind of data source a unique id names, as the dialogs tell sources apart.
#pragma once

#include "platform/win/WinTypes.h"
#include "suite/vormina/SourceCache.h"

// Kinds of GetSourceKind. Only the ones the module acts on have names; the others are
// numbers the callers compare against (4 to 8).
inline constexpr DWORD SOURCE_KIND_NONE = 0;    // no usable source (types 5, 8, 255, unknown)
inline constexpr DWORD SOURCE_KIND_PHONE = 1;   // a connected phone: the dial dialog takes these
inline constexpr DWORD SOURCE_KIND_BACKUP = 2;  // a stored backup (types 0 and 7)
inline constexpr DWORD SOURCE_KIND_SIM = 3;     // type 4

// Maps the type byte (and, for type 3, the value after it) to the kind. Types 23 to 254 are
// logged "Unhandled unique id type: %u" and give 0.
DWORD GetSourceKind(const VOR_UNIQUE_ID& uniqueId);
