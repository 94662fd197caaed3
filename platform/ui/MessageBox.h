// Message boxes with the Windows button and icon sets.
//
// Who answers, in this order: the automation hook; the VORSHELL_MSGBOX_ANSWER environment
// variable ("ok", "cancel", "abort", "retry", "ignore", "yes", "no", "tryagain", "continue",
// or the answer's number); a person, when there is a display; otherwise the box's default
// button (MB_DEFBUTTONn, the first one unless told), with the text written to stderr, so a box
// never hangs a process that nobody watches. An answer that is not one of the box's buttons
// is not taken: the default button answers instead and the refusal is logged.
//
// A box shown to a person runs a nested event loop (see CDialog.h on re-entrancy). Called on
// another thread with an owner window, the box is shown on the owner's thread as a sent
// message would be; called on another thread without one, the default button answers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = MB_ICONERROR;
inline constexpr UINT MB_ICONSTOP = MB_ICONERROR;
inline constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// As MessageBoxW, with a link under the text (the help page of an error). Null or empty: none.
int vorMessageBoxWithLink(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR link);

// Answers every box instead of showing it; return one of the box's buttons. An empty
// function removes it. Called on the thread that asked for the box; what it throws is caught
// and logged, and the default button answers.
using MessageBoxHook =
    std::function<int(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The buttons of a box type, left to right (MB_OK: IDOK; MB_YESNOCANCEL: IDYES, IDNO,
// IDCANCEL ...); an unknown type has the buttons of MB_OK.
std::vector<int> vorMessageBoxButtons(UINT type);
int vorMessageBoxDefaultButton(UINT type);
// 0 for a text that names no answer.
int vorParseMessageBoxAnswer(std::string_view answer);
