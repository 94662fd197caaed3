// Exact-count reading on top of CInputStream.
//
// A source may hand out its data in pieces (a Read may return fewer bytes than asked even
// though more follow). These helpers keep asking until the wanted count came or a Read
// delivers nothing, so a short total really means the end of the data. Every decoder reads
// through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/streams/CInputStream.h"
#include "src/streams/CMemBuffer.h"

// Reads until `count` bytes came or the source ends; `count` becomes the total. On a failing
// Read its code is returned and `count` holds what came before it.
[[nodiscard]] DWORD ReadFull(CInputStream& input, void* buffer, DWORD& count);
// The same for Skip.
[[nodiscard]] DWORD SkipFull(CInputStream& input, DWORD& count);
// Skips a 64-bit count in 32-bit steps; `skipped` is set to the total.
[[nodiscard]] DWORD SkipFull64(CInputStream& input, std::uint64_t count, std::uint64_t& skipped);

struct BufferRead {
  DWORD error = 0;           // code of a failing Read (0 when none)
  bool outOfMemory = false;  // the buffer could not grow; CMemBuffer logged it
  std::size_t bytesRead = 0; // bytes at the start of the buffer, valid in every case
};

// Reads up to `length` bytes into `buffer` and leaves `spareBytes` writable bytes after them
// (room for a terminator). The buffer is sized by what the input holds: by GetRemaining when
// the stream knows it, else it grows as data really arrives (doubling from 64 KiB). So a
// corrupt length field never makes the reader allocate more than about twice the bytes that
// are there.
[[nodiscard]] BufferRead ReadIntoBuffer(CInputStream& input, CMemBuffer& buffer,
                                        std::uint64_t length, std::size_t spareBytes);

struct TextRead {
  DWORD error = 0;
  bool outOfMemory = false;
  std::uint64_t unitsRead = 0;
};

// Reads up to `units` UTF-16LE code units and appends them to `text`, decoding unit by unit
// through a fixed local buffer; `text` grows only by units that arrived.
[[nodiscard]] TextRead ReadUtf16Text(CInputStream& input, std::uint64_t units, std::u16string& text);
