/*
 * Formats each message into a fixed buffer and hands the line to the installed sink or, without
 * one, to stderr, filtered by level.
 */
#include "platform/ui/UiLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<UiLogSink> g_sink{nullptr};

int StderrLevel() {
  const char* value = std::getenv("VORSHELL_LOG_LEVEL");
  if (value == nullptr || *value == '\0') return 2;
  // Text that is not a number reads as 0, which silences level 1 and up.
  return std::atoi(value);
}

}  // namespace

void vorSetUiLogSink(UiLogSink sink) { g_sink.store(sink); }

void vorUiLog(int level, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Loaded once, so the sink tested is the sink called even when another thread replaces it.
  if (const UiLogSink sink = g_sink.load()) {
    sink(level, line);
    return;
  }
  if (level <= StderrLevel()) std::fprintf(stderr, "vorshell[%d]: %s\n", level, line);
}

void vorUiLogInternalError(const char* className, const char* function) {
  vorUiLog(1, "Internal error occured in %s::%s", className, function);
}
