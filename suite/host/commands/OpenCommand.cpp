// vorshell open: opens a phone's file (or a PC file) in the application registered for it.
#include <iostream>
#include <string>

#include "platform/win/TextConv.h"
#include "suite/host/CCommandLine.h"
#include "suite/host/COpenedSource.h"
#include "suite/host/commands/CommandText.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/VorminaApi.h"

namespace {

// The copy of a phone file is watched, and saves offered back to the phone, only while the
// module runs; stopping it deletes the copy. So the command stays until the user ends it
// (Enter or end of input), and while copies are still open the module's shutdown question
// decides whether it really ends.
void WaitWhileEditing(CHostContext& context) {
  context.out << "editing: saved changes are offered to the phone until you press Enter\n";
  context.out.flush();
  std::string ignored;
  while (true) {
    const bool ended = !std::getline(std::cin, ignored);
    if (context.module.QueryShutdown() != 0 || ended) {
      return;
    }
    context.out << "editing: press Enter again to stop\n";
    context.out.flush();
  }
}

}  // namespace

int RunOpenCommand(CHostContext& context, int argc, char** argv) {
  const CHostCommand& command = *FindCommand("open");
  CCommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, {"source", "verb", "parameters", "directory"}, {"narrow"}, &error)) {
    return UsageError(context, command, error);
  }
  if (line.Words().size() != 1) {
    return UsageError(context, command, "needs exactly one FILE");
  }
  DWORD sourceId = 0;
  if (!line.Number("source", 0, sourceId, &error)) {
    return UsageError(context, command, error);
  }
  const std::string file = line.Words().front();
  const std::string verb = line.Value("verb").value_or("open");
  const std::optional<std::string> parameters = line.Value("parameters");
  const std::optional<std::string> directory = line.Value("directory");
  std::string narrowVerb;
  std::string narrowFile;
  std::string narrowParameters;
  std::string narrowDirectory;
  if (line.Has("narrow") &&
      (!ToNarrow("--verb", verb, narrowVerb, &error) || !ToNarrow("FILE", file, narrowFile, &error) ||
       !ToNarrow("--parameters", parameters.value_or(""), narrowParameters, &error) ||
       !ToNarrow("--directory", directory.value_or(""), narrowDirectory, &error))) {
    return UsageError(context, command, error);
  }

  // A PC file needs no phone.
  const auto run = [&] {
    COpenedSource source;
    if (line.Has("source")) {
      if (const DWORD code = source.Open(sourceId); code != 0) {
        context.err << "vorOpenSource(" << sourceId << "): " << DescribeResult(code) << "\n";
        PrintResult(context, code);
        return code;
      }
    }
    DWORD result = 0;
    if (line.Has("narrow")) {
      result = context.module.ExecuteA(source.Get(), context.mainWindow, narrowVerb.c_str(), narrowFile.c_str(),
                                       parameters ? narrowParameters.c_str() : nullptr,
                                       directory ? narrowDirectory.c_str() : nullptr);
    } else {
      const std::u16string wideVerb = FromUtf8(verb);
      const std::u16string wideFile = FromUtf8(file);
      const std::u16string wideParameters = FromUtf8(parameters.value_or(""));
      const std::u16string wideDirectory = FromUtf8(directory.value_or(""));
      result = context.module.ExecuteW(source.Get(), context.mainWindow, wideVerb.c_str(), wideFile.c_str(),
                                       parameters ? wideParameters.c_str() : nullptr,
                                       directory ? wideDirectory.c_str() : nullptr);
    }
    PrintResult(context, result);
    if (result == 0 && line.Has("source")) {
      WaitWhileEditing(context);
    }
    return result;
  };
  return line.Has("source") ? WithPhones(context, command, run) : WithStartedModule(context, run);
}
