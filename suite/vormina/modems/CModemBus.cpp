#include "suite/vormina/modems/CModemBus.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QThread>

#include <atomic>
#include <cstdlib>

#include "suite/support/CSettingsManager.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorErrors.h"

DWORD MapModemError(const QString& name) {
  static const char* const kGone[] = {"org.freedesktop.DBus.Error.ServiceUnknown",
                                      "org.freedesktop.DBus.Error.NameHasNoOwner",
                                      "org.freedesktop.DBus.Error.Disconnected",
                                      "org.freedesktop.DBus.Error.UnknownObject",
                                      "org.freedesktop.DBus.Error.UnknownMethod",
                                      "org.freedesktop.DBus.Error.UnknownInterface"};
  if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout" ||
      name == "org.freedesktop.DBus.Error.TimedOut") {
    return WAIT_TIMEOUT_CODE;
  }
  for (const char* gone : kGone) {
    if (name == gone) {
      return VOR_E_NO_SUCH_SOURCE;
    }
  }
  if (name == "org.freedesktop.DBus.Error.AccessDenied" || name == "org.freedesktop.ModemManager1.Error.Core.Unauthorized") {
    return ERROR_ACCESS_DENIED;
  }
  if (name == "org.freedesktop.ModemManager1.Error.Core.WrongState" ||
      name == "org.freedesktop.ModemManager1.Error.Core.Retry") {
    return VOR_E_MODEM_NOT_READY;
  }
  if (name == "org.freedesktop.ModemManager1.Error.Core.Unsupported") {
    return ERROR_NOT_SUPPORTED;
  }
  if (name.startsWith("org.freedesktop.ModemManager1.Error.MobileEquipment.") ||
      name.startsWith("org.freedesktop.ModemManager1.Error.Message.") ||
      name.startsWith("org.freedesktop.ModemManager1.Error.MessageError.") ||
      name.startsWith("org.freedesktop.ModemManager1.Error.Connection.")) {
    return VOR_E_NETWORK_REFUSED;
  }
  return ERROR_GEN_FAILURE;
}

void CModemSignals::OnSignal(const QDBusMessage& message) {
  try {
    m_handler(message);
  } catch (...) {
    // Nothing may leave a slot on Qt's thread; the handler logs its own failures.
  }
}

std::string CModemBus::ChosenBus() {
  if (const char* value = std::getenv("VORSHELL_MODEM_BUS"); value != nullptr && value[0] != '\0') {
    return value;
  }
  const std::string setting = WideToImageText(CSettingsManager::GetInstance().ReadString("ModemBus"));
  return setting.empty() ? std::string("system") : setting;
}

DWORD CModemBus::Start(std::function<void(const QDBusMessage&)> handler, std::string* description,
                       std::string* error) {
  const std::string chosen = ChosenBus();
  // A name of our own per process: the connection is Qt's, shared with nobody.
  const QString name = QStringLiteral("vorshell-modems");
  if (chosen == "off") {
    // Tests and builds that must not reach the machine's modems say so.
    *description = "modem bus";
    *error = "switched off";
    return ERROR_NOT_SUPPORTED;
  }
  if (chosen == "system") {
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    *description = "system bus";
  } else if (chosen == "session") {
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    *description = "session bus";
  } else if (chosen.find(':') != std::string::npos) {
    m_connection = QDBusConnection::connectToBus(QString::fromStdString(chosen), name);
    *description = "bus " + chosen;
  } else {
    *description = "bus \"" + chosen + "\"";
    *error = "not system, session or a D-Bus address";
    return ERROR_INVALID_PARAMETER;
  }
  if (!m_connection.isConnected()) {
    *error = m_connection.lastError().message().toStdString();
    return ERROR_BROKEN_PIPE;
  }
  QDBusConnectionInterface* bus = m_connection.interface();
  if (bus == nullptr) {
    *error = "the bus has no bus interface";
    return ERROR_GEN_FAILURE;
  }
  // The receiver lives on the connection's own thread, whose event loop delivers signals in
  // every process, with or without a Qt application object. Never destroyed: the connection
  // may deliver until the process ends.
  auto* receiver = new CModemSignals(std::move(handler));
  receiver->moveToThread(bus->thread());
  struct SSubscription {
    const char* service;
    const char* interface;
    const char* member;
  };
  const SSubscription subscriptions[] = {
      {"org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged"},
      {kModemService, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded"},
      {kModemService, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved"},
      {kModemService, "org.freedesktop.DBus.Properties", "PropertiesChanged"},
      {kModemService, kVoiceInterface, "CallAdded"},
      {kModemService, kCallInterface, "StateChanged"},
      {kModemService, kMessagingInterface, "Added"},
  };
  for (const SSubscription& subscription : subscriptions) {
    if (!m_connection.connect(QString::fromLatin1(subscription.service), QString(),
                              QString::fromLatin1(subscription.interface), QString::fromLatin1(subscription.member),
                              receiver, SLOT(OnSignal(QDBusMessage)))) {
      *error = std::string("cannot listen to ") + subscription.member;
      return ERROR_GEN_FAILURE;
    }
  }
  m_connected = true;
  return 0;
}

DWORD CModemBus::Call(const QString& path, const char* interface, const char* method, const QList<QVariant>& arguments,
                      int timeoutMs, QList<QVariant>* reply, std::string* error) {
  if (!m_connected) {
    return VOR_E_NO_SUCH_SOURCE;
  }
  QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kModemService), path,
                                                        QString::fromLatin1(interface), QString::fromLatin1(method));
  message.setArguments(arguments);
  const QDBusMessage answer = m_connection.call(message, QDBus::Block, timeoutMs);
  if (answer.type() == QDBusMessage::ErrorMessage) {
    if (error != nullptr) {
      *error = (answer.errorName() + ": " + answer.errorMessage()).toStdString();
    }
    return MapModemError(answer.errorName());
  }
  if (answer.type() != QDBusMessage::ReplyMessage) {
    if (error != nullptr) {
      *error = "no reply";
    }
    return WAIT_TIMEOUT_CODE;
  }
  if (reply != nullptr) {
    *reply = answer.arguments();
  }
  return 0;
}

DWORD CModemBus::GetAll(const QString& path, const char* interface, QVariantMap* properties) {
  QList<QVariant> reply;
  if (const DWORD code = Call(path, "org.freedesktop.DBus.Properties", "GetAll", {QString::fromLatin1(interface)},
                              kModemQueryTimeoutMs, &reply)) {
    return code;
  }
  if (reply.isEmpty()) {
    return ERROR_INVALID_DATA;
  }
  *properties = qdbus_cast<QVariantMap>(reply.first());
  return 0;
}

DWORD CModemBus::HasModemManager(bool* present) {
  if (!m_connected) {
    *present = false;
    return 0;
  }
  QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "NameHasOwner");
  message.setArguments({QString::fromLatin1(kModemService)});
  const QDBusMessage answer = m_connection.call(message, QDBus::Block, kModemQueryTimeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
    return answer.type() == QDBusMessage::ErrorMessage ? MapModemError(answer.errorName()) : WAIT_TIMEOUT_CODE;
  }
  *present = answer.arguments().first().toBool();
  return 0;
}
