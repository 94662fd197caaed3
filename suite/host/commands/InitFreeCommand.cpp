// vorshell init-free: starts and stops the module once and prints both results.
#include "suite/host/commands/HostCommands.h"

int RunInitFreeCommand(CHostContext& context, int argc, char** argv) {
  if (argc != 0) {
    return UsageError(context, *FindCommand("init-free"), "takes no arguments");
  }
  const DWORD started = context.module.InitLibrary();
  context.out << "shellInitLibrary: " << DescribeResult(started) << "\n";
  if (started != 0) {
    return kExitFailed;
  }
  const DWORD stopped = context.module.FreeLibrary();
  context.out << "shellFreeLibrary: " << DescribeResult(stopped) << "\n";
  return stopped == 0 ? kExitSuccess : kExitFailed;
}
