// One modem that ModemManager exports, as a data source.
//
// Keyed by the modem's equipment identifier (IMEI), so a modem that leaves the bus (its
// daemon stopped, the dongle pulled) and comes back gets the same source id. While it is
// gone the source is unavailable and every use answers 55.
//
// Label, state and capabilities come from the modem's properties, which the provider keeps
// up to date from the daemon's signals, so asking for them never waits on the bus. The call
// record the module reads is built from the modem's calls as their states change; the
// network's last USSD answer and the messages sent through the source are kept here too.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "suite/vormina/DeviceRecords.h"
#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/SmsRecord.h"

class CModemBus;

// What the modem object on the bus says about itself.
struct SModemInfo {
  std::string equipmentId;
  std::u16string manufacturer;
  std::u16string model;
  std::u16string ownNumber;
  int state = 0;  // ModemManager's modem state; 6 and above is enabled
  bool voice = false;
  bool ussd = false;
  bool messaging = false;
};

// A text to send, as ModemManager takes it.
struct SOutgoingMessage {
  std::u16string number;
  std::u16string text;
  std::u16string serviceCentre;  // empty: the modem's own
  DWORD validityMinutes = 0;     // 0: the network's default
  int messageClass = -1;         // 0 flash, -1 none
  bool reportRequest = false;
};

// A message sent through the source, and its delivery report once one came.
struct SSentMessage {
  std::u16string number;
  DWORD reference = 0;
  std::u16string text;
  bool reported = false;
  DWORD deliveryState = 0;  // TP-ST
  std::int32_t dischargeTime = -1;
};

class CModemSource : public IDeviceSource {
public:
  CModemSource(DWORD sourceId, std::string equipmentId, CModemBus& bus);

  void GetLabel(std::u16string& label) const override;
  VOR_UNIQUE_ID GetUniqueId() const override;
  DWORD GetState() const override;
  DWORD GetNumber() const override { return m_sourceId; }
  DWORD GetClasses(DWORD capability, std::vector<DWORD>& classes) const override;
  DWORD TestCapability(DWORD capability, DWORD* supported) const override;
  const char* ProviderName() const override { return "modem"; }
  bool IsAvailable() const override;
  bool HasClass(DWORD classId) const override;
  DWORD Status() const override { return 0; }
  DWORD Platform() const override { return 0; }
  [[nodiscard]] DWORD OpenSession(std::unique_ptr<IDeviceSession>* session) override;

  // The provider tells what the bus says: the modem is there (again) at a path, it changed,
  // it has gone.
  void Attach(const QString& path, const SModemInfo& info);
  void Detach();
  QString Path() const;

  // A call of the modem appeared or changed its state (direction and number as the daemon
  // says them).
  void OnCall(const QString& callPath, int modemState, int direction, const std::u16string& number);
  void OnCallState(const QString& callPath, int modemState);
  bool HasCall(const QString& callPath) const;
  // A delivery report arrived: matched to a sent message by reference and number.
  void OnDeliveryReport(const std::u16string& number, DWORD reference, DWORD deliveryState,
                        std::int32_t dischargeTime);

  // Call commands (the module's command codes 9, 11, 12, 13).
  [[nodiscard]] DWORD Dial(const std::u16string& number);
  [[nodiscard]] DWORD Answer();
  [[nodiscard]] DWORD HangUp();
  SCallRecord CurrentCall() const;

  // A USSD request: a new one, or the answer to the network's question when the session
  // waits for one. The network's reply is kept as the USSD answer.
  [[nodiscard]] DWORD Ussd(const std::u16string& request);
  std::optional<SUssdRecord> UssdAnswer() const;

  // Sends one whole text; the code of the send.
  [[nodiscard]] DWORD Send(const SOutgoingMessage& message);
  std::vector<SSentMessage> SentMessages() const;

private:
  struct SCall {
    SCallRecord record;
    int direction = 0;
  };
  // The call the module sees: the first one still going on, else the newest.
  const SCall* CurrentLocked() const;
  void TellCallChanged();
  void Tell(DWORD capability, DWORD classId, DWORD event) const;

  const DWORD m_sourceId;
  const std::string m_equipmentId;
  CModemBus& m_bus;
  mutable std::mutex m_mutex;
  QString m_path;  // empty while the modem is gone
  SModemInfo m_info;
  std::map<QString, SCall> m_calls;
  DWORD m_nextSession = 1;
  std::optional<SUssdRecord> m_ussdAnswer;
  std::vector<SSentMessage> m_sent;
};
