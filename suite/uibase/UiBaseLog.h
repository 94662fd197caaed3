// platform/ui's log lines go to the suite's event log once the user-interface base library
// is in use.
#pragma once

void EnsureUiLogToEventLog();
