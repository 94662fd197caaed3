// The run functions of the host's subcommands, one file each in this folder.
#pragma once

#include "suite/host/HostCommand.h"

// The arguments start after the subcommand's own name, so argc is 0 when nothing follows it.
// RunImageToolCommand steps back to argv[-1] and needs the name to be there. The result is the
// command's exit status.
int RunShutdownQueryCommand(CHostContext& context, int argc, char** argv);
int RunInitFreeCommand(CHostContext& context, int argc, char** argv);
int RunDialCommand(CHostContext& context, int argc, char** argv);
int RunSmsCommand(CHostContext& context, int argc, char** argv);
int RunOpenCommand(CHostContext& context, int argc, char** argv);
int RunInstallCommand(CHostContext& context, int argc, char** argv);
int RunContactsCommand(CHostContext& context, int argc, char** argv);
int RunBrowseCommand(CHostContext& context, int argc, char** argv);
int RunImageToolCommand(CHostContext& context, int argc, char** argv);
int RunPhonesCommand(CHostContext& context, int argc, char** argv);
