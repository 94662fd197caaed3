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

// Makes `base`/vorshell-<uid> ready as a private temporary folder and returns its path:
// created with mode 0700 when missing; an existing one must be a real folder (not a link)
// owned by this user, and loses any group or other access. When it is not safe to use
// (another owner, a link, a file), a fresh folder base/vorshell-<uid>-XXXXXX is made instead.
// Empty when neither can be made.
std::string PrepareTempFolder(const std::string& base);

// The folder of the running executable (from /proc/self/exe); empty when unknown.
std::string ExecutableFolder();

// The program folder: where the program's data lives (the pictures, the sample phone images).
// Installed, that is share/vorshell beside the executable's bin/; in the build tree, where
// everything lies in bin/, the executable's own folder. Empty when the executable is unknown.
std::string ProgramDataFolder();
// The same for an executable in `executableFolder`.
std::string ProgramDataFolderOf(const std::string& executableFolder);

}  // namespace vor::support
