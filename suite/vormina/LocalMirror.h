// The local mirror folder: the PC paths under which the suite keeps copies of device files,
// <mirror folder>/<source id>/<device path components>.
//
// The mirror folder is $XDG_RUNTIME_DIR/vorshell-mirror when the runtime folder is this user's
// and private; else vorshell-mirror-<uid> in the temporary folder ($TMPDIR, else /tmp), and
// when that name is taken by someone else, a new folder of a random name beside it, kept for
// the rest of the process. A mirror folder is made private (0700) and used only when it
// belongs to this user and is not a link, so another user can neither plant nor read copies,
// nor stop the mirror by taking its name first. Components are checked both ways, so neither a
// device path nor a crafted PC path can lead outside the mirror.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/vormina/DevicePath.h"

class CLocalMirror {
public:
  // The mirror folder (made when missing); empty with *code set when it cannot be used.
  static std::string Root(DWORD* code);

  // The PC path of a device path of a source (nothing is made).
  [[nodiscard]] static DWORD LocalPath(DWORD sourceId, const CDevicePath& path, std::string* local);
  // Whether a PC path lies in the mirror: *inMirror false for any other path (code 0). In
  // the mirror, the source id and device path it names; ERROR_BAD_PATHNAME when a part of it
  // is not a valid device name ("..", "." and the like).
  [[nodiscard]] static DWORD Parse(const std::string& local, bool* inMirror, DWORD* sourceId, CDevicePath* path);

  // Writes a copy of a file (replacing an older copy) or makes a folder, with the folders
  // above it. Never follows a link planted in the mirror.
  [[nodiscard]] static DWORD WriteCopy(const std::string& local, const std::vector<BYTE>& data);
  [[nodiscard]] static DWORD MakeFolder(const std::string& local);
};
