/*
 * Translates daemon call states into the module's and folds them into a call record, which is
 * frozen once its end time is set.
 */
#include "suite/vormina/modems/ModemCallState.h"

DWORD ModuleCallState(int modemState) {
  switch (modemState) {
    case kModemCallDialing:
      return kCallStateDialing;
    case kModemCallRingingOut:
      return kCallStateConnecting;
    case kModemCallRingingIn:
    case kModemCallWaiting:
      return kCallStateIncoming;
    case kModemCallActive:
    case kModemCallHeld:  // the module has no held state: the call is still on
      return kCallStateActive;
    case kModemCallTerminated:
      return kCallStateIdle;
    default:
      return kCallStateUnchanged;
  }
}

bool IsCallGoingOn(const SCallRecord& record) {
  return record.state == kCallStateDialing || record.state == kCallStateConnecting ||
         record.state == kCallStateActive || record.state == kCallStateIncoming;
}

// Active at 100 sets start to 100; held at 130 maps to active again, so nothing changes and the
// answer is false; terminated at 160 sets end to 160. A call never answered ends with its start
// still unset.
bool ApplyModemCallState(SCallRecord& record, int modemState, DWORD nowSeconds) {
  const DWORD state = ModuleCallState(modemState);
  if (state == kCallStateUnchanged || record.end != kTimeNotSet) {
    return false;
  }
  const SCallRecord before = record;
  record.state = state;
  if (state == kCallStateActive && record.start == kTimeNotSet) {
    record.start = nowSeconds;
  }
  if (state == kCallStateIdle) {
    record.end = nowSeconds;
  }
  return record.state != before.state || record.start != before.start || record.end != before.end;
}
