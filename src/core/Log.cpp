/*
 * Hands each printf-style message to the suite's event log at the level its function stands for.
 * The variadic functions pass their arguments on as a va_list to basLogEventList, while the two
 * fixed messages go through basLogEvent directly.
 */
#include "src/core/Log.h"

#include <cstdarg>
#include <cstring>

#include "suite/support/EventLog.h"

namespace {

// Source paths are long and say where the build ran; the file name is what a reader needs.
const char* BaseName(const char* path) {
  if (path == nullptr) {
    return "";
  }
  // Only '/' separates: "src/core/Log.cpp" gives "Log.cpp", and a path without a slash comes back
  // whole. The result points into path, so it lives only as long as path does.
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

void TraceLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(LOG_LEVEL_TRACE, format, args);
  va_end(args);
}

void TraceLog(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(LOG_LEVEL_TRACE, format, args);
  va_end(args);
}

void ErrorLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(LOG_LEVEL_ERROR, format, args);
  va_end(args);
}

void ErrorLog(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(LOG_LEVEL_ERROR, format, args);
  va_end(args);
}

void WarningLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  basLogEventList(LOG_LEVEL_WARNING, format, args);
  va_end(args);
}

void LogInternalError(const char* moduleName, const char* functionName) {
  // A null name is logged as empty text, since %s needs a valid pointer.
  basLogEvent(LOG_LEVEL_INTERNAL, "Internal error occured in %s::%s", moduleName != nullptr ? moduleName : "",
              functionName != nullptr ? functionName : "");
}

void LogAllocationFailure(std::size_t size, const char* file, unsigned line) {
  basLogEvent(LOG_LEVEL_ERROR, "Unable to allocate %u bytes, file \"%s\" line %u", static_cast<unsigned>(size),
              BaseName(file), line);
}

