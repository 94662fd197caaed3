// Where the column texts of item parts take their fixed strings from.
//
// In the running module that is the host's resource module (CResourceModuleStrings); the data
// layer only sees this interface, so it links without the user interface and tests can hand
// in a table of their own.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

class IStringResources {
public:
  // The string of that resource id, or an empty text when there is none.
  [[nodiscard]] virtual std::u16string LoadString(UINT id) const = 0;

protected:
  ~IStringResources() = default;
};
