// The suite's settings: window positions and input histories under numeric keys, kept in an
// INI file under the XDG config folder ($XDG_CONFIG_HOME/vorshell/vorshell.ini). Unknown or
// damaged values read as absent.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

enum ESettingsKeys : UINT {
  SK_PHONEBOOK_BROWSE_RECT = 1913,
  SK_FOLDER_BROWSE_RECT = 1916,
  SK_DIAL_HISTORY = 2007,
  SK_PHONEBOOK_SEARCH_HISTORY = 2008,
};

class CSettingsManager {
public:
  static CSettingsManager& GetInstance();

  // The codes: 0, ERROR_PATH_NOT_FOUND (3) without a config folder, ERROR_ACCESS_DENIED (5)
  // or ERROR_FILE_CORRUPT (1392) for a settings file that cannot be written or read, 8 out of
  // memory.
  // 0 when the key holds a stored rectangle, non-zero otherwise (rect untouched then).
  [[nodiscard]] DWORD ReadRect(ESettingsKeys key, RECT& rect);
  [[nodiscard]] DWORD WriteRect(ESettingsKeys key, const RECT& rect);
  // 0 and the list (possibly empty) when the key holds one, non-zero otherwise.
  [[nodiscard]] DWORD ReadStringList(ESettingsKeys key, std::vector<std::u16string>& list);
  [[nodiscard]] DWORD WriteStringList(ESettingsKeys key, const std::vector<std::u16string>& list);
  // Free-form settings of the suite (help host, file handler, phones folder, opener command).
  std::u16string ReadString(const char* name, const std::u16string& fallback = {});
  [[nodiscard]] DWORD WriteString(const char* name, const std::u16string& value);

private:
  CSettingsManager() = default;
};
