// vorshell: the host of the shell module.
//
//   vorshell COMMAND ...   one subcommand per export (docs/host-command-line.md)
//   vorshell               the main window on a display; the usage otherwise
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <QApplication>

#include "suite/host/CHostMainWindow.h"
#include "suite/host/CShellModule.h"
#include "suite/host/HostCommand.h"
#include "suite/resources/Resources.h"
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

void PrintUsage(std::ostream& out) {
  out << "usage: vorshell COMMAND [OPTIONS]\n"
         "       vorshell            (on a display: the main window)\n\ncommands:\n";
  for (const CHostCommand& command : HostCommands()) {
    out << "  " << command.name << (command.usage[0] != '\0' ? " " : "") << command.usage << "\n"
        << "      " << command.summary << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool display = HasDisplay();
  if (argc < 2 && !display) {
    PrintUsage(std::cout);
    return kExitSuccess;
  }
  const CHostCommand* command = nullptr;
  if (argc >= 2) {
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
      PrintUsage(std::cout);
      return kExitSuccess;
    }
    command = FindCommand(name);
    if (command == nullptr) {
      std::cerr << "vorshell: unknown command \"" << name << "\"\n";
      PrintUsage(std::cerr);
      return kExitUsage;
    }
  }

  CShellModule module;
  CHostContext context{module, std::cout, std::cerr};
  if (command != nullptr && !command->needsModule) {
    return command->run(context, argc - 2, argv + 2);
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
    return command->run(context, argc - 2, argv + 2);
  }
  return RunHostMainWindow(context);
}
