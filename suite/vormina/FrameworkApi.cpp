// The framework half of the device-access library: texts, icons and parameters of the
// suite, and the host's folder windows.
#include <cstdlib>
#include <cstring>

#include "suite/support/CSettingsManager.h"
#include "suite/vormina/ExportGuard.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/ItemTexts.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/SourceIcons.h"
#include "suite/vormina/VorminaApi.h"
#include "suite/vormina/VorminaInit.h"

namespace {

// ERROR_NOT_FOUND: no name for that class.
constexpr DWORD kNoName = 1168;

// Copies a text (truncated, always terminated) into a caller's buffer of `length` units.
void CopyText(const std::u16string& text, WCHAR* buffer, DWORD length) {
  const std::size_t count = std::min<std::size_t>(text.size(), length - 1);
  std::memcpy(buffer, text.data(), count * sizeof(WCHAR));
  buffer[count] = u'\0';
}

// The user's "first name first" preference: the setting "FirstNameFirst", 1 unless it says 0.
DWORD FirstNameFirst() {
  const std::u16string value = CSettingsManager::GetInstance().ReadString("FirstNameFirst");
  if (value.empty()) {
    return 1;
  }
  const std::string text = WideToImageText(value);
  char* end = nullptr;
  const unsigned long number = std::strtoul(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') {
    return 1;
  }
  return number != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

DWORD vorGetItemTextW(DWORD kind, DWORD identifier, WCHAR* buffer, DWORD length) {
  return GuardedCall("vorGetItemTextW", [&]() -> DWORD {
    if (buffer == nullptr || length == 0) {
      return ERROR_INVALID_PARAMETER;
    }
    buffer[0] = u'\0';
    switch (kind) {
      case VOR_ITEM_ERROR_TEXT:
        CopyText(ImageTextToWide(ErrorText(identifier)), buffer, length);
        return 0;
      case VOR_ITEM_CLASS_NAME: {
        std::string name;
        if (!ClassNameText(identifier, &name)) {
          return kNoName;
        }
        CopyText(ImageTextToWide(name), buffer, length);
        return 0;
      }
      default:
        return ERROR_INVALID_PARAMETER;
    }
  });
}

DWORD vorGetItemIcon(DWORD kind, DWORD identifier, HICON* icon, DWORD reserved) {
  return GuardedCall("vorGetItemIcon", [&]() -> DWORD {
    if (icon == nullptr || kind != VOR_ITEM_PART_ICON || identifier > 0xFFFF) {
      return ERROR_INVALID_PARAMETER;
    }
    *icon = 0;
    EnsureVorminaStarted();
    const HICON made = CreatePartTypeIcon(static_cast<WORD>(identifier));
    if (made == 0) {
      return ERROR_VOR_GENERIC;
    }
    *icon = made;
    return 0;
  });
}

DWORD vorGetFrameworkParam(DWORD parameter, void* buffer, DWORD size) {
  return GuardedCall("vorGetFrameworkParam", [&]() -> DWORD {
    if (buffer == nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    switch (parameter) {
      case FP_FIRSTNAME: {
        if (size < sizeof(DWORD)) {
          return ERROR_INSUFFICIENT_BUFFER;
        }
        const DWORD value = FirstNameFirst();
        std::memcpy(buffer, &value, sizeof value);
        return 0;
      }
      case FP_PARAM6: {
        if (size < 1) {
          return ERROR_INSUFFICIENT_BUFFER;
        }
        *static_cast<BYTE*>(buffer) = 0;
        return 0;
      }
      default:
        return ERROR_INVALID_PARAMETER;
    }
  });
}

DWORD vorGetFolderW(DWORD folder, VORFOLDERINFO* info) {
  return GuardedCall("vorGetFolderW", [&]() -> DWORD {
    if (info == nullptr || info->size != sizeof(VORFOLDERINFO)) {
      return ERROR_INVALID_PARAMETER;
    }
    // Hosts here have no folder windows of their own: every folder lives in the main window.
    if ((info->mask & VORFOLDERINFO_WINDOW) != 0) {
      info->window = g_App.GetMainWindow();
    }
    return 0;
  });
}

}  // extern "C"
