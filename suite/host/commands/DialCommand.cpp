// vorshell dial: the dial dialog with a number, a name and a phone to preselect.
#include "suite/host/CCommandLine.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"

int RunDialCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("dial");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"number", "name", "source"}, {"monitor", "now", "narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  if (!line.Words().empty()) {
    return UsageError(context, command, "unexpected word \"" + line.Words().front() + "\"");
  }
  DWORD source = 0;
  if (!line.Number("source", 0, source, &error)) {
    return UsageError(context, command, error);
  }
  DWORD flags = 0;
  if (line.Has("monitor")) {
    flags |= SHELLDIAL_MONITOR;
  }
  if (line.Has("now")) {
    flags |= SHELLDIAL_DIALNOW;
  }
  const std::string name = line.Value("name").value_or("");
  const std::string number = line.Value("number").value_or("");
  std::string narrowName;
  std::string narrowNumber;
  if (line.Has("narrow") &&
      (!ToNarrow("--name", name, narrowName, &error) || !ToNarrow("--number", number, narrowNumber, &error))) {
    return UsageError(context, command, error);
  }

  return WithPhones(context, command, [&] {
    DWORD result = 0;
    std::string nameBack;
    std::string numberBack;
    if (line.Has("narrow")) {
      SHELLDIALINFOA info{};
      info.cbSize = sizeof info;
      info.dwFlags = flags;
      info.dwSourceId = source;
      info.hwndOwner = context.mainWindow;
      CopyNarrowToBuffer(narrowName, info.szName, SHELLDIAL_TEXT_LENGTH);
      CopyNarrowToBuffer(narrowNumber, info.szNumber, SHELLDIAL_TEXT_LENGTH);
      result = context.module.DialA(&info);
      nameBack = NarrowFromBuffer(info.szName, SHELLDIAL_TEXT_LENGTH);
      numberBack = NarrowFromBuffer(info.szNumber, SHELLDIAL_TEXT_LENGTH);
    } else {
      SHELLDIALINFOW info{};
      info.cbSize = sizeof info;
      info.dwFlags = flags;
      info.dwSourceId = source;
      info.hwndOwner = context.mainWindow;
      CopyToBuffer(name, info.szName, SHELLDIAL_TEXT_LENGTH);
      CopyToBuffer(number, info.szNumber, SHELLDIAL_TEXT_LENGTH);
      result = context.module.DialW(&info);
      nameBack = FromBuffer(info.szName, SHELLDIAL_TEXT_LENGTH);
      numberBack = FromBuffer(info.szNumber, SHELLDIAL_TEXT_LENGTH);
    }
    PrintResult(context, result);
    context.out << "name: " << nameBack << "\n"
                << "number: " << numberBack << "\n";
    return result;
  });
}
