/*
 * Builds the error box from two independent parts, the message text and the help link, both
 * derived from the same code, and shows them with vorMessageBoxW. The text comes from a string
 * resource filled with the device library's wording.
 */
#include "src/core/ShowErrorBox.h"

#include <cstdio>

#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/Support.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace {

constexpr WORD kLanguageCzech = 1029;
constexpr DWORD kShellExecuteCodeLast = VOR_E_SHELLEXEC_BASE + 32;
constexpr std::size_t kErrorTextLength = 260;

std::u16string AsciiToWide(const char* text) {
  std::u16string out;
  for (; *text != '\0'; ++text) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // wrong UTF-16 unit.
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  }
  return out;
}

}  // namespace

std::u16string BuildErrorHelpLink(DWORD code) {
  std::u16string host = CSettingsManager::GetInstance().ReadString("HelpHost");
  if (host.empty()) {
    return {};
  }
  // The path added below starts with '/', so a host ending in "//" must lose both slashes first.
  while (!host.empty() && host.back() == u'/') {
    host.pop_back();
  }
  const char* language = basGetLanguage() == kLanguageCzech ? "cz" : "en";
  char query[128];
  std::snprintf(query, sizeof query, "/redirect/?to=USERGUIDE&LANG=%s&KEY=%s&ERROR=%d", language, "",
                static_cast<int>(code));
  return host + AsciiToWide(query);
}

std::u16string BuildErrorBoxText(UINT messageId, DWORD code) {
  WCHAR errorText[kErrorTextLength] = {};
  // A failed lookup leaves an empty text, so the box still appears with its message and code.
  if (vorGetItemTextW(VOR_ITEM_ERROR_TEXT, code, errorText, kErrorTextLength) != 0) {
    errorText[0] = 0;
  }
  errorText[kErrorTextLength - 1] = 0;

  const LPCWSTR appName = basGetFullAppName(0);
  // The application name goes in before the device text, so a "%APPNAME%" inside the device text
  // stays as it is.
  const std::u16string format =
      ReplaceAppName(vorLoadString(GetModuleResourceHandle(), messageId), appName != nullptr ? appName : u"");
  std::u16string text = FormatTextMessage(format, {std::u16string_view(errorText)});

  DWORD shown = code;
  // Code 19952, for example, is shown as " (00000002)"; the help link still carries 19952.
  if (shown >= VOR_E_SHELLEXEC_BASE && shown <= kShellExecuteCodeLast) {
    shown -= VOR_E_SHELLEXEC_BASE;
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, " (%08X)", shown);
  return text + AsciiToWide(suffix);
}

int ShowErrorBox(HWND owner, UINT messageId, DWORD code, bool withHelpLink) {
  const std::u16string text = BuildErrorBoxText(messageId, code);
  const std::u16string link = BuildErrorHelpLink(code);
  const UINT type = withHelpLink ? (MB_VOR_HELPLINK | MB_ICONERROR) : MB_ICONERROR;
  // The link is passed even without withHelpLink, which changes only the box type; an empty link
  // becomes null.
  return vorMessageBoxW(owner, text.c_str(), nullptr, type, link.empty() ? nullptr : link.c_str());
}
