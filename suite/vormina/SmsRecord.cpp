/*
 * Converts SMS records between their byte form and SSmsRecord, and finds the multipart details in
 * a message header. DecodeSmsRecord reads fields through a CReader that checks bounds;
 * EncodeSmsRecord appends the same fields with the Put functions. Numbers are little-endian, and
 * strings and the header carry a length in front. The fields have no tags, so their order is the
 * format: a change to one function needs the same change in the other.
 */
#include "suite/vormina/SmsRecord.h"

#include "platform/win/WinError.h"

namespace {

// Limits on the lengths a record may claim, checked before anything is copied. Encoding does not
// apply them, so a longer text makes a record that DecodeSmsRecord refuses.
constexpr std::size_t kMaxStringUnits = 5120;
constexpr std::size_t kMaxHeaderBytes = 10240;

// Keeps a reference to the bytes, which must outlive the reader. m_offset never passes the size,
// so `size - offset` cannot wrap around. After a failed read the position may have moved (Word can
// use up one byte), so decoding has to stop there.
class CReader {
public:
  explicit CReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
  bool Byte(BYTE* value) {
    if (m_bytes.size() - m_offset < 1) {
      return false;
    }
    *value = m_bytes[m_offset++];
    return true;
  }
  bool Word(WORD* value) {
    BYTE low = 0;
    BYTE high = 0;
    if (!Byte(&low) || !Byte(&high)) {
      return false;
    }
    *value = static_cast<WORD>(low | high << 8);
    return true;
  }
  bool Dword(DWORD* value) {
    if (m_bytes.size() - m_offset < 4) {
      return false;
    }
    *value = static_cast<DWORD>(m_bytes[m_offset]) | static_cast<DWORD>(m_bytes[m_offset + 1]) << 8 |
             static_cast<DWORD>(m_bytes[m_offset + 2]) << 16 | static_cast<DWORD>(m_bytes[m_offset + 3]) << 24;
    m_offset += 4;
    return true;
  }
  bool Int(std::int32_t* value) {
    DWORD raw = 0;
    if (!Dword(&raw)) {
      return false;
    }
    *value = static_cast<std::int32_t>(raw);
    return true;
  }
  bool String(std::u16string* text) {
    DWORD units = 0;
    // Halving the remaining bytes avoids an overflow that doubling `units` could cause. With 9
    // bytes left, at most 4 units are accepted.
    if (!Dword(&units) || units > kMaxStringUnits || units > (m_bytes.size() - m_offset) / 2) {
      return false;
    }
    text->clear();
    for (DWORD i = 0; i < units; ++i) {
      text->push_back(static_cast<char16_t>(m_bytes[m_offset] | m_bytes[m_offset + 1] << 8));
      m_offset += 2;
    }
    return true;
  }
  // `out` needs room for `count` bytes; a count of 0 succeeds and writes nothing.
  bool Bytes(std::size_t count, BYTE* out) {
    if (m_bytes.size() - m_offset < count) {
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = m_bytes[m_offset++];
    }
    return true;
  }
  bool Block(std::vector<BYTE>* block) {
    DWORD size = 0;
    if (!Dword(&size) || size > kMaxHeaderBytes || size > m_bytes.size() - m_offset) {
      return false;
    }
    block->assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset + size));
    m_offset += size;
    return true;
  }

private:
  const std::vector<BYTE>& m_bytes;
  std::size_t m_offset = 0;
};

void PutByte(std::vector<BYTE>& out, BYTE value) { out.push_back(value); }
void PutWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void PutDword(std::vector<BYTE>& out, DWORD value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<BYTE>(value >> shift));
  }
}
void PutString(std::vector<BYTE>& out, const std::u16string& text) {
  PutDword(out, static_cast<DWORD>(text.size()));
  for (char16_t unit : text) {
    PutWord(out, unit);
  }
}

}  // namespace

// Gives the number of validity bytes in a submit record, from bits of its first octet. Decoding
// and encoding both ask here, so they agree on where the next field starts.
std::size_t SmsValidityLength(BYTE firstOctet) {
  switch (firstOctet & kSmsValidityMask) {
    case 0x10:
      return 1;
    case 0x08:
      return 7;
    case 0x18:
      return 8;
    default:
      return 0;
  }
}

// Fills a local record and moves it out at the end, so *record is untouched on failure.
DWORD DecodeSmsRecord(const std::vector<BYTE>& bytes, SSmsRecord* record) {
  CReader in(bytes);
  SSmsRecord decoded;
  if (!in.Word(&decoded.type)) {
    return ERROR_INVALID_DATA;
  }
  // Checked before the other fields, so an unknown type is reported as unsupported and not as
  // damaged data.
  if (decoded.type != kSmsTypeSubmit && decoded.type != kSmsTypeStatusReport) {
    return ERROR_NOT_SUPPORTED;
  }
  if (!in.Word(&decoded.state) || !in.Byte(&decoded.firstOctet) || !in.Int(&decoded.serviceCentreType) ||
      !in.String(&decoded.serviceCentre) || !in.Int(&decoded.numberType) || !in.String(&decoded.number) ||
      !in.Byte(&decoded.reference)) {
    return ERROR_INVALID_DATA;
  }
  if (decoded.type == kSmsTypeSubmit) {
    // The first octet has been read by now, as the validity length depends on it.
    if (!in.Byte(&decoded.protocolId) || !in.Byte(&decoded.dataCoding) ||
        !in.Bytes(SmsValidityLength(decoded.firstOctet), decoded.validity) || !in.Block(&decoded.header) ||
        !in.String(&decoded.text)) {
      return ERROR_INVALID_DATA;
    }
  } else if (!in.Int(&decoded.reportTime) || !in.Byte(&decoded.reportZone) || !in.Int(&decoded.messageTime) ||
             !in.Byte(&decoded.messageZone) || !in.Byte(&decoded.status)) {
    return ERROR_INVALID_DATA;
  }
  // Extensions follow; none of them changes what is sent or reported here.
  *record = std::move(decoded);
  return 0;
}

std::vector<BYTE> EncodeSmsRecord(const SSmsRecord& record) {
  std::vector<BYTE> out;
  PutWord(out, record.type);
  PutWord(out, record.state);
  PutByte(out, record.firstOctet);
  // Negative values survive the cast: -1 is written as four FF bytes and Int reads it back as -1.
  PutDword(out, static_cast<DWORD>(record.serviceCentreType));
  PutString(out, record.serviceCentre);
  PutDword(out, static_cast<DWORD>(record.numberType));
  PutString(out, record.number);
  PutByte(out, record.reference);
  if (record.type == kSmsTypeSubmit) {
    PutByte(out, record.protocolId);
    PutByte(out, record.dataCoding);
    for (std::size_t i = 0; i < SmsValidityLength(record.firstOctet); ++i) {
      PutByte(out, record.validity[i]);
    }
    PutDword(out, static_cast<DWORD>(record.header.size()));
    out.insert(out.end(), record.header.begin(), record.header.end());
    PutString(out, record.text);
  } else {
    PutDword(out, static_cast<DWORD>(record.reportTime));
    PutByte(out, record.reportZone);
    PutDword(out, static_cast<DWORD>(record.messageTime));
    PutByte(out, record.messageZone);
    PutByte(out, record.status);
  }
  return out;
}

// Walks the header's elements, each an id, a length and that many data bytes. *concatenation is
// set only when true is returned; an empty header gives false.
bool FindConcatenation(const std::vector<BYTE>& header, SConcatenation* concatenation) {
  // Written by the module without the length octet; a header from elsewhere may carry it.
  for (std::size_t start : {std::size_t{0}, std::size_t{1}}) {
    // The second pass runs only if the first byte equals the count of bytes after it. For 05 00 03
    // 2A 02 01 the first pass misreads 05 00 as an element and stops at length 2A; the second
    // starts at 00 03 and finds part 1 of 2.
    if (start == 1 && (header.empty() || header[0] != header.size() - 1)) {
      continue;
    }
    std::size_t i = start;
    while (i + 2 <= header.size()) {
      const BYTE id = header[i];
      const BYTE length = header[i + 1];
      // An element that claims more bytes than remain ends this pass, so `data` is never read past
      // the header.
      if (i + 2 + length > header.size()) {
        break;
      }
      const BYTE* data = header.data() + i + 2;
      SConcatenation found;
      bool matched = false;
      if (id == 0x00 && length == 3) {
        found = SConcatenation{data[0], data[1], data[2]};
        matched = true;
      } else if (id == 0x08 && length == 4) {
        // Same details with a two-byte reference, high byte first: 01 02 gives 258.
        found = SConcatenation{static_cast<DWORD>(data[0] << 8 | data[1]), data[2], data[3]};
        matched = true;
      }
      if (matched) {
        // Impossible numbering, such as part 3 of 2, ends the whole search; later elements are not
        // tried.
        if (found.count == 0 || found.sequence == 0 || found.sequence > found.count) {
          return false;
        }
        *concatenation = found;
        return true;
      }
      i += 2 + length;
    }
  }
  return false;
}
