// The SMS record as the SMS classes carry it (little-endian): a 16-bit type, a 16-bit state,
// the TS 23.040 first octet, then by type
//   submit (2):        service centre, number, message reference, PID, DCS, validity bytes
//                      (0, 1, 7 or 8 by the first octet's bits 3-4), header, text;
//   status report (3): service centre, number, message reference, report time + zone,
//                      message time + zone, status;
// and extensions (16-bit type, 16-bit size, data) up to the end. A number is a 32-bit type and
// a string; a string a 32-bit count of UTF-16 units and the units; the header a 32-bit byte
// count and the bytes. The decoder never reads past the input and bounds every length
// (strings 5120 units, header 10240 bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr WORD kSmsTypeSubmit = 2;
inline constexpr WORD kSmsTypeStatusReport = 3;
// First-octet bits.
inline constexpr BYTE kSmsReportRequest = 0x20;  // TP-SRR (submit)
inline constexpr BYTE kSmsValidityMask = 0x18;   // TP-VPF
inline constexpr BYTE kSmsValidityRelative = 0x10;

struct SSmsRecord {
  WORD type = 0;
  WORD state = 0xFFFF;
  BYTE firstOctet = 0;
  BYTE protocolId = 0;
  BYTE dataCoding = 0;
  BYTE reference = 0;
  BYTE status = 0;
  std::int32_t reportTime = -1;
  BYTE reportZone = 0;
  std::int32_t messageTime = -1;
  BYTE messageZone = 0;
  std::int32_t serviceCentreType = -1;
  std::u16string serviceCentre;
  std::int32_t numberType = -1;
  std::u16string number;
  std::vector<BYTE> header;
  std::u16string text;
  BYTE validity[8] = {};
};

// How many validity bytes a first octet announces: 0, 1, 7 or 8.
std::size_t SmsValidityLength(BYTE firstOctet);

// Submit and status-report records; ERROR_INVALID_DATA for short or inconsistent bytes,
// ERROR_NOT_SUPPORTED for the other types.
[[nodiscard]] DWORD DecodeSmsRecord(const std::vector<BYTE>& bytes, SSmsRecord* record);
std::vector<BYTE> EncodeSmsRecord(const SSmsRecord& record);

// The concatenation element of a user data header (8-bit reference 0x00 or 16-bit 0x08),
// with or without the header-length octet in front. False when there is none or it is
// inconsistent (count 0, sequence 0 or above the count).
struct SConcatenation {
  DWORD reference = 0;
  BYTE count = 0;
  BYTE sequence = 0;
};
bool FindConcatenation(const std::vector<BYTE>& header, SConcatenation* concatenation);
