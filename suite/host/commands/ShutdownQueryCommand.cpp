// vorshell shutdown-query: what the host asks before it closes.
#include "suite/host/commands/HostCommands.h"

int RunShutdownQueryCommand(CHostContext& context, int argc, char** argv) {
  if (argc != 0) {
    return UsageError(context, *FindCommand("shutdown-query"), "takes no arguments");
  }
  int answer = 1;
  const int status = WithStartedModule(context, [&] {
    answer = context.module.QueryShutdown();
    // Zero goes back whatever the answer was, so a user who keeps files open does not turn the
    // command into a failure; the answer travels in the captured variable and is printed below.
    return DWORD{0};
  });
  if (status != kExitSuccess) {
    return status;
  }
  context.out << answer << (answer != 0 ? " (the host may shut down)" : " (the user keeps files open for editing)")
              << "\n";
  return kExitSuccess;
}
