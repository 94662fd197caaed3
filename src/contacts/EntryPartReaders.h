// Copying the value of a classic item part into the entry part of the matching kind: the
// readers of the conversion from the classic phonebook model.
//
// Each reader leaves the entry part not modified, except the byte-string kinds (whose state
// the conversion never changes) and the account (which tracks the change as SetAccount does).
#pragma once

#include "platform/win/WinTypes.h"

class CRawItemPart;

namespace newapi {

class CEntryPart;

// Runs the reader chosen by the format of the classic part's own type, when the part and the
// entry part are of the classes that reader expects; otherwise copies nothing. Returns 0.
DWORD ReadClassicPart(const CRawItemPart& classic, CEntryPart& part);

// The value of a missing time of a call-list entry (the classic part's kNoTimestamp) as a
// FILETIME: none. Any other time is seconds since 1970 as a signed 32-bit time_t.
ULONGLONG TimestampToFileTime(DWORD time);

}  // namespace newapi
