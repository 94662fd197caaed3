// Builds tagged item runs in tests without spelling every header byte.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace streams_test {

using Bytes = std::vector<BYTE>;

inline Bytes U32(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
          static_cast<BYTE>(v >> 24)};
}

inline Bytes Utf16(const std::u16string& text) {
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

inline Bytes Ansi(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A header claiming `length` bytes, followed by `data` (which may be shorter or longer).
inline Bytes ItemWithLength(WORD format, WORD type, DWORD length, const Bytes& data) {
  Bytes bytes = {static_cast<BYTE>(format), static_cast<BYTE>(format >> 8),
                 static_cast<BYTE>(type), static_cast<BYTE>(type >> 8)};
  const Bytes len = U32(length);
  bytes.insert(bytes.end(), len.begin(), len.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

inline Bytes Item(WORD format, WORD type, const Bytes& data) {
  return ItemWithLength(format, type, static_cast<DWORD>(data.size()), data);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

}  // namespace streams_test
