#include "suite/vormina/modems/CModemProvider.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QStringList>

#include <chrono>
#include <ctime>

#include "suite/support/EventLog.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/modems/ModemCallState.h"

namespace {

constexpr uint kSmsPduStatusReport = 3;

using CInterfaces = QMap<QString, QVariantMap>;

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

SModemInfo InfoOf(const CInterfaces& interfaces) {
  const QVariantMap modem = interfaces.value(QString::fromLatin1(kModemInterface));
  SModemInfo info;
  info.equipmentId = modem.value(QStringLiteral("EquipmentIdentifier")).toString().toStdString();
  info.manufacturer = FromQString(modem.value(QStringLiteral("Manufacturer")).toString().trimmed());
  info.model = FromQString(modem.value(QStringLiteral("Model")).toString().trimmed());
  const QStringList numbers = qdbus_cast<QStringList>(modem.value(QStringLiteral("OwnNumbers")));
  if (!numbers.isEmpty()) {
    info.ownNumber = FromQString(numbers.first());
  }
  info.state = modem.value(QStringLiteral("State")).toInt();
  info.voice = interfaces.contains(QString::fromLatin1(kVoiceInterface));
  info.ussd = interfaces.contains(QString::fromLatin1(kUssdInterface));
  info.messaging = interfaces.contains(QString::fromLatin1(kMessagingInterface));
  return info;
}

// "2026-12-10T14:00:00Z" and the like; -1 when the text is no time.
std::int32_t ParseTimestamp(const QString& text) {
  std::tm parts{};
  int zoneHours = 0;
  int zoneMinutes = 0;
  char sign = 'Z';
  const std::string narrow = text.toStdString();
  const int read = std::sscanf(narrow.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &parts.tm_year, &parts.tm_mon,
                               &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &sign, &zoneHours,
                               &zoneMinutes);
  if (read < 6) {
    return -1;
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  std::int64_t seconds = ::timegm(&parts);
  if (read >= 8 && (sign == '+' || sign == '-')) {
    const std::int64_t offset = (zoneHours * 60 + zoneMinutes) * 60;
    seconds += sign == '+' ? -offset : offset;
  }
  return static_cast<std::int32_t>(seconds);
}

}  // namespace

std::shared_ptr<CModemProvider> CModemProvider::Instance() {
  // Never destroyed: the thread and Qt's D-Bus thread may still run while the process exits.
  static auto* provider = new std::shared_ptr<CModemProvider>(new CModemProvider());
  return *provider;
}

DWORD CModemProvider::Refresh(CSourceRegistry& /*registry*/, std::vector<DWORD>& listed) {
  std::unique_lock lock(m_mutex);
  if (!m_started) {
    StartLocked();
  }
  m_loaded.wait_for(lock, std::chrono::milliseconds(kFirstLoadWaitMs), [&] { return m_firstLoadDone; });
  std::vector<DWORD> ids;
  for (const auto& [key, source] : m_byKey) {
    if (source->IsAvailable()) {
      ids.push_back(source->GetNumber());
    }
  }
  std::sort(ids.begin(), ids.end());
  listed.insert(listed.end(), ids.begin(), ids.end());
  return 0;
}

void CModemProvider::StartLocked() {
  m_started = true;
  m_thread = std::thread([this] { Run(); });
  m_thread.detach();
  // m_mutex is held here: queued directly.
  m_tasks.push_back([this] {
    std::string error;
    if (const DWORD code = m_bus.Start([this](const QDBusMessage& message) { OnSignal(message); }, &m_busName, &error)) {
      basLogEvent(3, "No modem sources: the %s cannot be used (%s), error 0x%08X", m_busName.c_str(), error.c_str(),
                  code);
    } else {
      LoadModems();
    }
    std::lock_guard guard(m_mutex);
    m_firstLoadDone = true;
    m_loaded.notify_all();
  });
  m_wake.notify_all();
}

void CModemProvider::Post(std::function<void()> task) {
  std::lock_guard guard(m_mutex);
  m_tasks.push_back(std::move(task));
  m_wake.notify_all();
}

void CModemProvider::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [&] { return !m_tasks.empty(); });
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    try {
      task();
    } catch (...) {
      basLogEvent(1, "Internal error occured in %s::%s", "VorminaApi", "CModemProvider::Run");
    }
  }
}

std::shared_ptr<CModemSource> CModemProvider::SourceAt(const QString& modemPath) {
  std::lock_guard guard(m_mutex);
  for (const auto& [key, source] : m_byKey) {
    if (source->Path() == modemPath) {
      return source;
    }
  }
  return nullptr;
}

void CModemProvider::OnSignal(const QDBusMessage& message) {
  // On Qt's D-Bus thread: only queue the work.
  Post([this, message] {
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (member == "NameOwnerChanged") {
      if (arguments.size() == 3 && arguments[0].toString() == QString::fromLatin1(kModemService)) {
        if (arguments[2].toString().isEmpty()) {
          DaemonGone();
        } else {
          LoadModems();
        }
      }
    } else if (member == "InterfacesAdded" || member == "InterfacesRemoved") {
      LoadModems();
    } else if (member == "PropertiesChanged") {
      // The daemon tells signal strength and the like all the time; only what a source shows
      // is worth a reload.
      static const QStringList kShown = {QStringLiteral("State"), QStringLiteral("OwnNumbers"),
                                         QStringLiteral("Manufacturer"), QStringLiteral("Model"),
                                         QStringLiteral("EquipmentIdentifier")};
      if (arguments.size() >= 2 && arguments[0].toString() == QString::fromLatin1(kModemInterface) &&
          SourceAt(message.path())) {
        const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
        for (const QString& name : kShown) {
          if (changed.contains(name)) {
            LoadModems();
            break;
          }
        }
      }
    } else if (member == "CallAdded") {
      if (const auto source = SourceAt(message.path()); source && !arguments.isEmpty()) {
        LoadCall(source, qvariant_cast<QDBusObjectPath>(arguments[0]).path());
      }
    } else if (member == "StateChanged") {
      if (arguments.size() >= 2) {
        std::vector<std::shared_ptr<CModemSource>> sources;
        {
          std::lock_guard guard(m_mutex);
          for (const auto& [key, source] : m_byKey) {
            sources.push_back(source);
          }
        }
        for (const auto& source : sources) {
          if (source->HasCall(message.path())) {
            source->OnCallState(message.path(), arguments[1].toInt());
          }
        }
      }
    } else if (member == "Added") {
      if (const auto source = SourceAt(message.path()); source && arguments.size() >= 2 && arguments[1].toBool()) {
        LoadMessage(source, qvariant_cast<QDBusObjectPath>(arguments[0]).path());
      }
    }
  });
}

void CModemProvider::LoadModems() {
  bool present = false;
  if (m_bus.HasModemManager(&present) != 0 || !present) {
    if (m_daemonPresent || !m_firstLoadDone) {
      basLogEvent(3, "No modem sources: ModemManager is not running on the %s", m_busName.c_str());
    }
    DaemonGone();
    return;
  }
  QList<QVariant> reply;
  std::string error;
  if (const DWORD code = m_bus.Call(QString::fromLatin1(kModemManagerPath), "org.freedesktop.DBus.ObjectManager",
                                    "GetManagedObjects", {}, kModemQueryTimeoutMs, &reply, &error)) {
    basLogEvent(2, "Unable to list the modems of ModemManager, error 0x%08X: %s", code, error.c_str());
    return;
  }
  if (!m_daemonPresent) {
    basLogEvent(6, "ModemManager found on the %s", m_busName.c_str());
  }
  m_daemonPresent = true;
  QMap<QDBusObjectPath, CInterfaces> objects;
  if (!reply.isEmpty()) {
    objects = qdbus_cast<QMap<QDBusObjectPath, CInterfaces>>(reply.first());
  }
  std::vector<std::pair<std::shared_ptr<CModemSource>, QList<QDBusObjectPath>>> attached;
  std::vector<std::shared_ptr<CModemSource>> gone;
  {
    std::lock_guard guard(m_mutex);
    std::map<std::string, bool> seen;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
      if (!it.value().contains(QString::fromLatin1(kModemInterface))) {
        continue;
      }
      const SModemInfo info = InfoOf(it.value());
      if (info.equipmentId.empty()) {
        continue;  // still being probed; a later signal brings it
      }
      seen[info.equipmentId] = true;
      auto found = m_byKey.find(info.equipmentId);
      if (found == m_byKey.end()) {
        CSourceRegistry& registry = CSourceRegistry::Instance();
        auto source = std::make_shared<CModemSource>(registry.IdFor(Name(), info.equipmentId), info.equipmentId, m_bus);
        registry.Register(source);
        found = m_byKey.emplace(info.equipmentId, std::move(source)).first;
      }
      const bool wasThere = found->second->IsAvailable();
      found->second->Attach(it.key().path(), info);
      if (!wasThere) {
        const QVariantMap voice = it.value().value(QString::fromLatin1(kVoiceInterface));
        attached.emplace_back(found->second, qdbus_cast<QList<QDBusObjectPath>>(voice.value(QStringLiteral("Calls"))));
      }
    }
    for (const auto& [key, source] : m_byKey) {
      if (seen.count(key) == 0 && source->IsAvailable()) {
        gone.push_back(source);
      }
    }
  }
  for (const auto& source : gone) {
    source->Detach();
  }
  // Calls already going on when the modem (or this process) came.
  for (const auto& [source, calls] : attached) {
    for (const QDBusObjectPath& call : calls) {
      LoadCall(source, call.path());
    }
  }
}

void CModemProvider::LoadCall(const std::shared_ptr<CModemSource>& source, const QString& callPath) {
  QVariantMap properties;
  if (const DWORD code = m_bus.GetAll(callPath, kCallInterface, &properties)) {
    basLogEvent(2, "Unable to read call %s, error 0x%08X", callPath.toStdString().c_str(), code);
    return;
  }
  source->OnCall(callPath, properties.value(QStringLiteral("State")).toInt(),
                 properties.value(QStringLiteral("Direction")).toInt(),
                 FromQString(properties.value(QStringLiteral("Number")).toString()));
}

void CModemProvider::LoadMessage(const std::shared_ptr<CModemSource>& source, const QString& smsPath) {
  QVariantMap properties;
  if (const DWORD code = m_bus.GetAll(smsPath, kSmsInterface, &properties)) {
    basLogEvent(2, "Unable to read message %s, error 0x%08X", smsPath.toStdString().c_str(), code);
    return;
  }
  if (properties.value(QStringLiteral("PduType")).toUInt() != kSmsPduStatusReport) {
    return;  // received messages are not read here
  }
  source->OnDeliveryReport(FromQString(properties.value(QStringLiteral("Number")).toString()),
                           properties.value(QStringLiteral("MessageReference")).toUInt(),
                           properties.value(QStringLiteral("DeliveryState")).toUInt(),
                           ParseTimestamp(properties.value(QStringLiteral("DischargeTimestamp")).toString()));
}

void CModemProvider::DaemonGone() {
  if (m_daemonPresent) {
    basLogEvent(3, "ModemManager left the %s: its modems are not available", m_busName.c_str());
  }
  m_daemonPresent = false;
  std::vector<std::shared_ptr<CModemSource>> sources;
  {
    std::lock_guard guard(m_mutex);
    for (const auto& [key, source] : m_byKey) {
      sources.push_back(source);
    }
  }
  for (const auto& source : sources) {
    source->Detach();
  }
}
