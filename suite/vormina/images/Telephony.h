// The live classes of a phone image: the call class and the command class follow a call
// through its states, the USSD class answers requests from the image, and the SMS outbox
// keeps every committed record as a sent message.
//
// A call lives in the image's calls table, so every process that has the source open sees
// it; its timings are image settings (call.dial_ms, call.connect_ms, call.ring_ms,
// call.active_ms), and any process with the source open moves it on (Advance). Ring events
// written by the image tool are claimed by exactly one process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/DeviceRecords.h"

namespace telephony {

// Defaults of the timing settings, in milliseconds.
inline constexpr std::int64_t kDefaultDialMs = 1500;
inline constexpr std::int64_t kDefaultConnectMs = 2000;
inline constexpr std::int64_t kDefaultRingMs = 30000;

// Classes whose streams are the phone's behaviour rather than stored records.
bool IsLiveClass(DWORD classId);
// Live classes read from the image instead of the streams table.
bool IsLiveRead(DWORD classId);

[[nodiscard]] DWORD StreamCount(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD* count);
[[nodiscard]] DWORD Read(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD stream,
                         std::vector<BYTE>& data);
// A committed stream of a live class: a call command, a USSD request or an SMS to send.
[[nodiscard]] DWORD Commit(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD stream,
                           const std::vector<BYTE>& data);

// The current call of a source (the idle record when it never had one).
[[nodiscard]] DWORD CurrentCall(CPhoneImage& image, std::int64_t source, SCallRecord* call);

// Moves due calls on and claims ring events for the given sources; *changed tells whether
// anything was written.
[[nodiscard]] DWORD Advance(CPhoneImage& image, const std::vector<std::int64_t>& sources, std::int64_t nowMs,
                            bool* changed);
// The time of the next due transition among the sources (0 when none is pending).
std::int64_t NextDeadlineMs(CPhoneImage& image, const std::vector<std::int64_t>& sources);

// Writes a ring event for the source (the image tool's `ring`).
[[nodiscard]] DWORD InjectRing(CPhoneImage& image, std::int64_t source, const std::string& number);

}  // namespace telephony
