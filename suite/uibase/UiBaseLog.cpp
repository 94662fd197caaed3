/*
 * Connects the UI log to the event log once per process, however many threads call.
 */
#include "suite/uibase/UiBaseLog.h"

#include <mutex>

#include "platform/ui/UiLog.h"
#include "suite/support/EventLog.h"

namespace {

void ToEventLog(int level, const char* line) { basLogEvent(level, "%s", line); }

}  // namespace

void EnsureUiLogToEventLog() {
  static std::once_flag once;
  std::call_once(once, [] { vorSetUiLogSink(&ToEventLog); });
}
