// The suite's event log: one line per call.
//
// Lines go to a file under the XDG state folder ($XDG_STATE_HOME/vorshell/vorshell.log, made
// private to the user) and, when VORSHELL_LOG_LEVEL is set to a number, lines of that level
// or lower also go to stderr. Levels: 1 internal errors, 2 errors, 3 warnings, 6 traces.
// A file line reads "<local date> <time>.<ms> [<pid>:<tid>] <level> <text>". The text loses
// its trailing line ends, and any other control character in it becomes a space, so a text
// from a phone cannot start a line of its own. Strings are written as UTF-8; malformed
// input shows as U+FFFD. %n writes nothing (its argument is skipped). Logging never throws
// and never blocks on a sink that logs itself.
//
// The file is capped: a line that would take it past VORSHELL_LOG_MAX_BYTES (8 MiB when unset,
// at least 4096) first renames it to vorshell.log.1, replacing the older one, and starts a new
// file; so the log never takes more than twice the cap.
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

// Test and host hook: the text of every line (UTF-8, as written after the prefix) is also
// handed to the sink. Pass an empty function to remove it; once basSetLogSink returns, the
// old sink is no longer running. The sink runs on the logging thread; lines it logs itself
// reach the file but not the sink again. It must not call basSetLogSink.
using LogSink = std::function<void(int level, const std::string& line)>;
void basSetLogSink(LogSink sink);

// While one is open on a thread, identical lines that thread logs one after another (same level
// and text) collapse into one line: the text followed by " (N times)" when it came N > 1 times.
// A run is written when a different line comes or the scope ends, so a decoder that meets the
// same damage in every record of a stream logs it once. Scopes nest; each end writes the run
// held so far.
void basBeginLogRepeats() noexcept;
void basEndLogRepeats() noexcept;
class CLogRepeatScope {
public:
  CLogRepeatScope() noexcept { basBeginLogRepeats(); }
  ~CLogRepeatScope() { basEndLogRepeats(); }
  CLogRepeatScope(const CLogRepeatScope&) = delete;
  CLogRepeatScope& operator=(const CLogRepeatScope&) = delete;
};
