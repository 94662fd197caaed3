// Little-endian loads and stores, byte by byte, so records decode the same on any host and
// no buffer is ever reinterpreted as wider integers.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

[[nodiscard]] constexpr WORD LoadU16LE(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}
[[nodiscard]] constexpr DWORD LoadU32LE(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
[[nodiscard]] constexpr ULONGLONG LoadU64LE(const BYTE* p) {
  return static_cast<ULONGLONG>(LoadU32LE(p)) | (static_cast<ULONGLONG>(LoadU32LE(p + 4)) << 32);
}
constexpr void StoreU16LE(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
constexpr void StoreU32LE(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}
constexpr void StoreU64LE(BYTE* p, ULONGLONG v) {
  StoreU32LE(p, static_cast<DWORD>(v));
  StoreU32LE(p + 4, static_cast<DWORD>(v >> 32));
}

// Appends `units` UTF-16LE code units taken from `bytes` (2 x units bytes) to `out`.
// May throw std::bad_alloc.
inline void AppendUtf16LE(const BYTE* bytes, std::size_t units, std::u16string& out) {
  const std::size_t start = out.size();
  out.resize(start + units);
  for (std::size_t i = 0; i < units; ++i) {
    out[start + i] = static_cast<char16_t>(LoadU16LE(bytes + 2 * i));
  }
}
