// Byte source that every decoder is written against.
//
// A short count is how the end of data shows, not an error: Read and Skip set the count to
// what they delivered and return 0. A non-zero return is a failing source (a device error);
// callers stop decoding on it and pass the code up.
#pragma once

#include "platform/win/WinTypes.h"

class CInputStream {
public:
  // Returned by GetRemaining when the stream cannot tell how much is left.
  static constexpr DWORD kRemainingUnknown = 0xFFFFFFFFu;

  virtual ~CInputStream() = default;

  // Releases what the stream holds; the base holds nothing and returns 0.
  [[nodiscard]] virtual DWORD Close();
  // Copies up to `count` bytes into `buffer` and sets `count` to the number copied.
  [[nodiscard]] virtual DWORD Read(void* buffer, DWORD& count) = 0;
  // Advances by up to `count` bytes and sets `count` to the number skipped.
  [[nodiscard]] virtual DWORD Skip(DWORD& count) = 0;

  // The exact number of bytes that Read could still deliver, or kRemainingUnknown. Decoders
  // use it to size buffers by what the input really holds instead of by a length field read
  // from that input, so a corrupt length cannot make them allocate gigabytes.
  [[nodiscard]] virtual DWORD GetRemaining() const { return kRemainingUnknown; }
  // The bytes Read would deliver next, in place, when the stream holds them all in memory,
  // with `size` set to their count; null (and 0) otherwise. A decoder can then work on them
  // without a copy and Skip what it used. Valid until the stream is read, moved or closed.
  [[nodiscard]] virtual const BYTE* PeekInMemory(DWORD& size) const {
    size = 0;
    return nullptr;
  }
};
