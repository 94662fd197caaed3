/*
 * Walks the text once, cutting greedy parts of up to the given length, and empties the list on
 * failure.
 */
#include "src/messages/SmsTextSplit.h"

#include <algorithm>
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"

DWORD SplitSmsTextByLength(std::u16string_view text, DWORD messageLength,
                           std::vector<SmsTextPart>& parts) {
  parts.clear();
  if (messageLength == 0) {
    ErrorLog("Cannot split a text into messages of length 0");
    return ERROR_INVALID_PARAMETER;
  }
  // Offsets and lengths are stored as DWORD, so a longer text could not be described.
  if (text.size() > 0xFFFFFFFFu) {
    return ERROR_INVALID_PARAMETER;
  }
  try {
    std::size_t position = 0;
    while (position < text.size()) {
      std::size_t length = std::min<std::size_t>(text.size() - position, messageLength);
      // With a limit of 4 and a pair at units 3 and 4, the first part gets 3 units and the next
      // starts at the pair.
      if (SplitsSurrogatePair(text, position + length)) {
        --length;
      }
      if (length == 0) {
        ErrorLog("A message of %u units cannot hold the character at %u", messageLength,
                 static_cast<unsigned>(position));
        parts.clear();
        return ERROR_INVALID_PARAMETER;
      }
      parts.push_back({static_cast<DWORD>(position), static_cast<DWORD>(length)});
      position += length;
    }
  } catch (const std::bad_alloc&) {
    parts.clear();
    VOR_LOG_ALLOC_FAILURE(sizeof(SmsTextPart));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}
