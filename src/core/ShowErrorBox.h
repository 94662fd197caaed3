// The message box that dialogs show for a device error.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// Shows the string resource `messageId` (a format taking the device library's text for `code`)
// with " (%08X)" of the code appended, an error icon and a help link to the user guide. Codes
// made from a shell-execute result (19950..19982) are shown as that result. `withHelpLink` adds
// MB_VOR_HELPLINK to the box type. Returns the button pressed.
int ShowErrorBox(HWND owner, UINT messageId, DWORD code, bool withHelpLink);

// The parts of the box, for callers that show it differently and for tests.
// The help link: the "HelpHost" setting (scheme and host, e.g. "https://help.example.org")
// followed by "/redirect/?to=USERGUIDE&LANG=<cz|en>&KEY=&ERROR=<code in decimal>". Empty when
// no help host is set.
std::u16string BuildErrorHelpLink(DWORD code);
// The message text as described at ShowErrorBox.
std::u16string BuildErrorBoxText(UINT messageId, DWORD code);
