// The D-Bus connection to ModemManager and the calls made over it.
//
// Which bus: $VORSHELL_MODEM_BUS, else the setting "ModemBus", else the system bus; each
// says "system", "session" or a D-Bus address ("unix:path=..."). Every call carries a
// time-out and returns a code (DBus errors mapped by MapModemError); none may be made on the
// GUI thread. The connection is thread-safe: callers on any worker thread call at once.
//
// Signals arrive on Qt's own D-Bus thread (which runs an event loop also in processes without
// a Qt application object) and are handed to the signal handler set with Start; it must not
// block.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <string>

#include "platform/win/WinTypes.h"

inline constexpr const char* kModemService = "org.freedesktop.ModemManager1";
inline constexpr const char* kModemManagerPath = "/org/freedesktop/ModemManager1";
inline constexpr const char* kModemInterface = "org.freedesktop.ModemManager1.Modem";
inline constexpr const char* kVoiceInterface = "org.freedesktop.ModemManager1.Modem.Voice";
inline constexpr const char* kUssdInterface = "org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd";
inline constexpr const char* kMessagingInterface = "org.freedesktop.ModemManager1.Modem.Messaging";
inline constexpr const char* kCallInterface = "org.freedesktop.ModemManager1.Call";
inline constexpr const char* kSmsInterface = "org.freedesktop.ModemManager1.Sms";

// Time-outs, in ms: queries answer at once; a dial, a USSD request and a message wait for
// the modem and the network.
inline constexpr int kModemQueryTimeoutMs = 5000;
inline constexpr int kModemNetworkTimeoutMs = 60000;

// The code for a D-Bus error reply: time-outs 258, a daemon or object that has gone 55,
// refusals by the phone or its network 11070, a modem not enabled 11071, a denied call 5,
// anything else 31.
DWORD MapModemError(const QString& errorName);

// Receives the signals the provider listens to and hands each to the handler.
class CModemSignals : public QObject {
  Q_OBJECT
public:
  explicit CModemSignals(std::function<void(const QDBusMessage&)> handler) : m_handler(std::move(handler)) {}
public slots:
  void OnSignal(const QDBusMessage& message);

private:
  std::function<void(const QDBusMessage&)> m_handler;
};

class CModemBus {
public:
  // The chosen bus as written ("system" when nothing is set).
  static std::string ChosenBus();

  // Connects and subscribes to the signals; *description says which bus for log lines. On
  // failure the code and *error tell why.
  [[nodiscard]] DWORD Start(std::function<void(const QDBusMessage&)> handler, std::string* description,
                            std::string* error);

  // A method call of ModemManager. *reply gets the reply's arguments; *error the daemon's
  // message on failure (for the log line).
  [[nodiscard]] DWORD Call(const QString& path, const char* interface, const char* method,
                           const QList<QVariant>& arguments, int timeoutMs, QList<QVariant>* reply = nullptr,
                           std::string* error = nullptr);
  // All properties of an interface of an object.
  [[nodiscard]] DWORD GetAll(const QString& path, const char* interface, QVariantMap* properties);
  // Whether ModemManager owns its name on the bus now.
  [[nodiscard]] DWORD HasModemManager(bool* present);

private:
  QDBusConnection m_connection{QString()};
  bool m_connected = false;
};
