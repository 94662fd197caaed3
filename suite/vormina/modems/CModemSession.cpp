/*
 * Serves the module's reads and writes for one open handle on a modem source. Reads copy a
 * snapshot out of the shared CModemSource and encode it as the record of the stream's class;
 * commits decode such a record and turn it into a call, USSD or message request on that source.
 * The modem can go at any moment, so the calls that take a handle test IsAvailable first. The only
 * state that changes here is m_partials, whose entries leave the map before their text is sent or
 * when their message is given up.
 */
#include "suite/vormina/modems/CModemSession.h"

#include "suite/support/EventLog.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

namespace {

// TS 23.040 relative validity: 0-143 five-minute steps, 144-167 half hours after 12 hours,
// 168-196 days, 197-255 weeks.
DWORD RelativeValidityMinutes(BYTE value) {
  // Steps count from one: 0 is 5 minutes, 11 is 60 and 143 is 720, the 12 hours at which the next
  // range begins.
  if (value <= 143) {
    return (value + 1u) * 5u;
  }
  // 144 gives 720 + 30 = 750 minutes, 167 gives 720 + 24 * 30 = 1440, one day.
  if (value <= 167) {
    return 12u * 60u + (value - 143u) * 30u;
  }
  // 168 is 2 days and 196 is 30; after that 197 is 5 weeks and 255 is 63.
  if (value <= 196) {
    return (value - 166u) * 24u * 60u;
  }
  return (value - 192u) * 7u * 24u * 60u;
}

// Least significant byte first, whatever the byte order of the host: 2 becomes 02 00 00 00.
std::vector<BYTE> Dword(DWORD value) {
  return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

}  // namespace

// After an explicit Close this second run finds m_partials empty and logs nothing.
CModemSession::~CModemSession() { Close(); }

void CModemSession::Close() {
  for (const auto& [number, partial] : m_partials) {
    Drop(partial, "the source was closed");
  }
  m_partials.clear();
}

// Only writes the log line. The caller erases the entry, and must do so afterwards because partial
// refers into m_partials.
void CModemSession::Drop(const SPartial& partial, const char* why) {
  basLogEvent(2, "A message to \"%s\" was not sent: %s after %u of its %u parts",
              WideToImageText(partial.first.number).c_str(), why, static_cast<unsigned>(partial.texts.size()),
              static_cast<unsigned>(partial.count));
}

DWORD CModemSession::GetParameter(CSourceHandle& /*handle*/, DWORD capability, DWORD /*classId*/, DWORD parameterId,
                                  std::vector<BYTE>& value) {
  if (!m_source->IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  if (capability == CAPABILITY_SMS && parameterId == SRCPARAM_SPLITSMS) {
    // 2: the device splits long texts itself (ModemManager does), so a text may come whole.
    value = Dword(2);
    return 0;
  }
  return VOR_E_UNSUPPORTED_PARAM;
}

DWORD CModemSession::SetParameter(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD /*classId*/,
                                  DWORD /*parameterId*/, const void* /*data*/, DWORD /*size*/) {
  return m_source->IsAvailable() ? ERROR_NOT_SUPPORTED : VOR_E_NO_SUCH_SOURCE;
}

DWORD CModemSession::StreamCount(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD classId, DWORD* count) {
  if (!m_source->IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  switch (classId) {
    case SRCCLASS_CALLLIST:
    case SRCCLASS_COMMANDS:
      *count = 1;  // stream 0 is the current call
      return 0;
    case SRCCLASS_USSD:
      *count = m_source->UssdAnswer() ? 1 : 0;
      return 0;
    case SRCCLASS_SENTITEMS:
      *count = static_cast<DWORD>(m_source->SentMessages().size());
      return 0;
    default:
      *count = 0;  // the outbox keeps nothing: what is written goes out
      return 0;
  }
}

DWORD CModemSession::ReadStream(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD classId, DWORD stream,
                                std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) {
  if (!m_source->IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  switch (classId) {
    case SRCCLASS_CALLLIST:
    case SRCCLASS_COMMANDS:
      if (stream != 0) {
        return VOR_E_NO_SUCH_STREAM;
      }
      // With no call known this encodes a default record, so stream 0 stays readable, in step with
      // the fixed count of 1 in StreamCount.
      scratch = EncodeCallRecord(m_source->CurrentCall());
      break;
    case SRCCLASS_USSD: {
      const std::optional<SUssdRecord> answer = m_source->UssdAnswer();
      if (stream != 0 || !answer) {
        return VOR_E_NO_SUCH_STREAM;
      }
      scratch = EncodeUssdRecord(*answer);
      break;
    }
    case SRCCLASS_SENTITEMS: {
      // A copy, so the index checked below stays good while another thread appends. The stream
      // number is the position in the order of sending.
      const std::vector<SSentMessage> sent = m_source->SentMessages();
      if (stream >= sent.size()) {
        return VOR_E_NO_SUCH_STREAM;
      }
      const SSentMessage& message = sent[stream];
      SSmsRecord record;
      record.type = message.reported ? kSmsTypeStatusReport : kSmsTypeSubmit;
      record.state = 2;
      record.numberType = 129;
      record.number = message.number;
      record.reference = static_cast<BYTE>(message.reference);
      record.status = static_cast<BYTE>(message.deliveryState);
      record.messageTime = message.dischargeTime;
      record.text = message.text;
      scratch = EncodeSmsRecord(record);
      break;
    }
    default:
      return VOR_E_NO_SUCH_STREAM;
  }
  *content = scratch.data();
  *size = scratch.size();
  return 0;
}

DWORD CModemSession::CommitStream(CSourceHandle& /*handle*/, DWORD /*capability*/, DWORD classId, DWORD /*stream*/,
                                  const std::vector<BYTE>& data) {
  if (!m_source->IsAvailable()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  switch (classId) {
    case SRCCLASS_CALLLIST:
    case SRCCLASS_COMMANDS: {
      SCallRecord command;
      if (const DWORD code = DecodeCallRecord(data, &command)) {
        return code;
      }
      switch (command.state) {
        case kCallCommandDial:
          return m_source->Dial(command.number);
        case kCallCommandAnswer:
          return m_source->Answer();
        case kCallCommandReject:
        case kCallCommandHangUp:
          return m_source->HangUp();
        default:
          return ERROR_INVALID_PARAMETER;
      }
    }
    case SRCCLASS_USSD: {
      SUssdRecord request;
      if (const DWORD code = DecodeUssdRecord(data, &request)) {
        return code;
      }
      return m_source->Ussd(request.text);
    }
    case SRCCLASS_SMSOUTBOX: {
      SSmsRecord record;
      if (const DWORD code = DecodeSmsRecord(data, &record)) {
        return code == ERROR_NOT_SUPPORTED ? ERROR_INVALID_PARAMETER : code;
      }
      if (record.type != kSmsTypeSubmit || record.number.empty()) {
        return ERROR_INVALID_PARAMETER;
      }
      return CommitMessage(record);
    }
    default:
      return ERROR_ACCESS_DENIED;  // stored by the phone, not by us
  }
}

SOutgoingMessage CModemSession::OutgoingOf(const SSmsRecord& record) {
  SOutgoingMessage message;
  message.number = record.number;
  message.serviceCentre = record.serviceCentre;
  message.reportRequest = (record.firstOctet & kSmsReportRequest) != 0;
  // A relative validity is a single byte: 11 becomes 60 minutes. Without format bits
  // validityMinutes is not touched, and Send leaves a value of 0 out of its request.
  if ((record.firstOctet & kSmsValidityMask) == kSmsValidityRelative) {
    message.validityMinutes = RelativeValidityMinutes(record.validity[0]);
  } else if ((record.firstOctet & kSmsValidityMask) != 0) {
    basLogEvent(3, "The validity format 0x%02X of a message to \"%s\" cannot be passed on; the network's default applies",
                record.firstOctet & kSmsValidityMask, WideToImageText(record.number).c_str());
  }
  // General data coding with a message class (bit 4): class 0 is a flash message.
  if ((record.dataCoding & 0xC0) == 0 && (record.dataCoding & 0x10) != 0) {
    // 0x10 gives class 0 and 0x12 gives class 2; Send passes on any class that is not negative.
    message.messageClass = record.dataCoding & 0x03;
  }
  return message;
}

DWORD CModemSession::CommitMessage(const SSmsRecord& record) {
  SConcatenation part;
  // A header that counts one part is treated like no header, as there is nothing to wait for.
  if (!FindConcatenation(record.header, &part) || part.count == 1) {
    if (const auto found = m_partials.find(record.number); found != m_partials.end()) {
      Drop(found->second, "another message began");
      m_partials.erase(found);
    }
    SOutgoingMessage message = OutgoingOf(record);
    message.text = record.text;
    return m_source->Send(message);
  }
  auto found = m_partials.find(record.number);
  // Both values must agree: collected parts with reference 5 and count 3 are given up when
  // reference 6, or count 2, comes for the same number.
  if (found != m_partials.end() && (found->second.reference != part.reference || found->second.count != part.count)) {
    Drop(found->second, "another message began");
    m_partials.erase(found);
    found = m_partials.end();
  }
  if (found == m_partials.end()) {
    SPartial partial;
    partial.first = record;
    partial.count = part.count;
    partial.reference = part.reference;
    found = m_partials.emplace(record.number, std::move(partial)).first;
  }
  SPartial& partial = found->second;
  // A part written twice replaces its text without raising the count, and the map sorts by
  // sequence, so the parts may come in any order.
  partial.texts[part.sequence] = record.text;
  // The report request may be asked on the last part only (as phones do); any part's counts.
  partial.first.firstOctet |= record.firstOctet & kSmsReportRequest;
  if (partial.texts.size() < partial.count) {
    return 0;  // kept until the rest comes
  }
  // Class, validity and service centre come from the part that arrived first, which need not be
  // number 1.
  SOutgoingMessage message = OutgoingOf(partial.first);
  for (const auto& [sequence, text] : partial.texts) {
    message.text += text;
  }
  // Erased whatever Send returns, so after a failure the whole message has to be written again.
  // partial refers to this entry and must not be used from here on.
  m_partials.erase(found);
  return m_source->Send(message);
}
