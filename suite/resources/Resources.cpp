// The resource module's handle and its string loads.
#include "suite/resources/Resources.h"

#include <algorithm>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/resources/IconArt.h"
#include "suite/resources/StringTable.h"
#include "suite/support/Support.h"

namespace {

constexpr DWORD kResourceNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

}  // namespace

HINSTANCE vorResourceModule() {
  // The handle of this shared object, as the support library names loaded modules.
  static const HINSTANCE module = basModuleFromAddress(reinterpret_cast<const void*>(&vorResourceModule));
  return module;
}

bool vorIsResourceModule(HINSTANCE module) {
  // 0 stands for "the program's own resources", which are these as well.
  return module == 0 || module == vorResourceModule();
}

int LoadStringW(HINSTANCE module, UINT id, WCHAR* buffer, int bufferLength) {
  if (buffer == nullptr || bufferLength <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  if (!vorIsResourceModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const char16_t* text = vor::resources::FindString(id);
  if (text == nullptr) {
    SetLastError(kResourceNotFound);
    return 0;
  }
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  const std::size_t copied = std::min(length, static_cast<std::size_t>(bufferLength) - 1);
  std::copy_n(text, copied, buffer);
  buffer[copied] = 0;
  return static_cast<int>(copied);
}

std::u16string vorLoadString(HINSTANCE module, UINT id, bool* found) {
  const char16_t* text = vorIsResourceModule(module) ? vor::resources::FindString(id) : nullptr;
  if (found != nullptr) *found = text != nullptr;
  return text != nullptr ? std::u16string(text) : std::u16string();
}

bool vorHasPhonebookTypeIcon(WORD type) { return vor::resources::HasTypeIcon(type); }
