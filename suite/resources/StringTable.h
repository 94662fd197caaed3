// The resource module's string table (the lookup behind LoadStringW and vorLoadString).
#pragma once

#include <span>

#include "platform/win/WinTypes.h"

namespace vor::resources {

struct StringEntry {
  UINT id;
  const char16_t* text;
};

// The text of a string id; null when there is none.
const char16_t* FindString(UINT id);
// Every entry, in ascending id order.
std::span<const StringEntry> AllStrings();

}  // namespace vor::resources
