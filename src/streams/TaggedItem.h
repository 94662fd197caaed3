// The tagged item encoding: a run of self-describing items, each an 8-byte little-endian
// header (16-bit format, 16-bit type, 32-bit length) followed by exactly `length` data bytes.
// A run has no count and no terminator; it ends where its input ends.
#pragma once

#include "src/streams/COutputStream.h"

// Formats a reader knows. Every other value (0, 5, 8 and up) is unknown content.
inline constexpr WORD ITEM_FORMAT_NESTED = 1;  // a tagged item run of `length` bytes
inline constexpr WORD ITEM_FORMAT_WTEXT = 2;   // UTF-16LE units, no terminator
inline constexpr WORD ITEM_FORMAT_DWORD = 3;   // 32-bit value, first 4 bytes
inline constexpr WORD ITEM_FORMAT_TIME = 4;    // 32-bit time_t, first 4 bytes
inline constexpr WORD ITEM_FORMAT_BLOB = 6;    // raw bytes
inline constexpr WORD ITEM_FORMAT_ATEXT = 7;   // 8-bit text of the system code page

inline constexpr DWORD kItemHeaderSize = 8;

struct StreamItemHeader {
  WORD format = 0;
  WORD type = 0;
  DWORD length = 0;
};

void EncodeItemHeader(const StreamItemHeader& header, BYTE (&bytes)[kItemHeaderSize]);
[[nodiscard]] StreamItemHeader DecodeItemHeader(const BYTE (&bytes)[kItemHeaderSize]);

// Writes the header in one Write and the `length` data bytes in a second Write (also when
// `length` is 0). Returns the first error, logged "Unable to write item header, error 0x%08X"
// or "Unable to write item data, error 0x%08X".
[[nodiscard]] DWORD WriteItem(COutputStream& output, WORD format, WORD type, const void* data,
                              DWORD length);
