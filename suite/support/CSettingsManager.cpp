#include "suite/support/CSettingsManager.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <mutex>
#include <new>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/support/SupportPaths.h"

namespace {

// Serialises whole read-modify-write operations of this process; QSettings itself locks the
// file against other processes when it saves.
std::mutex& SettingsMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// The file is looked up on every call (XDG_CONFIG_HOME may be changed by a test or a host
// before it first stores anything); empty when there is no home folder.
QString SettingsFile() {
  const std::string folder = vor::support::XdgFolder("XDG_CONFIG_HOME", ".config");
  if (folder.empty()) return {};
  const std::string own = folder + "/vorshell";
  vor::support::MakeFolders(own, 0700);
  return QString::fromStdString(own + "/vorshell.ini");
}

QString ToQt(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString RectGroup(ESettingsKeys key) { return QStringLiteral("Rect%1").arg(static_cast<uint>(key)); }
QString ListGroup(ESettingsKeys key) { return QStringLiteral("List%1").arg(static_cast<uint>(key)); }

DWORD StatusCode(const QSettings& settings) {
  switch (settings.status()) {
    case QSettings::NoError:
      return 0;
    case QSettings::AccessError:
      return ERROR_ACCESS_DENIED;
    case QSettings::FormatError:
      return ERROR_FILE_CORRUPT;
  }
  return ERROR_VOR_GENERIC;
}

// Reads an integer that was stored as one; false for a missing or non-numeric value.
bool ReadInt(const QSettings& settings, const QString& name, LONG& value) {
  const QVariant v = settings.value(name);
  if (!v.isValid()) return false;
  bool ok = false;
  const qlonglong n = v.toString().toLongLong(&ok);
  if (!ok || n < INT32_MIN || n > INT32_MAX) return false;
  value = static_cast<LONG>(n);
  return true;
}

// Runs one settings operation with the file open; exceptions (out of memory in Qt) become
// codes here, since callers are dialogs that must not see them.
template <class Body>
DWORD WithSettings(const char* what, Body&& body) {
  try {
    const QString file = SettingsFile();
    if (file.isEmpty()) return ERROR_PATH_NOT_FOUND;
    std::lock_guard lock(SettingsMutex());
    QSettings settings(file, QSettings::IniFormat);
    return body(settings);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    basLogEvent(1, "Internal error occured in %s::%s", "CSettingsManager", what);
    return ERROR_VOR_UNEXPECTED;
  }
}

}  // namespace

CSettingsManager& CSettingsManager::GetInstance() {
  static CSettingsManager* instance = new CSettingsManager;
  return *instance;
}

DWORD CSettingsManager::ReadRect(ESettingsKeys key, RECT& rect) {
  return WithSettings("ReadRect", [&](QSettings& settings) -> DWORD {
    settings.beginGroup(RectGroup(key));
    RECT read;
    if (!ReadInt(settings, "left", read.left) || !ReadInt(settings, "top", read.top) ||
        !ReadInt(settings, "right", read.right) || !ReadInt(settings, "bottom", read.bottom)) {
      return ERROR_FILE_NOT_FOUND;
    }
    // A rectangle turned inside out cannot be a window position: treat it as damaged.
    if (read.right < read.left || read.bottom < read.top) return ERROR_INVALID_DATA;
    rect = read;
    return 0;
  });
}

DWORD CSettingsManager::WriteRect(ESettingsKeys key, const RECT& rect) {
  return WithSettings("WriteRect", [&](QSettings& settings) -> DWORD {
    settings.beginGroup(RectGroup(key));
    settings.setValue("left", static_cast<int>(rect.left));
    settings.setValue("top", static_cast<int>(rect.top));
    settings.setValue("right", static_cast<int>(rect.right));
    settings.setValue("bottom", static_cast<int>(rect.bottom));
    settings.endGroup();
    settings.sync();
    return StatusCode(settings);
  });
}

DWORD CSettingsManager::ReadStringList(ESettingsKeys key, std::vector<std::u16string>& list) {
  return WithSettings("ReadStringList", [&](QSettings& settings) -> DWORD {
    if (!settings.childGroups().contains(ListGroup(key))) return ERROR_FILE_NOT_FOUND;
    // Stored as an INI array (size plus numbered entries) rather than one comma list, so
    // empty lists, single texts and texts with commas all survive.
    const int size = settings.beginReadArray(ListGroup(key));
    std::vector<std::u16string> read;
    for (int i = 0; i < size; ++i) {
      settings.setArrayIndex(i);
      const QVariant v = settings.value("text");
      if (!v.isValid()) break;  // a damaged list keeps the entries before the gap
      read.push_back(v.toString().toStdU16String());
    }
    settings.endArray();
    list = std::move(read);
    return 0;
  });
}

DWORD CSettingsManager::WriteStringList(ESettingsKeys key, const std::vector<std::u16string>& list) {
  return WithSettings("WriteStringList", [&](QSettings& settings) -> DWORD {
    settings.remove(ListGroup(key));
    settings.beginWriteArray(ListGroup(key), static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
      settings.setArrayIndex(static_cast<int>(i));
      settings.setValue("text", ToQt(list[i]));
    }
    settings.endArray();
    settings.sync();
    return StatusCode(settings);
  });
}

std::u16string CSettingsManager::ReadString(const char* name, const std::u16string& fallback) {
  if (name == nullptr || *name == '\0') return fallback;
  std::u16string value = fallback;
  const DWORD error = WithSettings("ReadString", [&](QSettings& settings) -> DWORD {
    const QVariant v = settings.value(QString::fromUtf8(name));
    if (v.isValid()) value = v.toString().toStdU16String();
    return 0;
  });
  return error == 0 ? value : fallback;
}

DWORD CSettingsManager::WriteString(const char* name, const std::u16string& value) {
  if (name == nullptr || *name == '\0') return ERROR_INVALID_PARAMETER;
  return WithSettings("WriteString", [&](QSettings& settings) -> DWORD {
    settings.setValue(QString::fromUtf8(name), ToQt(value));
    settings.sync();
    return StatusCode(settings);
  });
}
