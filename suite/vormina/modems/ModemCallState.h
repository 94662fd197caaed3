// How a ModemManager call becomes the call record the module follows.
//
// ModemManager's states (unknown 0, dialing 1, ringing-out 2, ringing-in 3, active 4, held 5,
// waiting 6, terminated 7) map to the module's dialling 1, connecting 2, incoming 6,
// active 3 and idle 0. The daemon polls the modem, so states may be skipped (0 -> 1 -> 4,
// 3 -> 7): each change is applied on its own, the start time is taken at the first active
// state and the end time at the end, both from the PC clock.
#pragma once

#include "suite/vormina/DeviceRecords.h"

inline constexpr int kModemCallUnknown = 0;
inline constexpr int kModemCallDialing = 1;
inline constexpr int kModemCallRingingOut = 2;
inline constexpr int kModemCallRingingIn = 3;
inline constexpr int kModemCallActive = 4;
inline constexpr int kModemCallHeld = 5;
inline constexpr int kModemCallWaiting = 6;
inline constexpr int kModemCallTerminated = 7;

inline constexpr int kModemCallDirectionIncoming = 1;
inline constexpr int kModemCallDirectionOutgoing = 2;

// The module's state for a ModemManager state; `unchanged` when the state says nothing new
// (unknown, or a value this version does not know).
inline constexpr DWORD kCallStateUnchanged = 0xFFFFFFFFu;
DWORD ModuleCallState(int modemState);

// Applies one state change to a record. A record that has ended stays ended: a late change
// of a finished call never brings it back. True when the record changed.
bool ApplyModemCallState(SCallRecord& record, int modemState, DWORD nowSeconds);

// Whether a record is a call that is still going on.
bool IsCallGoingOn(const SCallRecord& record);
