/*
 * Converts one SMS record to a flat byte stream and back, and holds the setters that fill the
 * record. A stream is a two-byte type, the fields of that type in a fixed order, and a list of
 * extensions that runs to the end of the stream. ProcessStream lets a CRawSMSReader choose the
 * field list by type, Encode writes the same fields in the same order, and GetStreamSize adds up
 * their sizes, so a layout change must be made in all three. A failing stream comes back as an
 * error code, but data that ends early gives code 0 and the damaged flag, so callers have to look
 * at both.
 */
#include "src/messages/CRawSMS.h"

#include <algorithm>
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/CommitEncoded.h"
#include "src/streams/StreamEncoding.h"
#include "src/streams/StreamReading.h"

namespace {

// The length of the sent time as WriteExtensions stores it and the least that ReadExtension
// accepts. With the two-byte type and two-byte size in front it makes the 8 bytes that
// GetStreamSize adds.
constexpr DWORD kSentTimeBytes = 4;

[[nodiscard]] DWORD WriteU8(COutputStream& output, BYTE value) { return output.Write(&value, 1); }

// Stores the low byte first whatever the machine's own order, so 0x0102 goes out as 02 01, which
// LoadU16LE turns back on reading.
[[nodiscard]] DWORD WriteU16(COutputStream& output, WORD value) {
  BYTE bytes[2];
  StoreU16LE(bytes, value);
  return output.Write(bytes, sizeof(bytes));
}

// Writes a fixed field; a failure is logged with the field's name.
template <typename Write>
[[nodiscard]] DWORD WriteField(const char* name, Write write) {
  const DWORD error = write();
  if (error != 0) {
    ErrorLog("Unable to store SMS %s, error 0x%08X", name, error);
  }
  return error;
}

// The four-byte type goes before the string, as ReadNumber expects. Only a failure of the type is
// logged here with the field's name; the string's code is passed on as it is.
[[nodiscard]] DWORD WriteNumber(COutputStream& output, const char* name, LONG type,
                                const std::u16string& number) {
  const DWORD error =
      WriteField(name, [&] { return WriteDWORD(output, static_cast<DWORD>(type)); });
  if (error != 0) {
    return error;
  }
  return WriteString(output, number);
}

// Five bytes in all: four of time, then one of zone. A status report holds two such pairs and the
// name in the log is the same for both.
[[nodiscard]] DWORD WriteTime(COutputStream& output, LONG time, BYTE zone) {
  const DWORD error =
      WriteField("timestamp", [&] { return WriteDWORD(output, static_cast<DWORD>(time)); });
  if (error != 0) {
    return error;
  }
  return WriteField("time zone", [&] { return WriteU8(output, zone); });
}

// Runs the writes in order and stops at the first failure.
template <typename... Writes>
[[nodiscard]] DWORD WriteInOrder(Writes&&... writes) {
  // The fold over && calls the next write only while `error` is still 0, so the code returned is
  // that of the first failure. If the third of nine writes fails, the first two fields are already
  // in the output and the last six are never tried.
  DWORD error = 0;
  (void)(((error = writes()) == 0) && ...);
  return error;
}

// The copy is made aside so that a failed allocation leaves the old text in place.
[[nodiscard]] DWORD AssignText(std::u16string& target, std::u16string_view text) {
  try {
    std::u16string copy(text);
    target = std::move(copy);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(text.size() * sizeof(WCHAR));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

}  // namespace

// One decoding pass over a record's body. Every field reader returns a failing source's
// code; data cut short only sets the record's damaged flag, and the pass stops after the
// field where that happened.
class CRawSMSReader {
public:
  CRawSMSReader(CRawSMS& record, CInputStream& input, CMemBuffer& buffer)
      : m_record(record), m_input(input), m_buffer(buffer) {}

  // False when the pass ended with `code` (a failing source, or a type field cut short);
  // true when the record was read, completely or not.
  [[nodiscard]] bool Read(DWORD& code);

private:
  // The flag lives in the record, not in the reader. ProcessStream clears it before each pass, so
  // here it can only mean that this pass ran into missing or impossible data.
  [[nodiscard]] bool Damaged() const { return (m_record.GetFlags() & STREAM_FLAG_DAMAGED) != 0; }
  void MarkDamaged(const char* message) {
    ErrorLog("%s", message);
    m_record.AddFlags(STREAM_FLAG_DAMAGED);
  }

  // Reads the fields in order; stops at the first failure or the first field cut short.
  template <typename... Fields>
  [[nodiscard]] DWORD ReadFields(Fields&&... fields) {
    // Besides an error, the damaged flag ends the fold, because a field cut short returns 0.
    // Without that test the next reader would take its bytes from the wrong place in the stream.
    // The fields read so far stay in the record.
    DWORD error = 0;
    (void)(((error = fields()) == 0 && !Damaged()) && ...);
    return error;
  }

  // Reads `size` bytes into `out` only when all of them arrive.
  [[nodiscard]] DWORD ReadFixed(BYTE* out, DWORD size, const char* cutShortMessage);
  [[nodiscard]] DWORD ReadByte(BYTE& value);
  [[nodiscard]] DWORD ReadWord(WORD& value, const char* cutShortMessage = "Unable to read full data");
  [[nodiscard]] DWORD ReadNumber(LONG& type, std::u16string& number);
  [[nodiscard]] DWORD ReadText(std::u16string& text);
  [[nodiscard]] DWORD ReadTime(LONG& time, BYTE& zone);
  [[nodiscard]] DWORD ReadValidity();
  [[nodiscard]] DWORD ReadHeader();

  [[nodiscard]] DWORD ReadDeliver();
  [[nodiscard]] DWORD ReadSubmit();
  [[nodiscard]] DWORD ReadStatusReport();
  [[nodiscard]] DWORD ReadInvalid();
  [[nodiscard]] DWORD ReadExtensions();

  CRawSMS& m_record;
  CInputStream& m_input;
  CMemBuffer& m_buffer;
};

// `count` goes in as the bytes wanted and comes back as the bytes that arrived. A short read
// leaves `out` untouched, sets the damaged flag and still returns 0, so a caller that goes on to
// use the bytes must test Damaged() as well as the code. `size` must not exceed the 8 bytes of the
// local buffer.
DWORD CRawSMSReader::ReadFixed(BYTE* out, DWORD size, const char* cutShortMessage) {
  BYTE bytes[8];
  DWORD count = size;
  const DWORD error = ReadFull(m_input, bytes, count);
  if (error != 0) {
    return error;
  }
  if (count < size) {
    MarkDamaged(cutShortMessage);
    return 0;
  }
  std::copy_n(bytes, size, out);
  return 0;
}

DWORD CRawSMSReader::ReadByte(BYTE& value) {
  return ReadFixed(&value, 1, "Unable to read full data");
}

DWORD CRawSMSReader::ReadWord(WORD& value, const char* cutShortMessage) {
  BYTE bytes[2];
  const DWORD error = ReadFixed(bytes, sizeof(bytes), cutShortMessage);
  // Testing the code alone is not enough: after a short read `bytes` was never filled, and `value`
  // has to keep what it had.
  if (error == 0 && !Damaged()) {
    value = LoadU16LE(bytes);
  }
  return error;
}

// The type is set before the string is read, so when the string fails or is cut short the record
// already holds the new type.
DWORD CRawSMSReader::ReadNumber(LONG& type, std::u16string& number) {
  BYTE bytes[4];
  // The one message serves the service centre and the peer number alike.
  const DWORD error = ReadFixed(bytes, sizeof(bytes), "Unable to read full type of originating number type");
  if (error != 0 || Damaged()) {
    return error;
  }
  type = static_cast<LONG>(LoadU32LE(bytes));
  return ReadText(number);
}

// ReadString reports cut data through `flags`, and only the damaged bit is passed on to the
// record. ReadFields sees it there and stops after this field.
DWORD CRawSMSReader::ReadText(std::u16string& text) {
  DWORD flags = 0;
  const DWORD error = ReadString(m_input, text, flags);
  m_record.AddFlags(flags & STREAM_FLAG_DAMAGED);
  return error;
}

DWORD CRawSMSReader::ReadTime(LONG& time, BYTE& zone) {
  BYTE bytes[4];
  DWORD error = ReadFixed(bytes, sizeof(bytes), "Unable to read full timestamp");
  if (error != 0 || Damaged()) {
    return error;
  }
  time = static_cast<LONG>(LoadU32LE(bytes));
  return ReadFixed(&zone, 1, "Unable to read full timestamp time zone");
}

DWORD CRawSMSReader::ReadValidity() {
  // The length depends on the first octet, so that octet must have been read earlier in the same
  // pass; ReadSubmit's order sees to it. A length of 0 means the stream has no validity bytes at
  // all, and nothing is consumed.
  const DWORD length = CRawSMS::ValidityLength(m_record.m_firstOctet);
  if (length == 0) {
    return 0;
  }
  return ReadFixed(m_record.m_validity.data(), length, "Unable to read full data");
}

DWORD CRawSMSReader::ReadHeader() {
  BYTE sizeBytes[4];
  const DWORD error = ReadFixed(sizeBytes, sizeof(sizeBytes), "Unable to read full data");
  if (error != 0 || Damaged()) {
    return error;
  }
  const DWORD size = LoadU32LE(sizeBytes);
  // Cleared before any of the checks below, so that a record being read a second time does not
  // keep its former header when the new one is empty, too long or cut short.
  m_record.m_header.clear();
  if (size == 0) {
    return 0;
  }
  if (size > CRawSMS::kMaxHeaderBytes) {
    // The bytes stay unread: nothing after an impossible header can be trusted.
    MarkDamaged("SMS header is too long");
    return 0;
  }
  // The scratch buffer is sized by what the input holds, not by the size field.
  const BufferRead read = ReadIntoBuffer(m_input, m_buffer, size, 0);
  if (read.outOfMemory) {
    return ERROR_NOT_ENOUGH_MEMORY;  // CMemBuffer logged it
  }
  if (read.error != 0) {
    return read.error;
  }
  if (read.bytesRead < size) {
    // A partial header would pass for a valid element list; keep none.
    MarkDamaged("Unable to read full data");
    return 0;
  }
  try {
    m_record.m_header.assign(m_buffer.GetData(), m_buffer.GetData() + size);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(size);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

// The order of the list is the stream's layout and mirrors the SMS_TYPE_DELIVER case of Encode.
// This type has no message reference and no validity period, so those members are not touched.
DWORD CRawSMSReader::ReadDeliver() {
  CRawSMS& r = m_record;
  return ReadFields([&] { return ReadWord(r.m_state); },
                    [&] { return ReadByte(r.m_firstOctet); },
                    [&] { return ReadNumber(r.m_serviceCentreType, r.m_serviceCentre); },
                    [&] { return ReadNumber(r.m_numberType, r.m_number); },
                    [&] { return ReadByte(r.m_protocolId); },
                    [&] { return ReadByte(r.m_dataCodingScheme); },
                    [&] { return ReadTime(r.m_messageTime, r.m_messageTimeZone); },
                    [&] { return ReadHeader(); },
                    [&] { return ReadText(r.m_text); },
                    [&] { return ReadExtensions(); });
}

// Differs from a delivered message in having the message reference before the protocol identifier,
// and the validity period where the other has its time. ReadValidity has to come after the first
// octet, which decides its length.
DWORD CRawSMSReader::ReadSubmit() {
  CRawSMS& r = m_record;
  return ReadFields([&] { return ReadWord(r.m_state); },
                    [&] { return ReadByte(r.m_firstOctet); },
                    [&] { return ReadNumber(r.m_serviceCentreType, r.m_serviceCentre); },
                    [&] { return ReadNumber(r.m_numberType, r.m_number); },
                    [&] { return ReadByte(r.m_messageReference); },
                    [&] { return ReadByte(r.m_protocolId); },
                    [&] { return ReadByte(r.m_dataCodingScheme); },
                    [&] { return ReadValidity(); },
                    [&] { return ReadHeader(); },
                    [&] { return ReadText(r.m_text); },
                    [&] { return ReadExtensions(); });
}

// The report's own time comes before the time of the message it reports on; the two have the same
// five-byte shape, so a swap would go unnoticed by the reader. There is no header or text, and the
// extensions follow the status directly.
DWORD CRawSMSReader::ReadStatusReport() {
  CRawSMS& r = m_record;
  return ReadFields([&] { return ReadWord(r.m_state); },
                    [&] { return ReadByte(r.m_firstOctet); },
                    [&] { return ReadNumber(r.m_serviceCentreType, r.m_serviceCentre); },
                    [&] { return ReadNumber(r.m_numberType, r.m_number); },
                    [&] { return ReadByte(r.m_messageReference); },
                    [&] { return ReadTime(r.m_reportTime, r.m_reportTimeZone); },
                    [&] { return ReadTime(r.m_messageTime, r.m_messageTimeZone); },
                    [&] { return ReadByte(r.m_status); },
                    [&] { return ReadExtensions(); });
}

DWORD CRawSMSReader::ReadInvalid() {
  return ReadFields(
      [&] { return ReadWord(m_record.m_state, "Not full state information within the invalid SMS stream"); },
      [&] { return ReadExtensions(); });
}

// Each round takes a two-byte type and a two-byte size, then hands the content to ReadExtension.
// There is no count and no end mark: running out exactly between two entries is the normal end,
// while a single leftover byte is damage. As every round consumes at least four bytes, the loop
// ends with the input even when all sizes are 0.
DWORD CRawSMSReader::ReadExtensions() {
  for (;;) {
    BYTE bytes[2];
    DWORD count = sizeof(bytes);
    DWORD error = ReadFull(m_input, bytes, count);
    if (error != 0) {
      ErrorLog("Cannot read type of sms extension, error 0x%08X", error);
      return error;
    }
    if (count == 0) {
      return 0;  // the list ends with the stream
    }
    if (count < sizeof(bytes)) {
      MarkDamaged("Not full type of SMS extension has been read");
      return 0;
    }
    const WORD type = LoadU16LE(bytes);
    count = sizeof(bytes);
    error = ReadFull(m_input, bytes, count);
    if (error != 0) {
      return error;
    }
    if (count < sizeof(bytes)) {
      MarkDamaged("Not full SMS extension size has been read");
      return 0;
    }
    // ReadExtension must consume exactly the size given here, or report damage or an error;
    // otherwise the next round would read its type from the middle of this entry.
    error = m_record.ReadExtension(m_input, type, LoadU16LE(bytes));
    if (error != 0) {
      return error;
    }
    // A cut-short extension returns 0, so the flag has to be tested here to stop the loop.
    if (Damaged()) {
      return 0;
    }
  }
}

bool CRawSMSReader::Read(DWORD& code) {
  BYTE bytes[2];
  DWORD count = sizeof(bytes);
  DWORD error = ReadFull(m_input, bytes, count);
  if (error != 0) {
    ErrorLog("Unable to read SMS type, error 0x%08X", error);
    code = error;
    return false;
  }
  // Even the type did not arrive, so m_type keeps its former value. The result is false with code
  // 0: ProcessStream then returns 0 without clearing the modified mark, and only the damaged flag
  // tells the caller.
  if (count < sizeof(bytes)) {
    m_record.AddFlags(STREAM_FLAG_DAMAGED);
    code = 0;
    return false;
  }
  const WORD type = LoadU16LE(bytes);
  m_record.m_type = type;
  // Names the field list that ran, for the log line after the switch. Every case that can leave an
  // error sets it; the default case returns before it is used.
  const char* reader = nullptr;
  switch (type) {
    case SMS_TYPE_EMPTY:
    case SMS_TYPE_COMMAND:
      // These carry no body, but the writer puts the extension list after their type, so it
      // is read back here; a record of the type alone ends at once.
      reader = "ReadExtensions()";
      error = ReadExtensions();
      break;
    case SMS_TYPE_DELIVER:
      reader = "ReadDeliver()";
      error = ReadDeliver();
      break;
    case SMS_TYPE_SUBMIT:
      reader = "ReadSubmit()";
      error = ReadSubmit();
      break;
    case SMS_TYPE_STATUS_REPORT:
      reader = "ReadStatusReport()";
      error = ReadStatusReport();
      break;
    case SMS_TYPE_INVALID:
      reader = "ReadInvalid()";
      error = ReadInvalid();
      break;
    default:
      // The layout of an unknown type is not known, so its body and extensions stay unread. The
      // pass still counts as read, with the unknown flag to mark it.
      WarningLog("Unknown stream type: 0x%04X", type);
      m_record.AddFlags(STREAM_FLAG_UNKNOWN);
      return true;
  }
  if (error != 0) {
    ErrorLog("%s failed with 0x%08X error", reader, error);
    code = error;
    return false;
  }
  return true;
}

DWORD CRawSMS::ProcessStream(CInputStream& input, CMemBuffer& buffer) {
  // Flags of an earlier pass would stop this one after its first field, since ReadFields tests the
  // damaged flag after each.
  ClearFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
  // The sent time comes only from an extension, which may be absent, and ReadExtension takes it
  // only while it is not set. Without this reset a reused record would keep its old time and pass
  // over the new one. Other fields that the new type lacks keep their earlier values.
  m_sentTime = kSmsNotSet;
  DWORD code = 0;
  bool read = false;
  try {
    CRawSMSReader reader(*this, input, buffer);
    read = reader.Read(code);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(0);
    code = ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("CRawSMS", "ProcessStream");
    code = ERROR_VOR_UNEXPECTED;
  }
  if (read) {
    // The record now matches what the stream held, so it counts as unmodified. This also applies
    // to a damaged or unknown stream, as Read returns true for those once the type has been read.
    SetModified(false);
    return 0;
  }
  ErrorLog("CRawSMS::ProcessStream() catched 0x%08X exception", code);
  return code;
}

// Consumes one extension's content of `size` bytes. The first sent time wins: a second one is
// skipped whole, and types not known here are skipped with a warning, so a stream that carries
// them can still be read. Content longer than needed is allowed too.
DWORD CRawSMS::ReadExtension(CInputStream& input, WORD type, WORD size) {
  DWORD toSkip = size;
  if (type == kSmsExtensionSentTime) {
    if (size < kSentTimeBytes) {
      // Too small to hold the time; its bytes are passed over below.
      ErrorLog("Sent timestamp has not been fully read");
      AddFlags(STREAM_FLAG_DAMAGED);
    } else if (m_sentTime == kSmsNotSet) {
      BYTE bytes[kSentTimeBytes];
      DWORD count = sizeof(bytes);
      const DWORD error = ReadFull(input, bytes, count);
      if (error != 0) {
        return error;
      }
      if (count < sizeof(bytes)) {
        ErrorLog("Sent timestamp has not been fully read");
        AddFlags(STREAM_FLAG_DAMAGED);
        return 0;
      }
      m_sentTime = static_cast<LONG>(LoadU32LE(bytes));
      // What is left after the time is passed over below: with a size of 6, four bytes are read
      // and two skipped.
      toSkip = size - kSentTimeBytes;
    }
  } else {
    WarningLog("Unknown SMS extension found: 0x%04X", type);
  }
  if (toSkip == 0) {
    return 0;
  }
  // SkipFull takes the wanted count and gives back the count really skipped; fewer means the
  // stream ended inside this extension.
  DWORD skipped = toSkip;
  const DWORD error = SkipFull(input, skipped);
  if (error != 0) {
    return error;
  }
  if (skipped < toSkip) {
    ErrorLog("SMS extension 0x%04X has been cut short", type);
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  return 0;
}

// Empties the header, the strings and the times and makes the type empty, so that encoding the
// record afterwards gives the two bytes of the type alone. State, first octet, validity, number
// types, coding scheme, message reference and status keep their values, and so does the modified
// mark.
DWORD CRawSMS::FreeContent() {
  m_header.clear();
  m_serviceCentre.clear();
  m_number.clear();
  m_text.clear();
  m_type = SMS_TYPE_EMPTY;
  m_reportTimeZone = 0;
  m_messageTimeZone = 0;
  m_reportTime = kSmsNotSet;
  m_messageTime = kSmsNotSet;
  m_sentTime = kSmsNotSet;
  return 0;
}

// A sent time that is not set writes nothing, not even an empty entry; the reader takes the end of
// the stream as the end of the list.
DWORD CRawSMS::WriteExtensions(COutputStream& output) const {
  if (m_sentTime == kSmsNotSet) {
    return 0;
  }
  DWORD error = WriteU16(output, kSmsExtensionSentTime);
  if (error != 0) {
    ErrorLog("Unable to store type of sent timestamp extension, error 0x%08X", error);
    return error;
  }
  error = WriteU16(output, static_cast<WORD>(kSentTimeBytes));
  if (error != 0) {
    ErrorLog("Unable to store size of sent timestamp extension, error 0x%08X", error);
    return error;
  }
  error = WriteDWORD(output, static_cast<DWORD>(m_sentTime));
  if (error != 0) {
    ErrorLog("Unable to store sent timestamp extension, error 0x%08X", error);
  }
  return error;
}

DWORD CRawSMS::Encode(COutputStream& output) const {
  // Makes a write that runs later, inside WriteInOrder. The name and the value are captured by
  // copy because the outer call has returned by then; `output` outlives them all and is captured
  // by reference.
  auto byteField = [&output](const char* name, BYTE value) {
    return [&output, name, value] { return WriteField(name, [&] { return WriteU8(output, value); }); };
  };
  auto state = [&] { return WriteField("state", [&] { return WriteU16(output, m_state); }); };
  auto serviceCentre = [&] {
    return WriteNumber(output, "service centre type", m_serviceCentreType, m_serviceCentre);
  };
  auto number = [&] { return WriteNumber(output, "number type", m_numberType, m_number); };
  auto messageTime = [&] { return WriteTime(output, m_messageTime, m_messageTimeZone); };
  auto validity = [&] {
    const DWORD length = ValidityLength(m_firstOctet);
    if (length == 0) {
      // Written as DWORD{0} because all returns of a lambda without a declared type must agree; a
      // plain 0 would be an int beside the DWORD `error`.
      return DWORD{0};
    }
    const DWORD error = output.Write(m_validity.data(), length);
    if (error != 0) {
      ErrorLog("Unable to store SMS validity period, error 0x%08X", error);
    }
    return error;
  };
  auto header = [&] {
    // The size is written even when it is 0, since ReadHeader always takes four bytes before it
    // decides whether header bytes follow.
    DWORD error = WriteDWORD(output, GetHeaderSize());
    if (error != 0) {
      ErrorLog("Unable to write size of header, error 0x%08X", error);
      return error;
    }
    if (m_header.empty()) {
      return DWORD{0};
    }
    error = output.Write(m_header.data(), GetHeaderSize());
    if (error != 0) {
      ErrorLog("Unable to write header, error 0x%08X", error);
    }
    return error;
  };
  auto text = [&] { return WriteString(output, m_text); };

  DWORD error = WriteField("type", [&] { return WriteU16(output, m_type); });
  if (error != 0) {
    return error;
  }
  switch (m_type) {
    case SMS_TYPE_DELIVER:
      error = WriteInOrder(state, byteField("first octet", m_firstOctet), serviceCentre, number,
                           byteField("protocol identifier", m_protocolId),
                           byteField("data coding scheme", m_dataCodingScheme), messageTime,
                           header, text);
      break;
    case SMS_TYPE_SUBMIT:
      error = WriteInOrder(state, byteField("first octet", m_firstOctet), serviceCentre, number,
                           byteField("message reference", m_messageReference),
                           byteField("protocol identifier", m_protocolId),
                           byteField("data coding scheme", m_dataCodingScheme), validity, header,
                           text);
      break;
    case SMS_TYPE_STATUS_REPORT:
      error = WriteInOrder(state, byteField("first octet", m_firstOctet), serviceCentre, number,
                           byteField("message reference", m_messageReference),
                           [&] { return WriteTime(output, m_reportTime, m_reportTimeZone); },
                           messageTime, byteField("status", m_status));
      break;
    case SMS_TYPE_INVALID:
      error = state();
      break;
    default:
      break;  // empty, command and unknown types are the type alone
  }
  if (error != 0) {
    return error;
  }
  // Reached for every type, also those without a body, which is why the reader looks for
  // extensions after an empty or command type.
  return WriteExtensions(output);
}

DWORD CRawSMS::CreateStream(COutputStream& output) const {
  return CommitEncoded(output, "CRawSMS", "CreateStream", [&] { return Encode(output); });
}

// The constants are the fixed fields after the type, with four bytes of length for each string.
// For a submit record: state 2, first octet 1, two number types 8, reference, protocol and coding
// scheme 3, header size 4 and three string lengths 12 make 30. With a 12-character number, no
// service centre, a 5-character text, no header, validity or sent time the result is 2 + 30 + 24 +
// 10 = 66.
DWORD CRawSMS::GetStreamSize() const {
  const std::uint64_t numbers = 2 * (static_cast<std::uint64_t>(m_serviceCentre.size()) + m_number.size());
  std::uint64_t size = 2;
  switch (m_type) {
    case SMS_TYPE_DELIVER:
      size += 34 + numbers + 2 * static_cast<std::uint64_t>(m_text.size()) + m_header.size();
      break;
    case SMS_TYPE_SUBMIT:
      size += 30 + numbers + 2 * static_cast<std::uint64_t>(m_text.size()) + m_header.size() +
              ValidityLength(m_firstOctet);
      break;
    case SMS_TYPE_STATUS_REPORT:
      size += 31 + numbers;
      break;
    case SMS_TYPE_INVALID:
      size += 2;
      break;
    default:
      break;
  }
  if (m_sentTime != kSmsNotSet) {
    size += 8;
  }
  // The sum is made in 64 bits so that long strings cannot wrap it; a size that does not fit a
  // DWORD is reported as the largest one.
  return static_cast<DWORD>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
}

DWORD CRawSMS::Copy(const CRawSMS& source) {
  DWORD result = 0;
  m_type = source.m_type;
  // Only the low four bits of the state are taken over: 0x0013 becomes 0x0003. HasSameContent
  // compares the whole state, so such a copy does not equal its source.
  m_state = static_cast<WORD>(source.m_state & 0x0F);
  // For other types the target keeps the message reference it had.
  if (source.IsSubmit() || source.IsStatusReport()) {
    m_messageReference = source.m_messageReference;
  }
  m_status = source.m_status;
  m_protocolId = source.m_protocolId;
  m_dataCodingScheme = source.m_dataCodingScheme;
  m_reportTime = source.m_reportTime;
  m_reportTimeZone = source.m_reportTimeZone;
  m_messageTime = source.m_messageTime;
  m_messageTimeZone = source.m_messageTimeZone;
  m_sentTime = source.m_sentTime;
  // The braced list is evaluated completely, in order, before the loop starts, so a failed setter
  // does not keep the others from running. The copy goes as far as it can and the last failure
  // becomes the result.
  for (DWORD error : {SetNumber(source.m_number, source.m_numberType),
                      SetServiceCentre(source.m_serviceCentre, source.m_serviceCentreType),
                      SetText(source.m_text)}) {
    if (error != 0) {
      result = error;
    }
  }
  DWORD error = SetFirstOctetAndValidity(source.m_firstOctet, source.m_validity);
  if (error != 0) {
    ErrorLog("Unable to set SMS flags including validity period, error 0x%08X", error);
    result = error;
  }
  error = SetHeader(source.GetHeader(), source.GetHeaderSize());
  if (error != 0) {
    ErrorLog("Unable to set SMS header, error 0x%08X", error);
    result = error;
  }
  // Has to come last: the setters above mark this record as modified, and the copy is to show the
  // source's mark instead.
  SetModified(source.IsModified());
  return result;
}

bool CRawSMS::HasSameContent(const CRawSMS& other) const {
  // One length serves both records, because the comparison of the first octets has already failed
  // if they differ. Validity bytes beyond that length may be left over from an earlier setting;
  // they are not written to a stream and do not count here.
  const DWORD validity = ValidityLength(m_firstOctet);
  return m_type == other.m_type && m_state == other.m_state && m_firstOctet == other.m_firstOctet &&
         m_protocolId == other.m_protocolId && m_dataCodingScheme == other.m_dataCodingScheme &&
         m_messageReference == other.m_messageReference && m_status == other.m_status &&
         m_reportTime == other.m_reportTime && m_reportTimeZone == other.m_reportTimeZone &&
         m_messageTime == other.m_messageTime && m_messageTimeZone == other.m_messageTimeZone &&
         m_sentTime == other.m_sentTime && m_numberType == other.m_numberType &&
         m_number == other.m_number && m_serviceCentreType == other.m_serviceCentreType &&
         m_serviceCentre == other.m_serviceCentre && m_text == other.m_text &&
         m_header == other.m_header &&
         std::equal(m_validity.begin(), m_validity.begin() + validity, other.m_validity.begin());
}

// The first octet decides how many validity bytes are used; surplus ones are ignored. Too few are
// refused before anything changes. An empty span is accepted with any octet and leaves the stored
// validity bytes as they are.
DWORD CRawSMS::SetFirstOctetAndValidity(BYTE firstOctet, std::span<const BYTE> validity) {
  const DWORD length = ValidityLength(firstOctet);
  if (!validity.empty() && validity.size() < length) {
    return ERROR_INVALID_PARAMETER;
  }
  m_firstOctet = firstOctet;
  if (!validity.empty()) {
    std::copy_n(validity.begin(), length, m_validity.begin());
  }
  SetModified(true);
  return 0;
}

void CRawSMS::SetProtocolIdentifier(BYTE value) {
  m_protocolId = value;
  SetModified(true);
}

void CRawSMS::SetDataCodingScheme(BYTE value) {
  m_dataCodingScheme = value;
  SetModified(true);
}

void CRawSMS::SetMessageReference(BYTE value) {
  m_messageReference = value;
  SetModified(true);
}

void CRawSMS::SetStatus(BYTE value) {
  m_status = value;
  SetModified(true);
}

// Null or size 0 removes the header. The modified mark is set up front, so it also covers a failed
// allocation, which drops the old header instead of keeping it as AssignText keeps an old text.
DWORD CRawSMS::SetHeader(const BYTE* bytes, DWORD size) {
  SetModified(true);
  if (bytes == nullptr || size == 0) {
    m_header.clear();
    return 0;
  }
  try {
    // Built aside first: `bytes` may be this record's own header.
    std::vector<BYTE> header(bytes, bytes + size);
    m_header = std::move(header);
  } catch (const std::bad_alloc&) {
    m_header.clear();
    VOR_LOG_ALLOC_FAILURE(size);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

// The type is changed only once the digits are stored, so a failed allocation leaves the old
// number with its old type.
DWORD CRawSMS::SetNumber(std::u16string_view number, LONG type) {
  if (const DWORD error = AssignText(m_number, number)) {
    return error;
  }
  m_numberType = type;
  SetModified(true);
  return 0;
}

DWORD CRawSMS::SetServiceCentre(std::u16string_view number, LONG type) {
  if (const DWORD error = AssignText(m_serviceCentre, number)) {
    return error;
  }
  m_serviceCentreType = type;
  SetModified(true);
  return 0;
}

DWORD CRawSMS::SetText(std::u16string_view text) {
  // Setting the text it already has does not mark the record as modified, unlike the other
  // setters, which mark it without comparing.
  if (text == m_text) {
    return 0;
  }
  if (const DWORD error = AssignText(m_text, text)) {
    return error;
  }
  SetModified(true);
  return 0;
}

void CRawSMS::SetReportTime(LONG time, BYTE zone) {
  m_reportTime = time;
  m_reportTimeZone = zone;
  SetModified(true);
}

void CRawSMS::SetMessageTime(LONG time, BYTE zone) {
  m_messageTime = time;
  m_messageTimeZone = zone;
  SetModified(true);
}

// Passing kSmsNotSet takes the time away again: WriteExtensions then leaves the entry out and
// GetStreamSize does not count its 8 bytes.
void CRawSMS::SetSentTime(LONG time) {
  m_sentTime = time;
  SetModified(true);
}
