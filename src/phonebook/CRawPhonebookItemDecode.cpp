// The tolerant decoder of CRawPhonebookItem.
#include <algorithm>
#include <new>
#include <string>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/CAddressStreamProcessing.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/CPictureStreamProcessing.h"
#include "src/streams/StreamEncoding.h"
#include "src/streams/StreamReading.h"

namespace {

// The smallest account record: version and two empty texts.
constexpr DWORD kMinAccountRecord = 12;
// 2 zero bytes and the real part type in front of a chunk run's payload.
constexpr std::size_t kChunkLead = 4;

// The whole UTF-16LE code units of `bytes` bytes at `data`.
std::u16string UnitsOf(const BYTE* data, std::size_t bytes) {
  std::u16string text;
  AppendUtf16LE(data, bytes / 2, text);
  return text;
}

// A number's dialable characters decoded straight from the record bytes (see
// CNumberPart::Normalize).
std::u16string NumberOf(const BYTE* data, std::size_t bytes) {
  std::u16string number;
  const std::size_t units = bytes / 2;
  number.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(LoadU16LE(data + 2 * i));
    if ((unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'*' || unit == u'#' ||
        unit == u'p' || unit == u'w') {
      number.push_back(unit);
    } else if (unit == u'P') {
      number.push_back(u'p');
    } else if (unit == u'W') {
      number.push_back(u'w');
    }
  }
  return number;
}

// The bytes of one record: at most its length N of the item stream. It also tells whether
// the stream really held all N bytes, so a record cut short is seen as damage even where its
// value happens to end cleanly (a tagged payload cut between two items).
class CRecordInput final : public CInputStream {
public:
  CRecordInput(CInputStream& parent, DWORD length) : m_parent(parent), m_remaining(length) {}

  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override {
    count = std::min(count, m_remaining);
    if (count == 0) {
      return 0;
    }
    const DWORD error = m_parent.Read(buffer, count);
    if (error == 0) {
      m_remaining -= std::min(count, m_remaining);
    }
    return error;
  }
  [[nodiscard]] DWORD Skip(DWORD& count) override {
    count = std::min(count, m_remaining);
    if (count == 0) {
      return 0;
    }
    const DWORD error = m_parent.Skip(count);
    if (error == 0) {
      m_remaining -= std::min(count, m_remaining);
    }
    return error;
  }
  // The record's own count proves nothing about the data, so only a parent that knows what
  // it holds makes the answer known.
  [[nodiscard]] DWORD GetRemaining() const override {
    const DWORD parent = m_parent.GetRemaining();
    return parent == kRemainingUnknown ? kRemainingUnknown : std::min(parent, m_remaining);
  }

  // Skips what the decoder of the value left. `complete` tells whether all N bytes were there.
  [[nodiscard]] DWORD Finish(bool& complete) {
    DWORD count = m_remaining;
    const DWORD error = SkipFull(*this, count);
    complete = m_remaining == 0;
    return error;
  }

private:
  CInputStream& m_parent;
  DWORD m_remaining;
};

}  // namespace

struct CRawPhonebookItem::DecodeState {
  // The number that timestamps bind to: the last one decoded.
  const CNumberPart* currentNumber = nullptr;
  // Set by an 0xFE04 record for the record that follows it.
  bool pendingMark = false;
  // The chunks of a long part met so far.
  std::string chunks;
};

DWORD CRawPhonebookItem::ProcessStream(CInputStream& input, CMemBuffer& buffer) {
  try {
    return Decode(input, buffer);
  } catch (const std::bad_alloc&) {
    TraceLog("*: CRawPhonebookItem::ProcessStream() ran out of memory!!!\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("Phonebook", "CPhonebookItem::ProcessStream");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CRawPhonebookItem::Decode(CInputStream& input, CMemBuffer& buffer) {
  ClearFlags(STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
  DWORD result = 0;
  DecodeState state;

  BYTE field[4];
  DWORD count = sizeof(field);
  if (const DWORD error = ReadFull(input, field, count); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return error;
  }
  if (count < sizeof(field)) {
    TraceLog("*: Stream does not contain full index information!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return result;
  }
  m_index = LoadU32LE(field);

  count = sizeof(field);
  if (const DWORD error = ReadFull(input, field, count); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return error;
  }
  bool partsFollow = true;
  if (count == 0) {
    partsFollow = false;
  } else if (count < sizeof(field)) {
    TraceLog("*: Stream does not contain full label length!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    partsFollow = false;
  } else {
    const DWORD labelUnits = LoadU32LE(field);
    if (labelUnits > kMaxLabelUnits) {
      TraceLog("*: Stream contains too long label - probably corrupted!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
      return result;
    }
    const BufferRead label = ReadIntoBuffer(input, buffer, 2ull * labelUnits, 2);
    if (label.outOfMemory) {
      TraceLog("*: Cannot allocate %d bytes for phonebook item label!!!\n", 2 * labelUnits);
      throw std::bad_alloc();
    }
    if (label.error != 0) {
      TraceLog("*: Cannot read name from stream, error 0x%08X...\n", label.error);
      return label.error;
    }
    m_label = UnitsOf(buffer.GetData(), label.bytesRead);
    if (label.bytesRead < 2ull * labelUnits) {
      TraceLog("*: Stream does not contain full label!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
    }
  }

  while (partsFollow) {
    BYTE header[2];
    count = sizeof(header);
    if (const DWORD error = ReadFull(input, header, count); error != 0) {
      TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
      return error;
    }
    if (count == 0) {
      break;
    }
    if (count < sizeof(header)) {
      TraceLog("*: Stream does not contain full type of item!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
      break;
    }
    const WORD type = LoadU16LE(header);
    count = sizeof(header);
    if (const DWORD error = ReadFull(input, header, count); error != 0) {
      TraceLog("*: Cannot read item length, error 0x%08X...\n", error);
      return error;
    }
    if (count < sizeof(header)) {
      TraceLog("*: Stream does not contain full length of item!!!\n");
      AddFlags(STREAM_FLAG_DAMAGED);
      break;
    }
    const DWORD length = LoadU16LE(header);

    const RecordResult record =
        (type == PBN_TYPE_EXTRA_CHUNK || type == PBN_TYPE_EXTRA_LASTCHUNK)
            ? DecodeChunk(input, type, length, buffer, state)
            : DecodeRecord(input, type, length, buffer, state);
    if (record.code != 0) {
      result = record.code;
    }
    if (record.flow == Flow::kStop) {
      return result;
    }
    if (record.flow == Flow::kEndLoop) {
      break;
    }
  }
  SetModified(false);
  return result;
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeChunk(CInputStream& input, WORD type,
                                                               DWORD length, CMemBuffer& buffer,
                                                               DecodeState& state) {
  const BufferRead chunk = ReadIntoBuffer(input, buffer, length, 1);
  if (chunk.outOfMemory) {
    throw std::bad_alloc();
  }
  if (chunk.error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", chunk.error);
    return {chunk.error, Flow::kStop};
  }
  if (chunk.bytesRead < length) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kEndLoop};
  }
  state.chunks.append(reinterpret_cast<const char*>(buffer.GetData()), chunk.bytesRead);
  if (type == PBN_TYPE_EXTRA_CHUNK) {
    return {};
  }

  // The run is complete: it must start with 2 zero bytes and the type of a picture.
  std::string joined;
  joined.swap(state.chunks);
  if (joined.size() < kChunkLead) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kEndLoop};
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(joined.data());
  const WORD lead = LoadU16LE(bytes);
  const WORD realType = LoadU16LE(bytes + 2);
  if (lead != 0 || PbnFormat(realType) != PBN_FORMAT_PICTURE) {
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kEndLoop};
  }
  CInputMemStream payload(bytes + kChunkLead, static_cast<DWORD>(joined.size() - kChunkLead));
  return DecodeRecord(payload, realType, static_cast<DWORD>(joined.size() - kChunkLead), buffer,
                      state);
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeRecord(CInputStream& input, WORD type,
                                                                DWORD length, CMemBuffer& buffer,
                                                                DecodeState& state) {
  const bool mark = state.pendingMark;
  state.pendingMark = false;

  // Every record is read through a view of its own length, so a record whose value ends
  // early, or one that is dropped half-way, leaves the next record where its length says.
  CRecordInput record(input, length);
  RecordResult result;
  switch (PbnFormat(type)) {
    case PBN_FORMAT_NUMBER:
      result = DecodeNumber(record, type, length, buffer, state, mark);
      break;
    case PBN_FORMAT_TEXT:
      result = DecodeText(record, type, length, buffer, mark);
      break;
    case PBN_FORMAT_DATETIME:
      result = DecodeTimestamp(record, type, length, state);
      break;
    case PBN_FORMAT_DATETIMEEX:
      result = DecodeFileTime(record, type, length);
      break;
    case PBN_FORMAT_ADDRESS:
      result = DecodeAddress(record, type, buffer);
      break;
    case PBN_FORMAT_PICTURE:
      result = DecodePicture(record, type, buffer);
      break;
    case PBN_FORMAT_EXTRA:
      result = DecodeExtra(record, type, length, buffer, state);
      break;
    case PBN_FORMAT_UNKNOWN:
      result = DecodeBLOB(record, type, length, buffer);
      break;
    default:
      AddFlags(STREAM_FLAG_UNKNOWN);
      TraceLog("*: Unhandled item format: 0x%04X\n", PbnFormat(type));
      result = SkipRest(record, length, 0);
      break;
  }
  if (result.flow != Flow::kContinue) {
    return result;
  }
  bool complete = true;
  if (const DWORD error = record.Finish(complete); error != 0) {
    TraceLog("*: Unable to skip unknown data, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (!complete) {
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  return result;
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::SkipRest(CInputStream& input, DWORD count,
                                                            DWORD code) {
  DWORD skipped = count;
  if (const DWORD error = SkipFull(input, skipped); error != 0) {
    TraceLog("*: Unable to skip unknown data, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (skipped < count) {
    TraceLog("*: Unknown data has not been fully skipped!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {code, Flow::kStop};
  }
  return {code, Flow::kContinue};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeNumber(CInputStream& input, WORD type,
                                                                DWORD length, CMemBuffer& buffer,
                                                                DecodeState& state, bool mark) {
  if (length == 0) {
    TraceLog("*: Number item part must be at least 1 byte long!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {};
  }
  BYTE numberType = 0;
  DWORD count = 1;
  if (const DWORD error = ReadFull(input, &numberType, count); error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (count == 0) {
    TraceLog("*: Stream does not contain phone number type!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kStop};
  }
  const BufferRead text = ReadIntoBuffer(input, buffer, length - 1, 2);
  if (text.outOfMemory) {
    TraceLog("*: Cannot allocate buffer for phonebook item!!!\n");
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (text.error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", text.error);
    return {text.error, Flow::kStop};
  }
  if (text.bytesRead < length - 1) {
    TraceLog("*: Stream does not contain full phone number!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  CNumberPart* part = nullptr;
  try {
    part = static_cast<CNumberPart*>(Append(std::make_unique<CNumberPart>(
        this, type, NumberOf(buffer.GetData(), text.bytesRead), numberType)));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (part == nullptr) {
    const DWORD error = GetLastError();
    TraceLog("*: Unable to add phone number into item, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  state.currentNumber = part;
  if (mark) {
    part->SetDefaultMark(true);
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeText(CInputStream& input, WORD type,
                                                              DWORD length, CMemBuffer& buffer,
                                                              bool mark) {
  const BufferRead read = ReadIntoBuffer(input, buffer, length, 2);
  if (read.outOfMemory) {
    TraceLog("*: Cannot allocate buffer for phonebook text part!!!\n");
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (read.error != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", read.error);
    return {read.error, Flow::kStop};
  }
  if (read.bytesRead < length) {
    TraceLog("*: Stream does not contain full text part!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  std::u16string text = UnitsOf(buffer.GetData(), read.bytesRead);
  if (IsNameType(type)) {
    // A name field is no part, so there is nothing for a pending default mark to mark.
    return {SetNameField(type, text), Flow::kContinue};
  }
  CRawItemPart* part = Append(std::make_unique<CTextPart>(this, type, std::move(text)));
  if (part == nullptr) {
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (mark) {
    part->SetDefaultMark(true);
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeTimestamp(CInputStream& input, WORD type,
                                                                   DWORD length, DecodeState& state) {
  constexpr DWORD kValueSize = 4;
  if (length < kValueSize) {
    TraceLog("*: Timestamp item part must be at least sizeof(time_t) byte long!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return SkipRest(input, length, 0);
  }
  if (state.currentNumber == nullptr) {
    // A call-list time always belongs to a number; an entry without one gets an empty number.
    state.currentNumber = AddNumberPart(PBN_TYPE_NUMBER, std::u16string_view(), kDefaultNumberType);
    if (state.currentNumber == nullptr) {
      const DWORD error = GetLastError();
      TraceLog("*: Unable to create empty phone number item part, error 0x%08X...\n", error);
      return SkipRest(input, length, error);
    }
  }
  BYTE value[kValueSize];
  DWORD count = sizeof(value);
  if (const DWORD error = ReadFull(input, value, count); error != 0) {
    TraceLog("*: Cannot read timestamp from stream, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (count < sizeof(value)) {
    TraceLog("*: Stream does not contain full timestamp!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kStop};
  }
  if (AddTimestampPart(type, state.currentNumber, LoadU32LE(value)) == nullptr) {
    return SkipRest(input, length - kValueSize, GetLastError());
  }
  return SkipRest(input, length - kValueSize, 0);
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeFileTime(CInputStream& input, WORD type,
                                                                  DWORD length) {
  constexpr DWORD kValueSize = 8;
  if (length < kValueSize) {
    TraceLog("*: File time item part must be at least sizeof(FILETIME) long!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return SkipRest(input, length, 0);
  }
  BYTE value[kValueSize];
  DWORD count = sizeof(value);
  if (const DWORD error = ReadFull(input, value, count); error != 0) {
    TraceLog("*: Unable to read file time, error 0x%08X...\n", error);
    return {error, Flow::kStop};
  }
  if (count < sizeof(value)) {
    TraceLog("*: Stream does not contain full file time!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
    return {0, Flow::kStop};
  }
  if (AddFileTimePart(type, LoadU64LE(value)) == nullptr) {
    return SkipRest(input, length - kValueSize, GetLastError());
  }
  return SkipRest(input, length - kValueSize, 0);
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeAddress(CInputStream& input, WORD type,
                                                                 CMemBuffer& buffer) {
  CAddressPart* part = AddAddressPart(type);
  if (part == nullptr) {
    const DWORD error = GetLastError();
    TraceLog("*: Unable to add address part, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  CAddressStreamProcessing processing(*part);
  DWORD walkFlags = 0;
  const DWORD error = processing.ProcessSubStream(input, walkFlags, buffer);
  // Unknown address items are common and not worth a mark, but a text cut short is damage
  // the user must see before the item is written back.
  AddFlags(walkFlags & STREAM_FLAG_DAMAGED);
  if (error != 0) {
    TraceLog("*: Unable to process address stream, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodePicture(CInputStream& input, WORD type,
                                                                 CMemBuffer& buffer) {
  CPicturePart* part = AddPicturePart(type);
  if (part == nullptr) {
    const DWORD error = GetLastError();
    TraceLog("*: Unable to add picture part, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  CPictureStreamProcessing processing(*part);
  DWORD walkFlags = 0;
  const DWORD error = processing.ProcessSubStream(input, walkFlags, buffer);
  AddFlags(walkFlags);
  if (error != 0) {
    TraceLog("*: Unable to process picture stream, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeExtra(CInputStream& input, WORD type,
                                                               DWORD length, CMemBuffer& buffer,
                                                               DecodeState& state) {
  switch (type) {
    case PBN_TYPE_EXTRA_DEFAULTMODE: {
      if (length < 4) {
        AddFlags(STREAM_FLAG_DAMAGED);
        return SkipRest(input, length, 0);
      }
      DWORD mode = 0;
      const DWORD code = ReadDWORD(input, mode);
      if (code == 0) {
        m_defaultNumberMode = mode;
      }
      return SkipRest(input, length - 4, code);
    }
    case PBN_TYPE_EXTRA_DEFAULTMARK:
      state.pendingMark = true;
      return SkipRest(input, length, 0);
    case PBN_TYPE_EXTRA_FLAG:
      m_extraFlag = true;
      return SkipRest(input, length, 0);
    case PBN_TYPE_EXTRA_MASTERID:
    case PBN_TYPE_EXTRA_ACCOUNT:
      return DecodeBLOB(input, type, length, buffer);
    default:
      return SkipRest(input, length, 0);
  }
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeBLOB(CInputStream& input, WORD type,
                                                              DWORD length, CMemBuffer& buffer) {
  if (type == PBN_TYPE_EXTRA_ACCOUNT && length >= kMinAccountRecord) {
    return DecodeAccount(input, buffer);
  }
  const BufferRead read = ReadIntoBuffer(input, buffer, length, 0);
  if (read.outOfMemory) {
    TraceLog("*: Cannot allocate buffer for BLOB phonebook item part!!!\n");
    return {ERROR_NOT_ENOUGH_MEMORY, Flow::kContinue};
  }
  if (read.error != 0) {
    TraceLog("*: Cannot read BLOB from data source, error 0x%08X...\n", read.error);
    return {read.error, Flow::kStop};
  }
  if (read.bytesRead < length) {
    TraceLog("*: Stream does not contain full BLOB part!!!\n");
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  if (const DWORD error = AddBLOBPart(type, buffer.GetData(), static_cast<DWORD>(read.bytesRead));
      error != 0) {
    TraceLog("*: Unable to add BLOB part, error 0x%08X...\n", error);
    return {error, Flow::kContinue};
  }
  return {};
}

CRawPhonebookItem::RecordResult CRawPhonebookItem::DecodeAccount(CInputStream& input,
                                                                 CMemBuffer& buffer) {
  // Fields are read in order from the record's own view: a byte count that runs past the
  // record only makes its text short (and the record damaged); it never reaches the records
  // after it, and the buffer grows only with bytes that really came.
  bool complete = true;
  DWORD readError = 0;
  auto readDword = [&](DWORD& value) {
    if (!complete) {
      return false;
    }
    BYTE bytes[4];
    DWORD count = sizeof(bytes);
    readError = ReadFull(input, bytes, count);
    if (readError != 0 || count < sizeof(bytes)) {
      complete = false;
      return false;
    }
    value = LoadU32LE(bytes);
    return true;
  };
  auto readText = [&](std::u16string& text) {
    DWORD byteCount = 0;
    if (!readDword(byteCount)) {
      return;
    }
    const BufferRead read = ReadIntoBuffer(input, buffer, byteCount, 0);
    if (read.outOfMemory) {
      throw std::bad_alloc();
    }
    text = UnitsOf(buffer.GetData(), read.bytesRead);
    if (read.error != 0) {
      readError = read.error;
      complete = false;
    } else if (read.bytesRead < byteCount) {
      complete = false;
    }
  };

  DWORD version = 0;
  std::u16string text1;
  std::u16string text2;
  std::u16string text3;
  std::u16string text4;
  DWORD flag = 1;
  if (readDword(version)) {
    readText(text1);
    readText(text2);
    if (version >= 1) {
      readText(text3);
    }
    if (version >= 2) {
      readDword(flag);
    }
    if (version >= 3) {
      readText(text4);
    }
  }
  if (readError != 0) {
    TraceLog("*: Cannot read stream from data source, error 0x%08X...\n", readError);
    return {readError, Flow::kStop};
  }
  if (!complete) {
    AddFlags(STREAM_FLAG_DAMAGED);
  }
  if (AddAccountPart(text1, text2, text3, text4, flag != 0) == nullptr) {
    return {GetLastError(), Flow::kContinue};
  }
  return {};
}
