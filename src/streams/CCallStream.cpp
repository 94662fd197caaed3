/*
 * Decodes and encodes a call record as five 4-byte fields followed by an optional number. Decoding
 * writes straight into the members field by field, so what was read before a cut stays, while the
 * number is replaced only once it is complete. Encoding sends the same fields in the same order
 * through Encode, and CreateStream wraps that in the commit step.
 */
#include "src/streams/CCallStream.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/CommitEncoded.h"
#include "src/streams/StreamEncoding.h"
#include "src/streams/StreamReading.h"

namespace {

// The two log texts of one field: the first takes the error code, the second has no argument.
struct FieldMessages {
  const char* readFailed;
  const char* cutShort;
};

constexpr FieldMessages kSessionId{"Unable to read session identifier, error 0x%08X",
                                   "Not whole session identifier has been read"};
constexpr FieldMessages kCallState{"Unable to read state of call, error 0x%08X",
                                   "Not whole call state has been read"};
constexpr FieldMessages kStartTime{"Unable to read start time, error 0x%08X",
                                   "Not whole start time has been read"};
constexpr FieldMessages kEndTime{"Unable to read end time, error 0x%08X",
                                 "Not whole end time has been read"};
constexpr FieldMessages kNumberLength{"Unable to read length of phone number, error 0x%08X",
                                      "Not whole length of phone number has been read"};

enum class FieldRead { kRead, kCutShort, kFailed };

// Reads one 4-byte field; logs with the field's messages. `value` changes only when read.
FieldRead ReadField(CInputStream& input, const FieldMessages& messages, DWORD& value,
                    DWORD& error) {
  BYTE bytes[4];
  DWORD count = sizeof(bytes);
  error = ReadFull(input, bytes, count);
  if (error != 0) {
    TraceLog(messages.readFailed, error);
    return FieldRead::kFailed;
  }
  // No error but fewer than 4 bytes means the input ended, which the caller treats as damage and
  // not as a failing source.
  if (count < sizeof(bytes)) {
    TraceLog(messages.cutShort);
    return FieldRead::kCutShort;
  }
  value = LoadU32LE(bytes);
  return FieldRead::kRead;
}

}  // namespace

DWORD CCallStream::ProcessStream(CInputStream& input, CMemBuffer& buffer) {
  ClearFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
  try {
    DWORD length = 0;
    // The order is the record layout and must match the messages array. With 10 bytes of input,
    // session identifier and call state are stored, the start time is cut short, and the rest
    // keeps its old values.
    DWORD* const targets[] = {&m_sessionId, &m_callState, &m_startTime, &m_endTime, &length};
    const FieldMessages* const messages[] = {&kSessionId, &kCallState, &kStartTime, &kEndTime,
                                             &kNumberLength};
    for (std::size_t i = 0; i < std::size(targets); ++i) {
      DWORD error = 0;
      switch (ReadField(input, *messages[i], *targets[i], error)) {
        case FieldRead::kRead:
          break;
        case FieldRead::kCutShort:
          AddFlags(STREAM_FLAG_DAMAGED);
          return 0;
        case FieldRead::kFailed:
          return error;
      }
    }
    // A length of 0 is a complete record, so the old number is dropped and not kept.
    if (length == 0) {
      m_number.clear();
      return 0;
    }
    // Widened before doubling: a length of 0x80000000 would wrap to 0 in 32 bits and pass as fully
    // read.
    const std::uint64_t byteLength = static_cast<std::uint64_t>(length) * 2;
    const BufferRead read = ReadIntoBuffer(input, buffer, byteLength, 0);
    if (read.outOfMemory) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (read.error != 0) {
      TraceLog("Unable to read phone number, error 0x%08X", read.error);
      return read.error;
    }
    if (read.bytesRead < byteLength) {
      AddFlags(STREAM_FLAG_DAMAGED);
      return 0;
    }
    // Built aside and moved in, so running out of memory here leaves the old number intact.
    std::u16string number;
    AppendUtf16LE(buffer.GetData(), length, number);
    m_number = std::move(number);
    return 0;
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(m_number.size() * sizeof(WCHAR));
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("Streams", "CCallStream::ProcessStream");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CCallStream::Encode(COutputStream& output) const {
  struct Field {
    DWORD value;
    const char* message;
  };
  // At most 0x7FFFFFFF units, so that the byte count, 0xFFFFFFFE at the limit, still fits in a
  // DWORD.
  if (m_number.size() > 0x7FFFFFFFu) {
    return ERROR_INVALID_PARAMETER;
  }
  const Field fields[] = {
      {m_sessionId, "Unable to store session identifier, error 0x%08X"},
      {m_callState, "Unable to store call state, error 0x%08X"},
      {m_startTime, "Unable to store start time, error 0x%08X"},
      {m_endTime, "Unable to store end time, error 0x%08X"},
      {static_cast<DWORD>(m_number.size()), "Unable to store length of phone number, error 0x%08X"},
  };
  for (const Field& field : fields) {
    const DWORD error = WriteDWORD(output, field.value);
    if (error != 0) {
      TraceLog(field.message, error);
      return error;
    }
  }
  // Without a number the record ends after its 20 fixed bytes; "112" would add 6 for a total of
  // 26.
  if (m_number.empty()) {
    return 0;
  }
  const DWORD error = WriteUtf16Units(output, m_number);
  if (error != 0) {
    TraceLog("Unable to store phone number, error 0x%08X", error);
  }
  return error;
}

DWORD CCallStream::CreateStream(COutputStream& output) const {
  // Encode only writes and reports; finishing the output is left to the wrapper so that each early
  // return in Encode is covered.
  return CommitEncoded(output, "Streams", "CCallStream::CreateStream", [&] { return Encode(output); });
}

DWORD CCallStream::SetCommand(DWORD code, std::u16string_view number) {
  try {
    // The only step that can run out of memory comes first, so on that failure call state and
    // times are still the old ones.
    m_number.assign(number);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(number.size() * sizeof(WCHAR));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  m_callState = code;
  m_startTime = kTimeNotSet;
  m_endTime = kTimeNotSet;
  return 0;
}
