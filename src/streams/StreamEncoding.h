// The module's shared encodings of 32-bit numbers and length-prefixed wide texts.
//
// DWORD: 4 bytes, least significant first.
// String: a DWORD count of UTF-16 code units, then the units (2 bytes each, least
// significant first), no terminator. Readers accept at most kMaxStringUnits units.
#pragma once

#include <string>
#include <string_view>

#include "src/streams/CInputStream.h"
#include "src/streams/COutputStream.h"

inline constexpr DWORD kMaxStringUnits = 5120;

[[nodiscard]] DWORD WriteDWORD(COutputStream& output, DWORD value);

// Reads 4 bytes. A failing Read is logged "Cannot read dwrod value, error 0x%08X" and its
// code returned; fewer than 4 bytes is logged "Unable to read full length of dword" and
// gives 635. `value` is changed only on success.
[[nodiscard]] DWORD ReadDWORD(CInputStream& input, DWORD& value);

// Writes the UTF-16 units of `text` little-endian in one Write, without a count. Texts of
// more than 0x7FFFFFFF units do not fit a 32-bit byte count: 87.
[[nodiscard]] DWORD WriteUtf16Units(COutputStream& output, std::u16string_view text);

// Writes the count and, when it is not 0, the units. Failures are logged "Unable to store
// length of string, error 0x%08X" / "Unable to store string, error 0x%08X" and returned.
// The count of a text above 0xFFFFFFFF units cannot be written: 87.
[[nodiscard]] DWORD WriteString(COutputStream& output, std::u16string_view text);
// Zero-terminated form; a null pointer writes an empty text.
[[nodiscard]] DWORD WriteString(COutputStream& output, const WCHAR* text);

// Reads a string into `text`. Device failures are logged and returned; short or oversize
// data sets STREAM_FLAG_DAMAGED in `recordFlags`, is logged, and returns 0 with `text`
// unchanged:
//   count cut short            "Unable to read full length of string"
//   count above 5120           "String is too long: %u WCHARs" (nothing more is consumed)
//   units cut short            "Unable to read full string"
// Read failures: "Cannot read length of string, error 0x%08X" for the count and "Cannot read
// originating phone number, error 0x%08X" for the units. 8 when memory runs out.
[[nodiscard]] DWORD ReadString(CInputStream& input, std::u16string& text, DWORD& recordFlags);
