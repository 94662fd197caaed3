// What the address reader needs of an address part: a way to store one sub-text. The
// phonebook's address part implements it; the reader does not own the sink.
#pragma once

#include "platform/win/WinTypes.h"

class IAddressPartSink {
public:
  // Stores `text` (zero-terminated, valid only during the call) as the sub-text of part type
  // `type` (0x0200 | the item type), replacing an earlier one. Returns 0 or an error code,
  // 8 when memory runs out.
  [[nodiscard]] virtual DWORD AddPart(WORD type, const WCHAR* text) = 0;

protected:
  ~IAddressPartSink() = default;
};
