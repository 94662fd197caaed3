// The byte layouts the phone side produces and consumes for the call and USSD classes, all
// integers little-endian:
//   call record: session, state, start, end (seconds since 1970 UTC, 0xFFFFFFFF = not set),
//                N, then N UTF-16 units of the number;
//   USSD record: signature 0xDEAD056B, then items of 4-byte tag, 4-byte length, value
//                (tag 1 text as UTF-16 units, tag 3 a 32-bit value, tag 2 a 64-bit value).
// The decoders never read past the input and never allocate more than the input holds.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr DWORD kTimeNotSet = 0xFFFFFFFFu;
inline constexpr DWORD kUssdSignature = 0xDEAD056Bu;

// Call states and the commands written into the state field.
inline constexpr DWORD kCallStateIdle = 0;
inline constexpr DWORD kCallStateDialing = 1;
inline constexpr DWORD kCallStateConnecting = 2;
inline constexpr DWORD kCallStateActive = 3;
inline constexpr DWORD kCallStateIncoming = 6;
inline constexpr DWORD kCallCommandDial = 9;
inline constexpr DWORD kCallCommandAnswer = 11;
inline constexpr DWORD kCallCommandReject = 12;
inline constexpr DWORD kCallCommandHangUp = 13;

struct SCallRecord {
  DWORD session = 0;
  DWORD state = kCallStateIdle;
  DWORD start = kTimeNotSet;
  DWORD end = kTimeNotSet;
  std::u16string number;
};

std::vector<BYTE> EncodeCallRecord(const SCallRecord& record);
// ERROR_INVALID_DATA when the bytes are shorter than the record they announce.
[[nodiscard]] DWORD DecodeCallRecord(const std::vector<BYTE>& bytes, SCallRecord* record);

struct SUssdRecord {
  std::u16string text;
  DWORD value32 = 0;
  std::uint64_t value64 = 0xFFFFFFFFFFFFFFFFull;
};

std::vector<BYTE> EncodeUssdRecord(const SUssdRecord& record);
// ERROR_INVALID_DATA for a wrong signature or an item longer than what follows; unknown
// items are skipped.
[[nodiscard]] DWORD DecodeUssdRecord(const std::vector<BYTE>& bytes, SUssdRecord* record);
