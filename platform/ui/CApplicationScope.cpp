#include "platform/ui/CApplicationScope.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <cstdlib>
#include <new>

#include "platform/ui/UiLog.h"

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool PlatformChosen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && *platform != '\0';
}

}  // namespace

CApplicationScope::CApplicationScope() {
  if (QCoreApplication::instance() != nullptr) return;
  // QApplication keeps references to argc and argv for its whole life, and removes the
  // options it understood: fresh static storage for each application made here.
  static int argc = 0;
  static char program[] = "vorshell";
  static char platformOption[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[4] = {};
  argc = 0;
  argv[argc++] = program;
  // The option (not the environment) chooses the platform, so programs started later by the
  // suite do not inherit it.
  if (!HasDisplay() && !PlatformChosen()) {
    argv[argc++] = platformOption;
    argv[argc++] = offscreen;
  }
  argv[argc] = nullptr;
  try {
    m_created = std::make_unique<QApplication>(argc, argv);
  } catch (const std::bad_alloc&) {
    vorUiLog(2, "CApplicationScope: out of memory creating the application");
  } catch (...) {
    vorUiLogInternalError("CApplicationScope", "CApplicationScope");
  }
}

CApplicationScope::~CApplicationScope() {
  if (!m_created) return;
  // Windows destroyed during the scope left their widgets for deferred deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m_created.reset();
}

bool CApplicationScope::IsReady() const { return vorIsGuiThread() && qobject_cast<QApplication*>(QCoreApplication::instance()); }

bool vorIsGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && app->thread() == QThread::currentThread();
}

bool vorIsHeadless() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
