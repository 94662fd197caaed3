// vorshell: the host of the shell module.
//
//   vorshell COMMAND ...   one subcommand per export (docs/host-command-line.md)
//   vorshell LINK          a tel:, callto: or sms: link, as the desktop hands one over
//   vorshell               the main window on a display; the usage otherwise
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include <QApplication>

#include "suite/host/CHostMainWindow.h"
#include "suite/host/CShellModule.h"
#include "suite/host/HostCommand.h"
#include "suite/host/PhoneLinks.h"
#include "suite/resources/Resources.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/SourceCache.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && std::strcmp(platform, "offscreen") == 0) {
    return false;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Qt's own remarks (no XDG_RUNTIME_DIR, what the offscreen platform cannot do) are nothing a
// user of the command line can act on, and they would mix into the output scripts read. They
// go to the suite's log like everything else; VORSHELL_LOG_LEVEL shows them on stderr again.
void LogQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  int level = 3;
  if (type == QtDebugMsg || type == QtInfoMsg) {
    level = 6;
  } else if (type == QtCriticalMsg || type == QtFatalMsg) {
    level = 2;
  }
  basLogEvent(level, "Qt: %s", message.toUtf8().constData());
}

}  // namespace

static int RunHost(int argc, char** argv) {
  qInstallMessageHandler(&LogQtMessage);
  const bool display = HasDisplay();
  CShellModule module;
  CHostContext context{module, std::cout, std::cerr};
  context.headless = !display;
  if (argc < 2 && !display) {
    PrintHostUsage(std::cout);
    return kExitSuccess;
  }
  const CHostCommand* command = nullptr;
  // The words the command reads start after its name, or at the link itself.
  int first = 2;
  if (argc >= 2 && PhoneLinkCommand(argv[1]) != nullptr) {
    command = FindCommand(PhoneLinkCommand(argv[1]));
    first = 1;
  } else if (argc >= 2) {
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
      if (argc == 2) {
        PrintHostUsage(std::cout);
        return kExitSuccess;
      }
      const CHostCommand* asked = argc == 3 ? FindCommand(argv[2]) : nullptr;
      if (asked == nullptr) {
        std::cerr << "vorshell help: " << (argc == 3 ? "unknown command \"" + std::string(argv[2]) + "\"" : "takes one COMMAND")
                  << " (vorshell help lists the commands)\n";
        return kExitUsage;
      }
      return PrintCommandHelp(context, *asked);
    }
    command = FindCommand(name);
    if (command == nullptr) {
      std::cerr << "vorshell: unknown command \"" << name << "\" (vorshell help lists the commands)\n";
      return kExitUsage;
    }
  }

  if (command != nullptr && !command->needsModule) {
    return command->run(context, argc - first, argv + first);
  }
  // Help needs neither the module nor a display.
  if (command != nullptr && AsksForHelp(argc - first, argv + first)) {
    return PrintCommandHelp(context, *command);
  }

  // The dialogs need a display; without one they run on Qt's offscreen platform, where the
  // ones that end by themselves run to their end and the others answer the automation hooks.
  if (!display) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication application(argc, argv);
  g_App.SetResourceModule(vorResourceModule());

  std::string error;
  if (!module.Load({}, &error)) {
    std::cerr << "vorshell: " << error << "\n";
    return kExitFailed;
  }
  if (command != nullptr) {
    return command->run(context, argc - first, argv + first);
  }
  return RunHostMainWindow(context);
}

int main(int argc, char** argv) {
  // Whatever the phones hold, the host ends with a message and a status, never with an abort.
  try {
    return RunHost(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vorshell: out of memory\n";
  } catch (...) {
    std::cerr << "vorshell: internal error\n";
  }
  return kExitFailed;
}
