// The host's subcommands. A new command is one file in this folder, its run function in
// HostCommands.h and one line here.
#include "suite/host/commands/HostCommands.h"

namespace {

const CHostCommand kCommands[] = {
    {"shutdown-query", "", "asks the module whether the host may shut down (1 yes, 0 no)", &RunShutdownQueryCommand,
     true},
    {"init-free", "", "starts and stops the module once", &RunInitFreeCommand, true},
    {"dial", "[--number N] [--name TEXT] [--source ID] [--monitor] [--now] [--narrow]",
     "the dial dialog: dial a number or follow the phone's call", &RunDialCommand, true},
    {"sms",
     "--to NUMBER [--to NUMBER ...] --text TEXT [--source ID] [--repeat N] [--concatenate] [--flash] "
     "[--service-centre N] [--first-octet N] [--validity HEX] [--centered] [--narrow]",
     "sends a text as SMS through a phone", &RunSmsCommand, true},
    {"open", "FILE [--source ID] [--verb VERB] [--parameters TEXT] [--directory DIR] [--narrow]",
     "opens a phone's file (with --source) or a PC file in its application", &RunOpenCommand, true},
    {"install", "FILE [--source ID] [--values V1,V2,V3,V4] [--narrow]", "installs an application file onto a phone",
     &RunInstallCommand, true},
    {"contacts", "[--source ID] [--single] [--emails] [--notes] [--numbers] [--pick TEXT ...] [--length N] "
     "[--take N] [--answer ok|cancel]",
     "picks numbers, e-mail addresses or notes from the phonebooks", &RunContactsCommand, true},
    {"browse",
     "[--path PATH | --device-path PATH [--source ID]] [--pc] [--phones] [--files] [--confirm-overwrite] "
     "[--rename] [--no-busy] [--no-delete] [--length N] [--narrow] [--accept]",
     "picks a folder or file on the PC or a phone", &RunBrowseCommand, true},
    {"image", "COMMAND ...", "the phone-image tool (vorshell image help)", &RunImageToolCommand, false},
};

}  // namespace

std::span<const CHostCommand> HostCommands() { return kCommands; }
