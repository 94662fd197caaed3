// Where the phone images are: $VORSHELL_PHONES, else the setting "PhonesFolder", else the
// user's phones folder under the XDG data folder ($XDG_DATA_HOME/vorshell/phones, by default
// ~/.local/share/vorshell/phones). That folder is made on first use with a copy of the sample
// phones of the program folder, so the user can add images of their own beside them.
#pragma once

#include <string>

std::string PhonesFolder();
// The sample phone images that come with the program (the program folder's phones/).
std::string SamplePhonesFolder();

// Makes `folder` as a copy of the phone images in `samples` when it does not exist yet. The
// copy is made in a folder beside it and renamed into place, so a second process starting at
// the same time never sees half of it, and a failed copy leaves nothing. True when `folder`
// is there afterwards.
bool SeedPhonesFolder(const std::string& folder, const std::string& samples);
