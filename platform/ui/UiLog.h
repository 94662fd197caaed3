// Where platform/ui reports what goes wrong inside window procedures, timers and dialogs.
//
// platform/ui sits below the suite's event log, so it writes through a sink the suite
// installs; until then lines at level 2 or below (errors) go to stderr, and more when
// VORSHELL_LOG_LEVEL asks for it.
#pragma once

using UiLogSink = void (*)(int level, const char* line);

// Null restores the stderr default.
void vorSetUiLogSink(UiLogSink sink);
// printf-style, one line per call.
void vorUiLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The internal-error line of a boundary that caught an exception.
void vorUiLogInternalError(const char* className, const char* function);
