// The exported functions of libvorShell and their parameter blocks.
//
// Every export returns a 32-bit error code (0 success) unless said otherwise; the codes are
// Windows codes (87 invalid argument, 8 out of memory, ...), the suite's device codes (11006
// cancelled, 11034 a dialog that ended neither with OK nor Cancel, 11039 no phone can place
// calls) and 0xFFFFFFFF for an unexpected failure inside the module.
//
// A block's first field holds its size in bytes and must equal sizeof the block as compiled
// here: blocks that carry pointers are larger on 64-bit builds than on 32-bit ones. The field
// order is the same on every build, and on 32-bit builds the offsets are those of the suite's
// original 32-bit layout (checked below).
//
// Handles (windows, device folders, data sources) are the suite's 32-bit handle values; 0 is
// none. Wide texts are UTF-16 (WCHAR is char16_t); narrow texts are in the locale's character
// set.
#pragma once

#include <cstddef>

#include "platform/win/WinTypes.h"

// ---- Dial (shellDialW / shellDialA) -------------------------------------------------------

inline constexpr DWORD SHELLDIAL_MONITOR = 0x1;  // follow the call the phone reports instead of dialling
inline constexpr DWORD SHELLDIAL_DIALNOW = 0x2;  // start dialling as soon as the dialog opens
inline constexpr std::size_t SHELLDIAL_TEXT_LENGTH = 260;

struct SHELLDIALINFOW {
  DWORD cbSize;      // sizeof(SHELLDIALINFOW), 1060
  DWORD dwFlags;     // SHELLDIAL_*
  DWORD dwSourceId;  // source to preselect; the first listed one when it is not listed
  DWORD hFolder;     // device folder whose window owns the dialog, or 0
  HWND hwndOwner;    // owner window, used when hFolder is 0
  WCHAR szName[SHELLDIAL_TEXT_LENGTH];    // contact name, zero-terminated
  WCHAR szNumber[SHELLDIAL_TEXT_LENGTH];  // number, zero-terminated; one ending in '#' is a USSD request
};
static_assert(sizeof(SHELLDIALINFOW) == 1060);
static_assert(offsetof(SHELLDIALINFOW, szName) == 20);
static_assert(offsetof(SHELLDIALINFOW, szNumber) == 540);

struct SHELLDIALINFOA {
  DWORD cbSize;  // sizeof(SHELLDIALINFOA), 540
  DWORD dwFlags;
  DWORD dwSourceId;
  DWORD hFolder;
  HWND hwndOwner;
  CHAR szName[SHELLDIAL_TEXT_LENGTH];  // in the locale's character set
  CHAR szNumber[SHELLDIAL_TEXT_LENGTH];
};
static_assert(sizeof(SHELLDIALINFOA) == 540);
static_assert(offsetof(SHELLDIALINFOA, szNumber) == 280);

// ---- Send SMS (shellSendSMSW / shellSendSMSA) ---------------------------------------------

inline constexpr DWORD SHELLSMS_CENTERED = 0x1;     // the second dialog form, centred on the screen
inline constexpr DWORD SHELLSMS_CONCATENATE = 0x2;  // long texts go as concatenated parts

template <typename Char>
struct SHELLSMSINFO_T {
  DWORD cbSize;                 // sizeof the block
  DWORD dwFlags;                // SHELLSMS_*
  DWORD dwRepeat;               // times the whole batch is sent; 0 sends nothing
  const Char* const* ppNumbers; // dwNumberCount zero-terminated number entries
  DWORD dwNumberCount;          // must not be 0
  const Char* pszText;          // the message text
  DWORD dwReserved;             // not read
  HWND hwndOwner;               // owner window, or 0
  DWORD dwFirstOctet;           // only the low byte is read: first octet of every submit record
  const BYTE* pValidityPeriod;  // as many bytes as the first octet's validity format needs, or null
  DWORD dwFlash;                // only the low byte is read: non-zero sends a flash message
  DWORD dwSourceId;             // data source to send through
  const Char* pszServiceCentre; // service-centre number, or null for the phone's own
};
using SHELLSMSINFOW = SHELLSMSINFO_T<WCHAR>;
using SHELLSMSINFOA = SHELLSMSINFO_T<CHAR>;
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SHELLSMSINFOW) == 52);
static_assert(offsetof(SHELLSMSINFOW, dwNumberCount) == 16);
static_assert(offsetof(SHELLSMSINFOW, hwndOwner) == 28);
static_assert(offsetof(SHELLSMSINFOW, pszServiceCentre) == 48);
#endif

// ---- Install an application (shellInstallAppW / shellInstallAppA) ------------------------

template <typename Char>
struct SHELLINSTALLINFO_T {
  const Char* pszPath;  // the application file on the PC, or null
  // Passed through to the device file-system library unchanged.
  DWORD dwValue1;
  DWORD dwValue2;
  DWORD dwValue3;
  DWORD dwValue4;
};
using SHELLINSTALLINFOW = SHELLINSTALLINFO_T<WCHAR>;
using SHELLINSTALLINFOA = SHELLINSTALLINFO_T<CHAR>;
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SHELLINSTALLINFOW) == 20);
#endif

// ---- Pick from the phonebooks (shellPhonebookBrowseW) ------------------------------------

inline constexpr DWORD SHELLPB_SINGLEPICK = 0x01;  // one row, double click ends the dialog; numbers shown
inline constexpr DWORD SHELLPB_EMAILS = 0x02;      // e-mail parts are shown
inline constexpr DWORD SHELLPB_NOTES = 0x04;       // note parts are shown
inline constexpr DWORD SHELLPB_NUMBERS = 0x40;     // number parts are shown; keeps the dialog's title

struct SHELLPHONEBOOKBROWSEINFO {
  DWORD cbSize;      // sizeof the block
  DWORD dwFlags;     // SHELLPB_*
  DWORD hFolder;     // device folder whose window owns the dialog, or 0
  HWND hwndOwner;    // used when hFolder is 0
  WCHAR* pBuffer;    // in and out: zero-terminated texts, the list ended by an empty text
  DWORD cchBuffer;   // length of pBuffer in characters
  DWORD dwSourceId;  // the source shown first, or 0
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SHELLPHONEBOOKBROWSEINFO) == 28);
static_assert(offsetof(SHELLPHONEBOOKBROWSEINFO, pBuffer) == 16);
#endif

// ---- Pick a place on the PC or a phone (shellBrowseForFolderW / shellBrowseForFolderA) ----

inline constexpr DWORD SHELLBFF_PCSHELL = 0x001;        // the PC's folders, from the desktop node
inline constexpr DWORD SHELLBFF_PHONES = 0x002;         // the phones' file systems
inline constexpr DWORD SHELLBFF_FILES = 0x004;          // files as well as folders
inline constexpr DWORD SHELLBFF_CONFIRMOVERWRITE = 0x010;  // ask before an existing phone file is chosen
inline constexpr DWORD SHELLBFF_RENAME = 0x020;         // phone files and folders may be renamed
inline constexpr DWORD SHELLBFF_NOBUSYPHONES = 0x040;   // refuse phones that are busy or disconnected
inline constexpr DWORD SHELLBFF_NODELETE = 0x080;       // no Delete or F2 keys
inline constexpr DWORD SHELLBFF_ONEPHONE = 0x100;       // only the phone the tree was given

template <typename Char>
struct SHELLBROWSEFOLDERINFO_T {
  DWORD cbSize;      // sizeof the block
  DWORD dwFlags;     // SHELLBFF_*
  DWORD hFolder;     // used only to find the owner window when hwndOwner is 0
  HWND hwndOwner;    // owner window, or 0
  DWORD dwReserved;  // not read
  Char* pszPath;     // in: the initial path; out (on 0): the chosen path
  DWORD cchPath;     // length of pszPath in units (bytes for the narrow form)
};
using SHELLBROWSEFOLDERINFOW = SHELLBROWSEFOLDERINFO_T<WCHAR>;
using SHELLBROWSEFOLDERINFOA = SHELLBROWSEFOLDERINFO_T<CHAR>;
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SHELLBROWSEFOLDERINFOW) == 28);
static_assert(offsetof(SHELLBROWSEFOLDERINFOW, pszPath) == 20);
#endif

// ---- The exports ---------------------------------------------------------------------------

#if defined(VORSHELL_BUILDING_MODULE)
#define VORSHELL_API __attribute__((visibility("default")))
#else
#define VORSHELL_API
#endif

extern "C" {

// Start and stop; every shellInitLibrary is matched by one shellFreeLibrary. Only the first
// start does work and only the stop that balances it tears down.
VORSHELL_API DWORD shellInitLibrary();
VORSHELL_API DWORD shellFreeLibrary();
// 1 when the host may shut down, 0 when the user wants to keep device files open for editing.
// Also exported under the name "_shellQueryShutdown@0" (look it up with dlsym).
VORSHELL_API int shellQueryShutdown();

VORSHELL_API DWORD shellDialW(SHELLDIALINFOW* info);
VORSHELL_API DWORD shellDialA(SHELLDIALINFOA* info);

VORSHELL_API DWORD shellSendSMSW(SHELLSMSINFOW* info);
VORSHELL_API DWORD shellSendSMSA(SHELLSMSINFOA* info);

// Opens a file in the PC application registered for it. With a data source the file is a
// device path: it is copied to the PC, and saved changes are offered to be written back.
// Without one (source 0) the file is a PC path. parameters and directory may be null.
VORSHELL_API DWORD shellExecuteW(DWORD source, HWND owner, LPCWSTR operation, LPCWSTR file,
                                 LPCWSTR parameters, LPCWSTR directory);
VORSHELL_API DWORD shellExecuteA(DWORD source, HWND owner, LPCSTR operation, LPCSTR file,
                                 LPCSTR parameters, LPCSTR directory);

VORSHELL_API DWORD shellInstallAppW(DWORD source, SHELLINSTALLINFOW* info, HWND owner);
VORSHELL_API DWORD shellInstallAppA(DWORD source, SHELLINSTALLINFOA* info, HWND owner);

VORSHELL_API DWORD shellPhonebookBrowseW(SHELLPHONEBOOKBROWSEINFO* info);

VORSHELL_API DWORD shellBrowseForFolderW(SHELLBROWSEFOLDERINFOW* info);
VORSHELL_API DWORD shellBrowseForFolderA(SHELLBROWSEFOLDERINFOA* info);

}  // extern "C"

// The dynamic symbol name of the shutdown query.
inline constexpr const char* kShellQueryShutdownSymbol = "_shellQueryShutdown@0";
