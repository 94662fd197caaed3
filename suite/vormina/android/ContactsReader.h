// Reads the data rows of a phone's contacts from the contacts provider, through the phone's
// shell (`content query` on content://com.android.contacts/data).
//
// Normally three commands: the ids of the rows, the ids of rows that hold the text "NULL"
// (which the provider prints like a missing value), and all rows. Rows the output does not
// cut with certainty are asked for again one by one (see ContactQueryOutput.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "suite/vormina/android/ContactQueryOutput.h"
#include "suite/vormina/android/IDeviceShell.h"

inline constexpr const char* kContactsDataUri = "content://com.android.contacts/data";

// The kinds of data rows read; rows of other kinds (group memberships, data of other apps)
// are not asked for.
const std::vector<std::string>& ContactMimetypes();

// The rows in ascending id order. A row that cannot be read with certainty even alone is left
// out with a log line; the result is still 0. A failing command gives its code.
[[nodiscard]] DWORD ReadContactRows(IDeviceShell& shell, std::vector<SContactDataRow>& rows);

// How many rows are asked for again at most, one by one: a crafted contact list must not
// turn one read into thousands of commands.
inline constexpr std::size_t kMaxRowsAskedAgain = 64;
