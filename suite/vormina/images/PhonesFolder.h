// Where the phone images are: $VORSHELL_PHONES, else the setting "PhonesFolder", else the
// folder "phones" beside the running program (the build puts the sample images there).
#pragma once

#include <string>

std::string PhonesFolder();
// The folder of the running executable (no trailing '/'); empty when it cannot be told.
std::string ProgramFolder();
