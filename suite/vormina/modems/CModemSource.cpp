/*
 * Drives one modem through ModemManager and keeps what is known of it: its calls, its sent
 * messages and the last USSD answer. Requests from sessions go out over m_bus, while the daemon's
 * news comes in through Attach, Detach, OnCall, OnCallState and OnDeliveryReport. Both sides meet
 * in the members guarded by m_mutex, which the requests release before they call the bus, since
 * such a call can last until its timeout. An empty m_path means that no modem is attached, and
 * requests then fail. Changes are announced through Tell, and a session reads the new state
 * afterwards.
 */
#include "suite/vormina/modems/CModemSource.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <ctime>

#include "suite/support/EventLog.h"
#include "suite/vormina/CNotifier.h"
#include "suite/vormina/CSourceHandle.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/modems/CModemBus.h"
#include "suite/vormina/modems/CModemSession.h"
#include "suite/vormina/modems/ModemCallState.h"

namespace {

// ModemManager's validity of a message: a type (1 relative) and a value (minutes).
struct SModemValidity {
  // Marshalled in this order as the D-Bus structure (uv); the variant lets the value's type follow
  // the validity type.
  uint type = 0;
  QDBusVariant value;
};

}  // namespace

// Must stand at global scope, so the unnamed namespace is closed and opened again around it, and
// must come before the first QVariant::fromValue of the type.
Q_DECLARE_METATYPE(SModemValidity)

namespace {

// QtDBus uses this to write the structure. The order and types of the fields make up the
// signature, so both operators have to change together.
QDBusArgument& operator<<(QDBusArgument& argument, const SModemValidity& validity) {
  argument.beginStructure();
  argument << validity.type << validity.value;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SModemValidity& validity) {
  argument.beginStructure();
  argument >> validity.type >> validity.value;
  argument.endStructure();
  return argument;
}

// The daemon's states are ordered, so GetState takes everything from 6 up as enabled.
constexpr int kModemStateEnabled = 6;
constexpr uint kUssdUserResponse = 3;
constexpr uint kUssdActive = 2;

DWORD NowSeconds() {
  return static_cast<DWORD>(std::time(nullptr));
}

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

std::string Narrow(const std::u16string& text) {
  return WideToImageText(text);
}

// The digits of a number: a report may give "+49..." for a message sent to "0049..." or the
// other way round, but never other digits at its end.
std::u16string Digits(const std::u16string& number) {
  std::u16string digits;
  for (char16_t unit : number) {
    if (unit >= u'0' && unit <= u'9') {
      digits.push_back(unit);
    }
  }
  return digits;
}

// True when the shorter digit string is the end of the longer: "+49151234567" and "0049151234567"
// match, as the second ends in 49151234567. Strings of different length need at least 6 common
// digits, so "110" does not match "49110". A number without digits matches nothing.
bool SameNumber(const std::u16string& left, const std::u16string& right) {
  std::u16string a = Digits(left);
  std::u16string b = Digits(right);
  // From here on a is the shorter one, which keeps b.size() - a.size() from wrapping below zero.
  if (a.size() > b.size()) {
    std::swap(a, b);
  }
  return !a.empty() && b.compare(b.size() - a.size(), a.size(), a) == 0 &&
         (a.size() == b.size() || a.size() >= 6);
}

}  // namespace

// The source is unavailable until Attach gives it a path. Both ids stay the same when the modem
// goes and comes back.
CModemSource::CModemSource(DWORD sourceId, std::string equipmentId, CModemBus& bus)
    : m_sourceId(sourceId), m_equipmentId(std::move(equipmentId)), m_bus(bus) {}

// Missing pieces are left out. "Modem" is filled in before the number is added, so a modem that
// gives only its number reads "Modem (+49...)" and not just the number.
void CModemSource::GetLabel(std::u16string& label) const {
  std::lock_guard guard(m_mutex);
  label = m_info.manufacturer;
  if (!m_info.model.empty()) {
    if (!label.empty()) {
      label += u' ';
    }
    label += m_info.model;
  }
  if (label.empty()) {
    label = u"Modem";
  }
  if (!m_info.ownNumber.empty()) {
    label += u" (" + m_info.ownNumber + u")";
  }
}

VOR_UNIQUE_ID CModemSource::GetUniqueId() const {
  // Type 1: a phone, the kind the dial dialog takes.
  VOR_UNIQUE_ID id;
  id.type = 1;
  id.value = 0;
  id.data.assign(m_equipmentId.begin(), m_equipmentId.end());
  return id;
}

DWORD CModemSource::GetState() const {
  std::lock_guard guard(m_mutex);
  // Busy or disconnected: gone from the bus, or switched off (not enabled) so it cannot call.
  return m_path.isEmpty() || m_info.state < kModemStateEnabled ? 1u : 0u;
}

DWORD CModemSource::GetClasses(DWORD capability, std::vector<DWORD>& classes) const {
  classes.clear();
  static constexpr DWORD kClasses[] = {SRCCLASS_CALLLIST, SRCCLASS_COMMANDS, SRCCLASS_USSD, SRCCLASS_SMSOUTBOX,
                                       SRCCLASS_SENTITEMS};
  for (DWORD classId : kClasses) {
    if (ClassCapability(classId) == capability && HasClass(classId)) {
      classes.push_back(classId);
    }
  }
  return 0;
}

// An unknown capability is no error: supported becomes 0 and the call succeeds, which HasClass
// relies on.
DWORD CModemSource::TestCapability(DWORD capability, DWORD* supported) const {
  if (supported == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard guard(m_mutex);
  switch (capability) {
    case CAPABILITY_CALLS:
    case CAPABILITY_COMMANDS:
      *supported = m_info.voice ? 1 : 0;
      break;
    case CAPABILITY_USSD:
      *supported = m_info.ussd ? 1 : 0;
      break;
    case CAPABILITY_SMS:
      *supported = m_info.messaging ? 1 : 0;
      break;
    default:
      *supported = 0;
      break;
  }
  return 0;
}

// Not the same as GetState: a modem on the bus below state 6 is available here, though its state
// there is 1.
bool CModemSource::IsAvailable() const {
  std::lock_guard guard(m_mutex);
  return !m_path.isEmpty();
}

// Both tests are needed: the capability tells what this modem can do, the list which classes this
// source serves.
bool CModemSource::HasClass(DWORD classId) const {
  DWORD supported = 0;
  (void)TestCapability(ClassCapability(classId), &supported);
  if (supported == 0) {
    return false;
  }
  return classId == SRCCLASS_CALLLIST || classId == SRCCLASS_COMMANDS || classId == SRCCLASS_USSD ||
         classId == SRCCLASS_SMSOUTBOX || classId == SRCCLASS_SENTITEMS;
}

// The session shares ownership, so the source outlives its modem while a handle is open.
// shared_from_this requires that a shared_ptr already holds the source.
DWORD CModemSource::OpenSession(std::unique_ptr<IDeviceSession>* session) {
  *session = std::make_unique<CModemSession>(std::static_pointer_cast<CModemSource>(shared_from_this()));
  return 0;
}

// Replaces only the path and the details: sent messages and the USSD answer survive a Detach and a
// new Attach. No event is posted.
void CModemSource::Attach(const QString& path, const SModemInfo& info) {
  std::lock_guard guard(m_mutex);
  m_path = path;
  m_info = info;
}

// A second call finds the path empty and returns, so the removal is announced once for each time
// the modem was attached.
void CModemSource::Detach() {
  bool callEnded = false;
  {
    std::lock_guard guard(m_mutex);
    if (m_path.isEmpty()) {
      return;
    }
    m_path.clear();
    // The calls went with the daemon: what the module follows ends now.
    for (auto& [path, call] : m_calls) {
      if (IsCallGoingOn(call.record)) {
        // Only the return value counts, as the records are cleared right after: it decides whether
        // listeners hear of the end. CurrentCall then gives a default record.
        callEnded |= ApplyModemCallState(call.record, kModemCallTerminated, NowSeconds());
      }
    }
    m_calls.clear();
  }
  if (callEnded) {
    TellCallChanged();
  }
  Tell(0, 0, VOR_EVENT_SOURCE_REMOVED);
}

QString CModemSource::Path() const {
  std::lock_guard guard(m_mutex);
  return m_path;
}

// Needs m_mutex held, and the pointer is good only as long as it stays held. The oldest call still
// going on wins, otherwise the newest of all, so a finished call can still be read. With session 4
// active and 5 ringing the result is 4; when 4 ends it is 5, and it stays 5 when that ends too.
const CModemSource::SCall* CModemSource::CurrentLocked() const {
  const SCall* goingOn = nullptr;
  const SCall* newest = nullptr;
  for (const auto& [path, call] : m_calls) {
    if (IsCallGoingOn(call.record) && (goingOn == nullptr || call.record.session < goingOn->record.session)) {
      goingOn = &call;
    }
    if (newest == nullptr || call.record.session > newest->record.session) {
      newest = &call;
    }
  }
  return goingOn != nullptr ? goingOn : newest;
}

SCallRecord CModemSource::CurrentCall() const {
  std::lock_guard guard(m_mutex);
  const SCall* current = CurrentLocked();
  return current != nullptr ? current->record : SCallRecord{};
}

void CModemSource::Tell(DWORD capability, DWORD classId, DWORD event) const {
  // Only open handles can have registrations; without one the notification thread need not
  // run (a handle opened later reads the state as it is then).
  if (!CHandleTable::Instance().HandlesOf(m_sourceId).empty()) {
    CNotifier::Instance().Post(m_sourceId, capability, classId, event);
  }
}

// Sessions read the same call record through both classes, so both are told.
void CModemSource::TellCallChanged() {
  Tell(CAPABILITY_CALLS, SRCCLASS_CALLLIST, VOR_EVENT_DATA_CHANGED);
  Tell(CAPABILITY_COMMANDS, SRCCLASS_COMMANDS, VOR_EVENT_DATA_CHANGED);
}

// Enters a new call or updates a known one. Dial and the daemon's signal may both report the same
// call, in either order; the path is the key, so the second report finds the first one's entry and
// its session number stays.
void CModemSource::OnCall(const QString& callPath, int modemState, int direction, const std::u16string& number) {
  bool changed = false;
  {
    std::lock_guard guard(m_mutex);
    const SCall* before = CurrentLocked();
    // A copy, because the update below may change the very record that before points to.
    const SCallRecord shownBefore = before != nullptr ? before->record : SCallRecord{};
    auto found = m_calls.find(callPath);
    if (found == m_calls.end()) {
      SCall call;
      call.record.session = m_nextSession++;
      call.record.number = number;
      call.direction = direction;
      // An incoming call is there from its first ring; an outgoing one is being dialled.
      call.record.state = direction == kModemCallDirectionIncoming ? kCallStateIncoming : kCallStateDialing;
      found = m_calls.emplace(callPath, std::move(call)).first;
    } else if (found->second.record.number.empty()) {
      found->second.record.number = number;
    }
    (void)ApplyModemCallState(found->second.record, modemState, NowSeconds());
    const SCall* after = CurrentLocked();
    const SCallRecord shown = after != nullptr ? after->record : SCallRecord{};
    // Listeners can read only the current call, so only its change counts. If session 5 starts to
    // ring while 4 is active, 4 is still shown and no event goes out.
    changed = shown.session != shownBefore.session || shown.state != shownBefore.state ||
              shown.start != shownBefore.start || shown.end != shownBefore.end || shown.number != shownBefore.number;
    if (direction == kModemCallDirectionIncoming && modemState == kModemCallRingingIn) {
      basLogEvent(6, "Incoming call from \"%s\" on modem source %u", Narrow(number).c_str(), m_sourceId);
    }
  }
  if (changed) {
    TellCallChanged();
  }
}

void CModemSource::OnCallState(const QString& callPath, int modemState) {
  bool changed = false;
  {
    std::lock_guard guard(m_mutex);
    auto found = m_calls.find(callPath);
    if (found == m_calls.end()) {
      return;
    }
    const SCall* before = CurrentLocked();
    const DWORD beforeSession = before != nullptr ? before->record.session : 0;
    // Unlike in OnCall, a change to a call that is not shown counts as well; the extra event costs
    // a listener one more read of the same record.
    changed = ApplyModemCallState(found->second.record, modemState, NowSeconds());
    const SCall* after = CurrentLocked();
    changed = changed || (after != nullptr ? after->record.session : 0) != beforeSession;
  }
  if (changed) {
    TellCallChanged();
  }
}

// True for ended calls too, as entries stay until Detach clears them.
bool CModemSource::HasCall(const QString& callPath) const {
  std::lock_guard guard(m_mutex);
  return m_calls.count(callPath) != 0;
}

DWORD CModemSource::Dial(const std::u16string& number) {
  if (number.empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  QString modem;
  {
    std::lock_guard guard(m_mutex);
    modem = m_path;
    // CurrentLocked prefers a call that is going on, so testing its result covers all of them. A
    // finished call does not block dialling.
    const SCall* current = CurrentLocked();
    if (modem.isEmpty()) {
      return VOR_E_NO_SUCH_SOURCE;
    }
    if (current != nullptr && IsCallGoingOn(current->record)) {
      return VOR_E_BUSY;
    }
  }
  QVariantMap properties;
  properties.insert(QStringLiteral("number"), ToQString(number));
  QList<QVariant> reply;
  std::string error;
  if (const DWORD code = m_bus.Call(modem, kVoiceInterface, "CreateCall", {properties}, kModemQueryTimeoutMs, &reply,
                                    &error)) {
    basLogEvent(2, "Unable to create a call on modem source %u, error 0x%08X: %s", m_sourceId, code, error.c_str());
    return code;
  }
  if (reply.isEmpty()) {
    return ERROR_INVALID_DATA;
  }
  const QString call = qvariant_cast<QDBusObjectPath>(reply.first()).path();
  // Known at once, so a read right after the command shows the dialling call.
  OnCall(call, kModemCallUnknown, kModemCallDirectionOutgoing, number);
  if (const DWORD code = m_bus.Call(call, kCallInterface, "Start", {}, kModemNetworkTimeoutMs, nullptr, &error)) {
    basLogEvent(2, "Unable to start the call on modem source %u, error 0x%08X: %s", m_sourceId, code, error.c_str());
    // Ends the entry made by OnCall above; left as dialling, it would make later calls to Dial
    // return VOR_E_BUSY. The caller gets the code of Start, whatever DeleteCall returns.
    OnCallState(call, kModemCallTerminated);
    (void)m_bus.Call(modem, kVoiceInterface, "DeleteCall", {QVariant::fromValue(QDBusObjectPath(call))},
                     kModemQueryTimeoutMs);
    return code;
  }
  return 0;
}

DWORD CModemSource::Answer() {
  QString call;
  {
    std::lock_guard guard(m_mutex);
    if (m_path.isEmpty()) {
      return VOR_E_NO_SUCH_SOURCE;
    }
    // Looks for a ringing call and not for the current one: with session 4 active and 5 ringing,
    // CurrentLocked gives 4, but 5 is the one to answer.
    for (const auto& [path, entry] : m_calls) {
      if (entry.record.state == kCallStateIncoming && entry.record.end == kTimeNotSet) {
        call = path;
        break;
      }
    }
  }
  if (call.isEmpty()) {
    return ERROR_INVALID_FUNCTION;
  }
  std::string error;
  if (const DWORD code = m_bus.Call(call, kCallInterface, "Accept", {}, kModemNetworkTimeoutMs, nullptr, &error)) {
    basLogEvent(2, "Unable to answer the call on modem source %u, error 0x%08X: %s", m_sourceId, code, error.c_str());
    return code;
  }
  return 0;
}

DWORD CModemSource::HangUp() {
  QString call;
  {
    std::lock_guard guard(m_mutex);
    if (m_path.isEmpty()) {
      return VOR_E_NO_SUCH_SOURCE;
    }
    const SCall* current = CurrentLocked();
    // CurrentLocked gives the entry without its path, so the entry is found again by its address,
    // under the same lock.
    for (const auto& [path, entry] : m_calls) {
      if (&entry == current && IsCallGoingOn(entry.record)) {
        call = path;
      }
    }
  }
  if (call.isEmpty()) {
    return 0;  // ended already: the far end may have hung up a moment before
  }
  std::string error;
  if (const DWORD code = m_bus.Call(call, kCallInterface, "Hangup", {}, kModemNetworkTimeoutMs, nullptr, &error)) {
    basLogEvent(2, "Unable to hang up on modem source %u, error 0x%08X: %s", m_sourceId, code, error.c_str());
    return code;
  }
  return 0;
}

DWORD CModemSource::Ussd(const std::u16string& request) {
  if (request.empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  const QString modem = Path();
  if (modem.isEmpty()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  QVariantMap properties;
  if (const DWORD code = m_bus.GetAll(modem, kUssdInterface, &properties)) {
    return code;
  }
  const uint state = properties.value(QStringLiteral("State")).toUInt();
  std::string error;
  QList<QVariant> reply;
  DWORD code = 0;
  // The network has asked something, such as a menu choice, and waits. A "1" sent now belongs to
  // that dialogue, where Initiate would begin a new one.
  if (state == kUssdUserResponse) {
    code = m_bus.Call(modem, kUssdInterface, "Respond", {ToQString(request)}, kModemNetworkTimeoutMs, &reply, &error);
  } else {
    if (state == kUssdActive) {
      // A request still waiting for the network is given up for the new one.
      (void)m_bus.Call(modem, kUssdInterface, "Cancel", {}, kModemQueryTimeoutMs);
    }
    code = m_bus.Call(modem, kUssdInterface, "Initiate", {ToQString(request)}, kModemNetworkTimeoutMs, &reply, &error);
  }
  if (code != 0) {
    basLogEvent(2, "USSD request \"%s\" on modem source %u failed, error 0x%08X: %s", Narrow(request).c_str(),
                m_sourceId, code, error.c_str());
    // The daemon reports a network's refusal as a plain failure of the request.
    return code == ERROR_GEN_FAILURE ? VOR_E_NETWORK_REFUSED : code;
  }
  SUssdRecord answer;
  answer.text = reply.isEmpty() ? std::u16string() : FromQString(reply.first().toString());
  {
    // Stored before the event, so a listener that reads at once finds this answer. A failed
    // request has returned above and leaves the former answer in place.
    std::lock_guard guard(m_mutex);
    m_ussdAnswer = answer;
  }
  Tell(CAPABILITY_USSD, SRCCLASS_USSD, VOR_EVENT_DATA_CHANGED);
  return 0;
}

std::optional<SUssdRecord> CModemSource::UssdAnswer() const {
  std::lock_guard guard(m_mutex);
  return m_ussdAnswer;
}

DWORD CModemSource::Send(const SOutgoingMessage& message) {
  // Runs once, on the first Send, and has to come before the structure goes on the bus: QtDBus
  // cannot marshal a type that is not registered.
  static const QMetaType registered = qDBusRegisterMetaType<SModemValidity>();
  (void)registered;
  const QString modem = Path();
  if (modem.isEmpty()) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  QVariantMap properties;
  properties.insert(QStringLiteral("number"), ToQString(message.number));
  properties.insert(QStringLiteral("text"), ToQString(message.text));
  if (!message.serviceCentre.empty()) {
    properties.insert(QStringLiteral("smsc"), ToQString(message.serviceCentre));
  }
  if (message.validityMinutes != 0) {
    // 60 minutes goes out as type 1 with an unsigned 60 in the variant. D-Bus carries the exact
    // type, hence the explicit uint.
    properties.insert(QStringLiteral("validity"),
                      QVariant::fromValue(SModemValidity{1, QDBusVariant(QVariant::fromValue(uint(message.validityMinutes)))}));
  }
  // 0 is a real class (flash), so a missing class is marked by a negative value.
  if (message.messageClass >= 0) {
    properties.insert(QStringLiteral("class"), QVariant::fromValue(int(message.messageClass)));
  }
  if (message.reportRequest) {
    properties.insert(QStringLiteral("delivery-report-request"), true);
  }
  QList<QVariant> reply;
  std::string error;
  if (const DWORD code = m_bus.Call(modem, kMessagingInterface, "Create", {properties}, kModemQueryTimeoutMs, &reply,
                                    &error)) {
    basLogEvent(2, "Unable to create a message to \"%s\" on modem source %u, error 0x%08X: %s",
                Narrow(message.number).c_str(), m_sourceId, code, error.c_str());
    return code;
  }
  if (reply.isEmpty()) {
    return ERROR_INVALID_DATA;
  }
  const QString sms = qvariant_cast<QDBusObjectPath>(reply.first()).path();
  // Create only made the message object; this call hands it to the network.
  if (const DWORD code = m_bus.Call(sms, kSmsInterface, "Send", {}, kModemNetworkTimeoutMs, nullptr, &error)) {
    basLogEvent(2, "Unable to send the message to \"%s\" on modem source %u, error 0x%08X: %s",
                Narrow(message.number).c_str(), m_sourceId, code, error.c_str());
    // A message that was not sent is not left behind in the modem's list.
    (void)m_bus.Call(modem, kMessagingInterface, "Delete", {QVariant::fromValue(QDBusObjectPath(sms))},
                     kModemQueryTimeoutMs);
    return code == ERROR_GEN_FAILURE ? VOR_E_NETWORK_REFUSED : code;
  }
  QVariantMap sent;
  SSentMessage record;
  record.number = message.number;
  record.text = message.text;
  // The message is out by now, so failing to read its reference must not turn the send into an
  // error. The reference then keeps its initial value.
  if (m_bus.GetAll(sms, kSmsInterface, &sent) == 0) {
    record.reference = sent.value(QStringLiteral("MessageReference")).toUInt();
  }
  basLogEvent(6, "Message to \"%s\" sent on modem source %u, reference %u", Narrow(message.number).c_str(),
              m_sourceId, record.reference);
  std::lock_guard guard(m_mutex);
  // Appending leaves the stream numbers of earlier messages as they were.
  m_sent.push_back(std::move(record));
  return 0;
}

void CModemSource::OnDeliveryReport(const std::u16string& number, DWORD reference, DWORD deliveryState,
                                    std::int32_t dischargeTime) {
  {
    std::lock_guard guard(m_mutex);
    // The newest message with that reference and number: references wrap after 255.
    for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
      // If reference 7 was used twice for one number, the search from the end finds the later
      // message. A further report for that message overwrites the first, so a temporary state
      // gives way to a final one.
      if (it->reference == reference && SameNumber(it->number, number)) {
        it->reported = true;
        it->deliveryState = deliveryState;
        it->dischargeTime = dischargeTime;
        basLogEvent(6, "Delivery report for the message to \"%s\" (reference %u): state 0x%02X",
                    Narrow(number).c_str(), reference, deliveryState);
        Tell(CAPABILITY_SMS, SRCCLASS_SENTITEMS, VOR_EVENT_DATA_CHANGED);
        return;
      }
    }
  }
  basLogEvent(3, "Delivery report for \"%s\" (reference %u) matches no message sent from modem source %u",
              Narrow(number).c_str(), reference, m_sourceId);
}

// The copy lets a session index the list without holding the lock.
std::vector<SSentMessage> CModemSource::SentMessages() const {
  std::lock_guard guard(m_mutex);
  return m_sent;
}
