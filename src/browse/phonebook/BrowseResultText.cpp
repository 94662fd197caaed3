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
    at = end + 1;
  }
  return joined;
}

void SplitResultIntoBuffer(std::u16string_view text, WCHAR* buffer, DWORD length) {
  if (buffer == nullptr || length == 0) {
    return;
  }
  if (length < 2) {
    buffer[0] = 0;
    return;
  }
  const std::u16string_view used = text.substr(0, std::min<std::size_t>(text.size(), length - 2));
  DWORD out = 0;
  std::size_t at = 0;
  while (at <= used.size()) {
    std::size_t end = used.find(u';', at);
    if (end == std::u16string_view::npos) {
      end = used.size();
    }
    std::u16string_view piece = used.substr(at, end - at);
    const std::size_t first = piece.find_first_not_of(u' ');
    piece = first == std::u16string_view::npos ? std::u16string_view() : piece.substr(first);
    if (!piece.empty()) {
      // The pieces and their terminators never outgrow the characters used plus one.
      std::copy(piece.begin(), piece.end(), buffer + out);
      out += static_cast<DWORD>(piece.size());
      buffer[out++] = 0;
    }
    at = end + 1;
  }
  buffer[out] = 0;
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
