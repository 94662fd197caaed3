// One short message as the device-access library keeps it in the SMS classes of a data
// source (the outbox among them): deliver, submit and status-report records with the TS
// 23.040 one-byte fields, numbers and text carried as UTF-16 strings.
//
// Stream layout, all integers little-endian. A number is a 32-bit type followed by a string;
// a string is a 32-bit count of UTF-16 units and the units (StreamEncoding.h); the header is
// a 32-bit byte count and the bytes. Fixed parts count the type and every length field.
//
//   deliver (36 fixed)         type=1 state:16 firstOctet:8 serviceCentre originator pid:8
//                              dcs:8 messageTime:32 messageZone:8 header text  extensions
//   submit (32 fixed + VP)     type=2 state:16 firstOctet:8 serviceCentre destination mr:8
//                              pid:8 dcs:8 validity(0/1/7/8) header text  extensions
//   status report (33 fixed)   type=3 state:16 firstOctet:8 serviceCentre recipient mr:8
//                              reportTime:32 reportZone:8 messageTime:32 messageZone:8
//                              status:8  extensions
//   invalid                    type=5 state:16  extensions
//   empty, command             type=0 / type=4  extensions
//
// The validity period holds as many bytes as the first octet's bits 3-4 select: none (0x00),
// relative 1 (0x10), enhanced 7 (0x08), absolute 8 (0x18; eight, not the seven of the PDU).
//
// Extensions: entries of a 16-bit type, a 16-bit data size and the data, up to the end of
// the stream. Type 0x0000 carries the 32-bit sent time; it is written only when the sent
// time is set.
//
// Decoding follows the CClassStream contract: a failing source stops the read and its code
// is returned; a stream that ends inside a field, a string above 5120 units or a header above
// 10240 bytes sets STREAM_FLAG_DAMAGED and reads as success with the fields read so far (a
// field cut short keeps its old value); a type outside 0-5 sets STREAM_FLAG_UNKNOWN and reads
// no body. Members a type does not carry keep their values. Memory is taken only for bytes
// the input really holds.
//
// Time values and zone bytes are the device library's; this module carries them unchanged.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/messages/SmsTypes.h"
#include "src/streams/CClassStream.h"

class CRawSMS : public CClassStream {
public:
  static constexpr DWORD kMaxHeaderBytes = 10240;
  static constexpr DWORD kMaxValidityBytes = 8;

  explicit CRawSMS(DWORD index = 0) : CClassStream(index) {}
  CRawSMS(const CRawSMS&) = default;
  CRawSMS& operator=(const CRawSMS&) = default;
  ~CRawSMS() override = default;

  // Bytes of validity period that `firstOctet` selects: 0, 1, 7 or 8.
  [[nodiscard]] static constexpr DWORD ValidityLength(BYTE firstOctet) {
    switch (firstOctet & kSmsValidityFormatMask) {
      case kSmsValidityRelative:
        return 1;
      case kSmsValidityEnhanced:
        return 7;
      case kSmsValidityAbsolute:
        return 8;
      default:
        return 0;
    }
  }

  using CClassStream::ProcessStream;
  // Reads one record (see above). Clears STREAM_FLAG_DAMAGED and STREAM_FLAG_UNKNOWN and the
  // sent time first; clears STREAM_FLAG_MODIFIED when the read succeeds. A stream too short
  // for the type field sets STREAM_FLAG_DAMAGED, changes nothing else and returns 0 as well.
  // Whenever the read ends early (that case included) it logs "CRawSMS::ProcessStream()
  // catched 0x%08X exception" with the code and leaves STREAM_FLAG_MODIFIED as it was.
  [[nodiscard]] DWORD ProcessStream(CInputStream& input, CMemBuffer& buffer) override;
  // Empties the header and the three strings, sets the type to SMS_TYPE_EMPTY, both zones to
  // 0 and the three time values to -1. State, one-byte fields, number types and validity
  // bytes keep their values. Returns 0.
  DWORD FreeContent() override;
  // Writes the record, then commits `output`; on any failure aborts it and returns the code.
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  // The bytes CreateStream writes: 2 for the type, plus deliver 34 / submit 30 + validity
  // bytes / status report 31, plus twice the units of the strings the type carries, plus the
  // header bytes (deliver, submit), or 2 for an invalid record, 0 for the others; plus 8 when
  // the sent time is set.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] bool IsEmpty() const override { return m_type == SMS_TYPE_EMPTY; }

  // Takes every field of `source` (the state's low 4 bits only; the message reference only
  // from a submit or status report) and its modified flag. Returns 0, or the last failure
  // (8), logged "Unable to set SMS flags including validity period, error 0x%08X" or
  // "Unable to set SMS header, error 0x%08X" where those fail.
  [[nodiscard]] virtual DWORD Copy(const CRawSMS& source);
  // Reads the data of one extension entry whose type and size were just read. The sent time
  // is read from the first 4 bytes of its entry, once per pass (a second entry is skipped);
  // other types are logged "Unknown SMS extension found: 0x%04X" and skipped. Exactly `size`
  // bytes are consumed; data cut short sets STREAM_FLAG_DAMAGED. A failing source's code is
  // returned.
  [[nodiscard]] virtual DWORD ReadExtension(CInputStream& input, WORD type, WORD size);
  // Writes the extension entries (the sent time, when set). Does not commit.
  [[nodiscard]] virtual DWORD WriteExtensions(COutputStream& output) const;

  // Same values in every field (flags and stream id aside); validity bytes beyond what the
  // first octet selects do not count.
  [[nodiscard]] bool HasSameContent(const CRawSMS& other) const;

  [[nodiscard]] WORD GetType() const { return m_type; }
  void SetType(WORD type) { m_type = type; }
  [[nodiscard]] WORD GetState() const { return m_state; }
  void SetState(WORD state) { m_state = state; }
  [[nodiscard]] bool IsSubmit() const { return m_type == SMS_TYPE_SUBMIT; }
  [[nodiscard]] bool IsStatusReport() const { return m_type == SMS_TYPE_STATUS_REPORT; }

  // Stores the first octet and, when `validity` is not empty, copies the bytes the new first
  // octet selects from it. 87 and nothing changed when `validity` is not empty but shorter
  // than that; otherwise marks modified and returns 0.
  [[nodiscard]] DWORD SetFirstOctetAndValidity(BYTE firstOctet, std::span<const BYTE> validity = {});
  [[nodiscard]] BYTE GetFirstOctet() const { return m_firstOctet; }
  [[nodiscard]] const std::array<BYTE, kMaxValidityBytes>& GetValidityPeriod() const { return m_validity; }

  // The one-byte setters mark modified.
  void SetProtocolIdentifier(BYTE value);
  [[nodiscard]] BYTE GetProtocolIdentifier() const { return m_protocolId; }
  void SetDataCodingScheme(BYTE value);
  [[nodiscard]] BYTE GetDataCodingScheme() const { return m_dataCodingScheme; }
  void SetMessageReference(BYTE value);
  [[nodiscard]] BYTE GetMessageReference() const { return m_messageReference; }
  void SetStatus(BYTE value);
  [[nodiscard]] BYTE GetStatus() const { return m_status; }

  // Replaces the header with `size` bytes from `bytes`; empty when either is 0. Marks
  // modified in every case. 8 when memory runs out (logged "Unable to allocate %u bytes ...";
  // the header is then empty), else 0. `bytes` may point into this record's own header.
  [[nodiscard]] DWORD SetHeader(const BYTE* bytes, DWORD size);
  [[nodiscard]] const BYTE* GetHeader() const { return m_header.empty() ? nullptr : m_header.data(); }
  [[nodiscard]] DWORD GetHeaderSize() const { return static_cast<DWORD>(m_header.size()); }

  // The string setters replace the string and the number type and mark modified; 8 when
  // memory runs out (nothing changed), else 0.
  [[nodiscard]] DWORD SetNumber(std::u16string_view number, LONG type);
  [[nodiscard]] const std::u16string& GetNumber() const { return m_number; }
  [[nodiscard]] LONG GetNumberType() const { return m_numberType; }
  [[nodiscard]] DWORD SetServiceCentre(std::u16string_view number, LONG type);
  [[nodiscard]] const std::u16string& GetServiceCentre() const { return m_serviceCentre; }
  [[nodiscard]] LONG GetServiceCentreType() const { return m_serviceCentreType; }
  // Marks modified only when the text changes.
  [[nodiscard]] DWORD SetText(std::u16string_view text);
  [[nodiscard]] const std::u16string& GetText() const { return m_text; }

  // Time values mark modified; -1 is "not set".
  void SetReportTime(LONG time, BYTE zone);
  [[nodiscard]] LONG GetReportTime() const { return m_reportTime; }
  [[nodiscard]] BYTE GetReportTimeZone() const { return m_reportTimeZone; }
  void SetMessageTime(LONG time, BYTE zone);
  [[nodiscard]] LONG GetMessageTime() const { return m_messageTime; }
  [[nodiscard]] BYTE GetMessageTimeZone() const { return m_messageTimeZone; }
  void SetSentTime(LONG time);
  [[nodiscard]] LONG GetSentTime() const { return m_sentTime; }

private:
  friend class CRawSMSReader;

  [[nodiscard]] DWORD Encode(COutputStream& output) const;

  std::vector<BYTE> m_header;
  WORD m_type = SMS_TYPE_EMPTY;
  WORD m_state = 0xFFFF;
  BYTE m_firstOctet = 0;
  BYTE m_protocolId = 0;
  BYTE m_dataCodingScheme = 0;
  BYTE m_messageReference = 0;
  BYTE m_status = 0;
  LONG m_reportTime = kSmsNotSet;
  BYTE m_reportTimeZone = 0;
  LONG m_messageTime = kSmsNotSet;
  BYTE m_messageTimeZone = 0;
  LONG m_sentTime = kSmsNotSet;
  LONG m_numberType = kSmsNotSet;
  std::u16string m_number;
  LONG m_serviceCentreType = kSmsNotSet;
  std::u16string m_serviceCentre;
  std::u16string m_text;
  std::array<BYTE, kMaxValidityBytes> m_validity{};
};
