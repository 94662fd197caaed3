// Status bits that decoders OR into a record's flag word (a class stream's status, or the
// flags word of a tagged item walk). The values are shared by every record family, so a
// walk's findings can be ORed straight into the status of the record that owns the payload.
#pragma once

#include "platform/win/WinTypes.h"

// The record was read incompletely or inconsistently: a field or value was cut short.
inline constexpr DWORD STREAM_FLAG_DAMAGED = 0x1;
// The record held items with formats, types or tags that no reader handles.
inline constexpr DWORD STREAM_FLAG_UNKNOWN = 0x2;
// The record could not be read from the device at all.
inline constexpr DWORD STREAM_FLAG_NOT_READ = 0x4;
// The user changed the record since it was read or written.
inline constexpr DWORD STREAM_FLAG_MODIFIED = 0x10;
// The top four bits hold the record's synchronization status (the lists show or hide records
// by it).
inline constexpr DWORD STREAM_SYNC_STATUS_MASK = 0xF0000000u;
