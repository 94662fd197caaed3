/*
 * Converts call and USSD records to and from their byte layouts. The encoders append fields
 * through the small Put helpers; the decoders check lengths first, because the Get helpers index
 * without a check of their own. Each decoder fills a local record and hands it over only on
 * success, so a refused input leaves the caller's record as it was.
 */
#include "suite/vormina/DeviceRecords.h"

#include "platform/win/WinError.h"

namespace {

void PutU32(std::vector<BYTE>& out, DWORD value) {
  // Lowest byte first: 0x01020304 becomes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<BYTE>(value >> shift));
  }
}

void PutUnits(std::vector<BYTE>& out, const std::u16string& text) {
  for (char16_t unit : text) {
    out.push_back(static_cast<BYTE>(unit & 0xFF));
    out.push_back(static_cast<BYTE>(unit >> 8));
  }
}

DWORD GetU32(const std::vector<BYTE>& in, std::size_t offset) {
  return static_cast<DWORD>(in[offset]) | static_cast<DWORD>(in[offset + 1]) << 8 |
         static_cast<DWORD>(in[offset + 2]) << 16 | static_cast<DWORD>(in[offset + 3]) << 24;
}

std::u16string GetUnits(const std::vector<BYTE>& in, std::size_t offset, std::size_t count) {
  std::u16string text;
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(static_cast<char16_t>(in[offset + 2 * i] | in[offset + 2 * i + 1] << 8));
  }
  return text;
}

}  // namespace

std::vector<BYTE> EncodeCallRecord(const SCallRecord& record) {
  std::vector<BYTE> out;
  // Five 4-byte fields make the 20, and each unit of the number takes two bytes.
  out.reserve(20 + 2 * record.number.size());
  PutU32(out, record.session);
  PutU32(out, record.state);
  PutU32(out, record.start);
  PutU32(out, record.end);
  PutU32(out, static_cast<DWORD>(record.number.size()));
  PutUnits(out, record.number);
  return out;
}

DWORD DecodeCallRecord(const std::vector<BYTE>& bytes, SCallRecord* record) {
  if (bytes.size() < 20) {
    return ERROR_INVALID_DATA;
  }
  SCallRecord decoded;
  decoded.session = GetU32(bytes, 0);
  decoded.state = GetU32(bytes, 4);
  decoded.start = GetU32(bytes, 8);
  decoded.end = GetU32(bytes, 12);
  // With 26 bytes, 6 follow the header, so a count of 3 passes and 4 is refused. Bytes beyond the
  // number are ignored.
  const DWORD units = GetU32(bytes, 16);
  // Compare in units so a huge N cannot overflow the byte count.
  if (units > (bytes.size() - 20) / 2) {
    return ERROR_INVALID_DATA;
  }
  decoded.number = GetUnits(bytes, 20, units);
  *record = std::move(decoded);
  return 0;
}

std::vector<BYTE> EncodeUssdRecord(const SUssdRecord& record) {
  std::vector<BYTE> out;
  PutU32(out, kUssdSignature);
  // An empty text gets no item; decoding then leaves the text at its empty default.
  if (!record.text.empty()) {
    PutU32(out, 1);
    // This length is in bytes, unlike the call record's count of units: 5 units give 10.
    PutU32(out, static_cast<DWORD>(2 * record.text.size()));
    PutUnits(out, record.text);
  }
  PutU32(out, 3);
  PutU32(out, 4);
  PutU32(out, record.value32);
  PutU32(out, 2);
  PutU32(out, 8);
  // Low half first, which makes the eight bytes one little-endian number.
  PutU32(out, static_cast<DWORD>(record.value64));
  PutU32(out, static_cast<DWORD>(record.value64 >> 32));
  return out;
}

DWORD DecodeUssdRecord(const std::vector<BYTE>& bytes, SUssdRecord* record) {
  if (bytes.size() < 4 || GetU32(bytes, 0) != kUssdSignature) {
    return ERROR_INVALID_DATA;
  }
  SUssdRecord decoded;
  std::size_t offset = 4;
  // The offset never passes the end, so this subtraction cannot wrap. Fewer than 8 bytes left
  // cannot hold an item header and are ignored.
  while (bytes.size() - offset >= 8) {
    const DWORD tag = GetU32(bytes, offset);
    const DWORD length = GetU32(bytes, offset + 4);
    offset += 8;
    if (length > bytes.size() - offset) {
      return ERROR_INVALID_DATA;
    }
    // Of a repeated tag the last item wins, and a number item too short for its value leaves the
    // field unchanged.
    if (tag == 1) {
      // An odd length drops its last byte: 5 bytes give 2 units.
      decoded.text = GetUnits(bytes, offset, length / 2);
    } else if (tag == 3 && length >= 4) {
      decoded.value32 = GetU32(bytes, offset);
    } else if (tag == 2 && length >= 8) {
      decoded.value64 = GetU32(bytes, offset) | static_cast<std::uint64_t>(GetU32(bytes, offset + 4)) << 32;
    }
    // Steps by the full announced length, whatever part of the value was used, to reach the next
    // tag.
    offset += length;
  }
  *record = std::move(decoded);
  return 0;
}
