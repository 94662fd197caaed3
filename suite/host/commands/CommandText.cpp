#include "suite/host/commands/CommandText.h"

#include <cstring>

#include "platform/win/TextConv.h"

void CopyToBuffer(const std::string& utf8, WCHAR* buffer, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  const std::u16string text = FromUtf8(utf8);
  std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  // Never end on the first half of a surrogate pair.
  if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  std::memcpy(buffer, text.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
}

void CopyToBuffer(const std::string& utf8, char* buffer, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  std::size_t length = utf8.size() < capacity - 1 ? utf8.size() : capacity - 1;
  // Never cut a UTF-8 sequence.
  while (length > 0 && length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) {
    --length;
  }
  std::memcpy(buffer, utf8.data(), length);
  buffer[length] = 0;
}

std::string FromBuffer(const WCHAR* buffer, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && buffer[length] != 0) {
    ++length;
  }
  return ToUtf8(std::u16string_view(buffer, length));
}

std::string FromBuffer(const char* buffer, std::size_t capacity) { return std::string(buffer, strnlen(buffer, capacity)); }
