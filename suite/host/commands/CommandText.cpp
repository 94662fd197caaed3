/*
 * Converts texts between UTF-8 strings and fixed-size UTF-16 or CP_ACP buffers. Wide text is
 * converted and cut in one step by CopyToBuffer, while narrow text takes two: ToNarrow converts
 * all of it and can fail, then CopyNarrowToBuffer cuts the result to the buffer. On the way back,
 * both directions stop at the first 0 or at the capacity. No state is kept between calls.
 */
#include "suite/host/commands/CommandText.h"

#include <cstdio>
#include <cstring>

#include "platform/win/CodePage.h"
#include "platform/win/TextConv.h"

namespace {

// The code-page functions count in int; a command-line text never comes near that.
constexpr std::size_t kMaxConverted = 0x7FFFFFFF;

// Whether the first `length` bytes are whole characters of the locale's character set. A cut
// inside a multi-byte character leaves a truncated sequence, which the conversion refuses.
bool IsWholeNarrowText(const char* text, std::size_t length) {
  if (length == 0) {
    return true;
  }
  return MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0) > 0;
}

// ASCII bytes, control characters and backslashes included, pass unchanged; a byte such as 0xE9
// becomes the four characters \xE9.
std::string EscapedBytes(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown.push_back(c);
      continue;
    }
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    shown += escape;
  }
  return shown;
}

}  // namespace

void CopyToBuffer(const std::string& utf8, WCHAR* buffer, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  const std::u16string text = FromUtf8(utf8);
  // One unit is kept for the terminating 0: with capacity 8, a text of 10 units is cut to 7.
  std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  // Never end on the first half of a surrogate pair.
  if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  std::memcpy(buffer, text.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
}

std::string FromBuffer(const WCHAR* buffer, std::size_t capacity) {
  std::size_t length = 0;
  // The capacity is tested first, so a buffer without a 0 is not read past its end.
  while (length < capacity && buffer[length] != 0) {
    ++length;
  }
  return ToUtf8(std::u16string_view(buffer, length));
}

bool ToNarrow(std::string_view what, const std::string& utf8, std::string& narrow, std::string* error) {
  narrow.clear();
  std::u16string wide;
  if (!FromUtf8Strict(utf8, wide)) {
    if (error != nullptr) {
      *error = std::string(what) + " \"" + EscapedBytes(utf8) + "\" is not UTF-8 text";
    }
    return false;
  }
  // An empty text is a success, but the conversion call fails on a length of 0, so it must not get
  // that far.
  if (wide.empty()) {
    return true;
  }
  // By now the text is known to be valid UTF-8, so the message can quote it unescaped.
  const auto fail = [&] {
    if (error != nullptr) {
      *error = std::string(what) + " \"" + utf8 + "\" has no form in the locale's character set (" + AnsiCharset() + ")";
    }
    return false;
  };
  if (wide.size() > kMaxConverted) {
    return fail();
  }
  const int wideLength = static_cast<int>(wide.size());
  // This first call only measures. The length is passed explicitly, so the count includes no
  // terminating 0.
  const int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    return fail();
  }
  narrow.resize(static_cast<std::size_t>(needed));
  const int written = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, narrow.data(), needed, nullptr, nullptr);
  if (written <= 0) {
    narrow.clear();
    return fail();
  }
  narrow.resize(static_cast<std::size_t>(written));
  return true;
}

std::string FromNarrow(std::string_view narrow) {
  if (narrow.empty()) {
    return {};
  }
  // There is no error result here: each failure, from this size check on, falls back to the
  // escaped bytes.
  if (narrow.size() > kMaxConverted) {
    return EscapedBytes(narrow);
  }
  const int length = static_cast<int>(narrow.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
  if (needed <= 0) {
    return EscapedBytes(narrow);
  }
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, wide.data(), needed);
  if (written <= 0) {
    return EscapedBytes(narrow);
  }
  wide.resize(static_cast<std::size_t>(written));
  return ToUtf8(wide);
}

void CopyNarrowToBuffer(const std::string& narrow, char* buffer, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  std::size_t length = narrow.size() < capacity - 1 ? narrow.size() : capacity - 1;
  // A character of the character set takes at most a few bytes, so only the last few cut
  // points can fall inside one.
  if (length < narrow.size()) {
    // Each turn tests the whole prefix again. If the cut leaves one byte of a two-byte character,
    // one step back drops it; length 0 counts as whole, so the loop ends at the latest with an
    // empty text.
    while (length > 0 && !IsWholeNarrowText(narrow.data(), length)) {
      --length;
    }
  }
  std::memcpy(buffer, narrow.data(), length);
  buffer[length] = 0;
}

std::string NarrowFromBuffer(const char* buffer, std::size_t capacity) {
  return FromNarrow(std::string_view(buffer, strnlen(buffer, capacity)));
}
