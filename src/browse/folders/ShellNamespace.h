// The PC's side of the tree: the desktop node is the user's home folder, the computer folder
// is "/", and an item is named by its absolute path. Names starting with a dot are hidden, as
// the desktop's file managers hide them.
#pragma once

#include <QIcon>

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace shellspace {

// The home folder; empty with *code set (2 when there is none) when it cannot be had.
std::u16string DesktopPath(DWORD* code);
std::u16string ComputerPath();

struct SShellChild {
  std::u16string path;
  bool folder = false;
};

// The children of a folder that the tree shows: folders, and regular files with
// includeFiles; links count as what they lead to, and links that lead nowhere, devices,
// sockets, pipes and hidden names are left out. Any thread. 0, or the system's code when the
// folder cannot be read (what was found before stays in `children`).
[[nodiscard]] DWORD EnumerateFolder(const std::u16string& folder, bool includeFiles,
                                    std::vector<SShellChild>& children);

// What the tree shows for a PC path ("Home" for the desktop node, "Computer" for "/", the last
// name otherwise) and its icon. GUI thread.
std::u16string DisplayName(const std::u16string& path);
QIcon PathIcon(const std::u16string& path);
// The icon of a phone's file or folder, chosen by its name and kind only. GUI thread.
QIcon NamedItemIcon(const std::u16string& name, bool folder);

}  // namespace shellspace
