// Folder helpers of the support library (internal): XDG base folders and creating a chain of
// folders. Narrow paths are in the file system's encoding (UTF-8).
#pragma once

#include <sys/types.h>

#include <string>

namespace vor::support {

// The XDG base folder named by `variable` (e.g. "XDG_STATE_HOME") when it holds an absolute
// path, else $HOME/`fallbackUnderHome`; the home folder comes from the password database when
// HOME is unset. Empty when no home folder can be found.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome);

// Creates `path` and any missing parent, new folders with `mode`. True when the path is a
// folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode);

}  // namespace vor::support
