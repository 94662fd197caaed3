// How the exports turn the end of a modal dialog into their result, and what a dialog export
// does while its dialog is not part of the build.
#pragma once

#include <cstdint>

#include "platform/win/WinTypes.h"

// IDOK gives okResult, IDCANCEL gives 11006, any other end gives otherResult.
[[nodiscard]] DWORD MapDialogEnd(std::intptr_t endCode, DWORD okResult, DWORD otherResult);

// Logs "<export>(): the <dialog> dialog is not available in this build" and returns 120
// (ERROR_CALL_NOT_IMPLEMENTED), so a caller never mistakes a missing dialog for a result.
[[nodiscard]] DWORD ReportMissingDialog(const char* exportName, const char* dialogName);
