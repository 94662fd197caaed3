// The suite's event log: one line per call.
//
// Lines go to a file under the XDG state folder ($XDG_STATE_HOME/vorshell/vorshell.log) and,
// when VORSHELL_LOG_LEVEL is set to a number, lines of that level or lower also go to stderr.
// Levels: 1 internal errors, 2 errors, 3 warnings, 6 traces.
//
// Formats are printf-style with the Windows meaning of string conversions:
//   narrow format: %s is const char*, %S and %ls are const WCHAR*;
//   wide format:   %s and %ls are const WCHAR*, %S and %hs are const char*.
// Everything else (%d %u %x %X %08X %p %c %%, widths, precision, l/ll/z/h) is as in C.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include "platform/win/WinTypes.h"

void basLogEvent(int level, const char* format, ...);
void basLogEvent(int level, const WCHAR* format, ...);
void basLogEventList(int level, const char* format, va_list args);
void basLogEventList(int level, const WCHAR* format, va_list args);

// Formats as basLogEvent does, without writing anything (UTF-8 result).
std::string basFormatList(const char* format, va_list args);
std::string basFormatList(const WCHAR* format, va_list args);

// Test and host hook: every line (UTF-8, without its trailing newline) is also handed to the
// sink. Pass an empty function to remove it. The sink runs on the logging thread and must not
// log itself.
using LogSink = std::function<void(int level, const std::string& line)>;
void basSetLogSink(LogSink sink);
