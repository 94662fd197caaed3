/*
 * Converts between the zero-separated list in the caller's buffer and the single line of the
 * result field, and appends picked parts to that line. Joining puts a space after the ";" and
 * splitting strips leading spaces, so values without a ";" or leading space of their own survive
 * the round trip when the buffer has room.
 */
#include "src/browse/phonebook/BrowseResultText.h"

#include <algorithm>

#include "src/phonebook/CRawItemPart.h"
#include "src/phonebook/CRawPhonebookItem.h"

std::u16string JoinBufferTexts(const WCHAR* buffer, DWORD length) {
  std::u16string joined;
  if (buffer == nullptr) {
    return joined;
  }
  DWORD at = 0;
  while (at < length && buffer[at] != 0) {
    DWORD end = at;
    while (end < length && buffer[end] != 0) {
      ++end;
    }
    if (!joined.empty()) {
      joined += u"; ";
    }
    joined.append(buffer + at, buffer + end);
    // Steps over the terminator; an empty text found there ends the loop. "ab", zero, "c", zero
    // with length 5 gives "ab; c" and stops at 5.
    at = end + 1;
  }
  return joined;
}

bool SplitResultIntoBuffer(std::u16string_view text, WCHAR* buffer, DWORD length) {
  const bool writable = buffer != nullptr && length > 0;
  if (writable) {
    buffer[0] = 0;
  }
  DWORD out = 0;
  std::size_t at = 0;
  // The equal case is an empty last piece: a trailing ";" leaves at == size, which substr still
  // accepts.
  while (at <= text.size()) {
    std::size_t end = text.find(u';', at);
    if (end == std::u16string_view::npos) {
      end = text.size();
    }
    std::u16string_view piece = text.substr(at, end - at);
    const std::size_t first = piece.find_first_not_of(u' ');
    piece = first == std::u16string_view::npos ? std::u16string_view() : piece.substr(first);
    at = end + 1;
    if (piece.empty()) {
      continue;
    }
    // The piece, its terminator and the empty text that ends the list must fit; the first
    // piece that does not ends the list, so the values keep their order.
    if (!writable || piece.size() + 2 > length - out) {
      return false;
    }
    std::copy(piece.begin(), piece.end(), buffer + out);
    out += static_cast<DWORD>(piece.size());
    buffer[out++] = 0;
    // Ends the list after each piece; the next one overwrites it. With length 6, "ab;cd" stores
    // "ab" (out = 3), then needs 4 of the 3 left and returns false.
    buffer[out] = 0;
  }
  return true;
}

std::u16string AppendPartsToResult(std::u16string text, const std::vector<CRawItemPart*>& parts) {
  for (const CRawItemPart* part : parts) {
    if (!text.empty()) {
      text += u";";
    }
    const CRawPhonebookItem* item = part->GetOwner();
    const std::u16string value = part->GetValue();
    if (item != nullptr && !item->GetLabel().empty()) {
      const std::u16string_view label = item->GetLabel();
      text.append(label);
      text += u" (";
      text += value;
      text += u")";
    } else {
      text += value;
    }
  }
  return text;
}
