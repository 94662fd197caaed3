// Device paths and the local mirror, from any UTF-16 text and any PC path bytes.
//
// The input: one byte of choices, a 32-bit source id (little-endian), then the rest read
// twice: as UTF-16 units (little-endian; a '|' unit separates a file name from a search
// pattern) and as the bytes of a PC path below the mirror folder.
//
// What must hold: a parsed device path has only valid components and prints back as the text
// it came from (less a trailing '\'); a device path, checked or not, maps to a PC path that
// lies inside the mirror folder or is refused, and the PC path maps back to the same source
// and names; a PC path is in the mirror only when it starts with the mirror folder, and what
// it maps to maps back to itself; what is made in the mirror for a path stays in it; and name
// patterns match as a plain reference matcher says.
#include <limits.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/suite/FuzzScratch.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "suite/vormina/DevicePath.h"
#include "suite/vormina/LocalMirror.h"

namespace {

std::vector<std::u16string> SplitUnits(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> parts(1);
  for (char16_t unit : text) {
    if (unit == separator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(unit);
    }
  }
  return parts;
}

std::vector<std::string> SplitBytes(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '/') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

bool HasLoneSurrogate(const std::u16string& text) {
  std::string ignored;
  return !ToUtf8Strict(text, ignored);
}

std::string MirrorRoot() {
  DWORD code = 0;
  const std::string root = CLocalMirror::Root(&code);
  FUZZ_CHECK(code == 0 && !root.empty());
  return root;
}

// The part of a PC path below the mirror folder, lexically: never empty, "." or "..", so the
// path cannot climb out of the mirror whatever lies in it.
void CheckStaysInMirror(const std::string& local, const std::string& root, DWORD sourceId) {
  FUZZ_CHECK(local.size() > root.size() + 1 && local.compare(0, root.size() + 1, root + "/") == 0);
  const std::vector<std::string> parts = SplitBytes(local.substr(root.size() + 1));
  FUZZ_CHECK(parts[0] == std::to_string(sourceId));
  for (const std::string& part : parts) {
    FUZZ_CHECK(!part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos);
  }
}

void CheckParse(const std::u16string& text) {
  CDevicePath path;
  const DWORD code = CDevicePath::Parse(text, &path);
  if (text.empty() || text[0] != u'\\') {
    FUZZ_CHECK(code == ERROR_BAD_PATHNAME);
    return;
  }
  if (code != 0) {
    FUZZ_CHECK(code == ERROR_INVALID_NAME);
    bool invalid = false;
    for (const std::u16string& part : SplitUnits(text.substr(1), u'\\')) {
      invalid = invalid || !CDevicePath::IsValidName(part);
    }
    FUZZ_CHECK(invalid);
    return;
  }
  for (const std::u16string& component : path.Components()) {
    FUZZ_CHECK(CDevicePath::IsValidName(component));
  }
  // The text is the printed path, with at most the ignored trailing separator after it.
  const std::u16string printed = path.ToWide();
  FUZZ_CHECK(text.compare(0, printed.size(), printed) == 0);
  const std::u16string rest = text.substr(printed.size());
  FUZZ_CHECK(rest.find_first_not_of(u'\\') == std::u16string::npos && rest.size() <= 2);
  CDevicePath again;
  FUZZ_CHECK(CDevicePath::Parse(printed, &again) == 0 && again.Components() == path.Components());
  FUZZ_CHECK(path.Parent().Components().size() + (path.IsRoot() ? 0 : 1) == path.Components().size());
}

// A path made from unchecked names, as a caller that skips Parse would make it.
void CheckLocalPath(const std::u16string& text, DWORD sourceId, bool touch) {
  CDevicePath path;
  bool valid = true;
  bool lone = false;
  for (const std::u16string& name : SplitUnits(text, u'\\')) {
    if (name.empty()) {
      continue;
    }
    path = path.Child(name);
    valid = valid && CDevicePath::IsValidName(name);
    lone = lone || HasLoneSurrogate(name);
  }
  std::string local;
  const DWORD code = CLocalMirror::LocalPath(sourceId, path, &local);
  if (!valid) {
    FUZZ_CHECK(code == ERROR_INVALID_NAME);
    return;
  }
  FUZZ_CHECK(code == 0);
  const std::string root = MirrorRoot();
  CheckStaysInMirror(local, root, sourceId);

  bool inMirror = false;
  DWORD parsedId = 0;
  CDevicePath parsed;
  const DWORD back = CLocalMirror::Parse(local, &inMirror, &parsedId, &parsed);
  FUZZ_CHECK(inMirror);
  if (sourceId == 0) {
    FUZZ_CHECK(back == ERROR_BAD_PATHNAME);  // no source has the id 0
    return;
  }
  FUZZ_CHECK(back == 0 && parsedId == sourceId);
  FUZZ_CHECK(parsed.Components().size() == path.Components().size());
  for (std::size_t i = 0; i < path.Components().size(); ++i) {
    // A lone surrogate cannot be written into a PC name; it comes back as U+FFFD.
    FUZZ_CHECK(parsed.Components()[i] == FromUtf8(ToUtf8(path.Components()[i])));
  }
  if (!lone) {
    FUZZ_CHECK(parsed.Components() == path.Components());
  }
  if (!touch || path.IsRoot()) {
    return;
  }
  const DWORD made = (text.size() & 1) != 0 ? CLocalMirror::MakeFolder(local)
                                            : CLocalMirror::WriteCopy(local, std::vector<BYTE>{'f', 'u', 'z', 'z'});
  if (made == 0) {
    char resolved[PATH_MAX];
    char resolvedRoot[PATH_MAX];
    FUZZ_CHECK(::realpath(local.c_str(), resolved) != nullptr && ::realpath(root.c_str(), resolvedRoot) != nullptr);
    const std::string inside = std::string(resolvedRoot) + "/";
    FUZZ_CHECK(std::string(resolved).compare(0, inside.size(), inside) == 0);
  }
  // Nothing made for one input may be there for the next.
  std::error_code ignored;
  std::filesystem::remove_all(root + "/" + std::to_string(sourceId), ignored);
}

// Any bytes as a PC path: in the mirror only below its folder; what it maps to lies in the
// mirror and names the same source and parts.
void CheckMirrorParse(const std::string& local) {
  const std::string root = MirrorRoot();
  bool inMirror = true;
  DWORD sourceId = 0;
  CDevicePath path;
  const DWORD code = CLocalMirror::Parse(local, &inMirror, &sourceId, &path);
  const bool below = local.compare(0, root.size(), root) == 0 && (local.size() == root.size() || local[root.size()] == '/');
  FUZZ_CHECK(inMirror == below);
  if (!inMirror) {
    FUZZ_CHECK(code == 0);
    return;
  }
  if (code != 0) {
    FUZZ_CHECK(code == ERROR_BAD_PATHNAME);
    return;
  }
  FUZZ_CHECK(sourceId != 0);
  for (const std::u16string& component : path.Components()) {
    FUZZ_CHECK(CDevicePath::IsValidName(component));
  }
  std::string mapped;
  FUZZ_CHECK(CLocalMirror::LocalPath(sourceId, path, &mapped) == 0);
  CheckStaysInMirror(mapped, root, sourceId);
  std::vector<std::string> parts = SplitBytes(local.substr(root.size() + 1));
  if (parts.size() > 1 && parts.back().empty()) {
    parts.pop_back();  // one trailing '/' names the same folder
  }
  FUZZ_CHECK(parts.size() == path.Components().size() + 1);
  FUZZ_CHECK(std::strtoull(parts[0].c_str(), nullptr, 10) == sourceId);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    FUZZ_CHECK(path.Components()[i - 1] == FromUtf8(parts[i]));
  }
}

char16_t Fold(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// '*' any run of units, '?' one unit, ASCII letters fold; "*.*" matches every name.
bool ReferenceMatch(const std::u16string& name, const std::u16string& pattern) {
  if (pattern == u"*.*") {
    return true;
  }
  // matches[j]: the name so far matches pattern[0, j).
  std::vector<bool> matches(pattern.size() + 1, false);
  matches[0] = true;
  for (std::size_t j = 1; j <= pattern.size() && pattern[j - 1] == u'*'; ++j) {
    matches[j] = true;
  }
  for (char16_t unit : name) {
    std::vector<bool> next(pattern.size() + 1, false);
    for (std::size_t j = 1; j <= pattern.size(); ++j) {
      const char16_t p = pattern[j - 1];
      if (p == u'*') {
        next[j] = next[j - 1] || matches[j];
      } else if (p == u'?' || Fold(p) == Fold(unit)) {
        next[j] = matches[j - 1];
      }
    }
    matches.swap(next);
  }
  return matches[pattern.size()];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The mirror of this process only: never the user's own.
  ::setenv("XDG_RUNTIME_DIR", fuzz_suite::ScratchFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) {
    return 0;
  }
  const bool touch = (data[0] & 1) != 0;
  const DWORD sourceId = static_cast<DWORD>(data[1] | (data[2] << 8) | (data[3] << 16)) |
                         (static_cast<DWORD>(data[4]) << 24);
  const std::uint8_t* rest = data + 5;
  const std::size_t restSize = size - 5;

  std::u16string units;
  for (std::size_t i = 0; i + 1 < restSize; i += 2) {
    units.push_back(static_cast<char16_t>(rest[i] | (rest[i + 1] << 8)));
  }
  const std::size_t bar = units.find(u'|');
  const std::u16string text = units.substr(0, bar);
  CheckParse(text);
  CheckLocalPath(text, sourceId, touch);
  if (bar != std::u16string::npos) {
    const std::u16string pattern = units.substr(bar + 1);
    FUZZ_CHECK(MatchesPattern(text, pattern) == ReferenceMatch(text, pattern));
  }

  const std::string bytes(reinterpret_cast<const char*>(rest), restSize);
  CheckMirrorParse(MirrorRoot() + "/" + bytes);
  CheckMirrorParse(bytes);
  return 0;
}
