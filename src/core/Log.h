// The module's log lines, written through the suite's event log.
//
// Formats are printf-style with the Windows meaning of string conversions (see
// suite/support/EventLog.h): in a narrow format %s is const char* and %S a const WCHAR*.
// Codes are printed as "0x%08X".
#pragma once

#include <cstddef>

#include "platform/win/WinTypes.h"

inline constexpr int LOG_LEVEL_INTERNAL = 1;
inline constexpr int LOG_LEVEL_ERROR = 2;
inline constexpr int LOG_LEVEL_WARNING = 3;
inline constexpr int LOG_LEVEL_TRACE = 6;

void TraceLog(const char* format, ...);          // level 6
void TraceLog(const WCHAR* format, ...);
void ErrorLog(const char* format, ...);          // level 2
void ErrorLog(const WCHAR* format, ...);
void WarningLog(const char* format, ...);        // level 3
// Level 1: "Internal error occured in %s::%s".
void LogInternalError(const char* moduleName, const char* functionName);
// Level 2: "Unable to allocate %u bytes, file \"%s\" line %u"; callers then report 8.
void LogAllocationFailure(std::size_t size, const char* file, unsigned line);
#define VOR_LOG_ALLOC_FAILURE(size) LogAllocationFailure((size), __FILE__, __LINE__)

// While one lives on a thread, identical lines logged one after another there collapse into one
// line with " (N times)" after the text (the event log's repeat scope). One decode of a stream
// holds one, so damage met in every record is logged once with its count.
// Inline: a decoder opens one per stream, and the scope is all it costs while nothing is
// logged.
void basBeginLogRepeats() noexcept;  // suite/support/EventLog.h
void basEndLogRepeats() noexcept;
class CLogRepeats {
public:
  CLogRepeats() noexcept { basBeginLogRepeats(); }
  ~CLogRepeats() { basEndLogRepeats(); }
  CLogRepeats(const CLogRepeats&) = delete;
  CLogRepeats& operator=(const CLogRepeats&) = delete;
};

// The module's name in log lines.
inline constexpr const char* kModuleName = "vorShell.dll";
