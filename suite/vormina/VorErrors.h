// Error codes of the suite's device libraries that callers act on. Windows codes pass
// through these libraries unchanged (platform/win/WinError.h).
#pragma once

#include "platform/win/WinError.h"

inline constexpr DWORD VOR_E_NO_SUCH_CLASS = 11004;     // the data source has no such class
inline constexpr DWORD VOR_E_CANCELLED = 11006;         // cancelled by the user or by vorTerminateSourceOp
inline constexpr DWORD VOR_E_CACHE_STEP_END = 11009;    // ends a cache step
inline constexpr DWORD VOR_E_DIALOG_FAILED = 11034;     // a dialog ended neither with OK nor Cancel
inline constexpr DWORD VOR_E_NO_CALLABLE_SOURCE = 11039;
inline constexpr DWORD VOR_E_SHELLEXEC_BASE = 19950;    // 19950 + n: a shell-execute result n <= 32
inline constexpr DWORD VOR_E_UNSUPPORTED_PARAM = ERROR_UNKNOWN_PROPERTY;  // 1608

// Codes of the phone-image backend (added with it).
inline constexpr DWORD VOR_E_NO_SUCH_SOURCE = 55;       // ERROR_DEV_NOT_EXIST: no source of that id
inline constexpr DWORD VOR_E_NO_SUCH_STREAM = 1168;     // ERROR_NOT_FOUND: beyond the class's streams
inline constexpr DWORD VOR_E_BUSY = 170;                // ERROR_BUSY: the phone is in a call already
inline constexpr DWORD VOR_E_NOT_AN_IMAGE = 11060;      // the file is not a phone image
inline constexpr DWORD VOR_E_IMAGE_VERSION = 11061;     // a phone image of another schema version
// The phone's installer refused an application (ERROR_INSTALL_FAILURE); the log says why.
inline constexpr DWORD VOR_E_INSTALL_REFUSED = 1603;
// The phone is connected but cannot be used yet (ERROR_NOT_READY): an Android phone that has
// not allowed USB debugging for this computer, or is offline.
inline constexpr DWORD VOR_E_NOT_READY = 21;

// Codes of the modem provider.
inline constexpr DWORD VOR_E_NETWORK_REFUSED = 11070;   // the phone or its network refused the request
inline constexpr DWORD VOR_E_MODEM_NOT_READY = 11071;   // the modem is switched off or not in a network
