/*
 * Decides by content whether a PC file is an Android package and, if so, hands it to the phone's
 * installer. The file is checked first, then its kind, and the phone is contacted only for an
 * "apk". A package whose name lacks the ending adb wants is offered through a temporary symbolic
 * link, which has to exist until the install has returned.
 */
#include "suite/vormina/android/AndroidPackage.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/JavaApp.h"
#include "suite/vormina/VorErrors.h"

namespace {

bool EndsWithApk(const std::string& path) {
  if (path.size() < 4) {
    return false;
  }
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return end == ".apk";
}

// A name for adb that ends in ".apk" (the client refuses any other) in a private folder of
// its own, removed with the object.
class CApkLink {
public:
  // Either step may fail without an exception; Path() is then empty, which the caller has to
  // check. mkdtemp replaces the X's in place, so `folder` holds the real name afterwards.
  explicit CApkLink(const std::string& target) {
    std::string folder = (std::filesystem::temp_directory_path() / "vorshell-apk-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      return;
    }
    m_folder = folder;
    const std::string link = m_folder + "/package.apk";
    if (::symlink(target.c_str(), link.c_str()) == 0) {
      m_path = link;
    }
  }
  // The link goes first, since rmdir removes only an empty folder. A folder whose link could not
  // be made is removed too.
  ~CApkLink() {
    if (!m_path.empty()) {
      ::unlink(m_path.c_str());
    }
    if (!m_folder.empty()) {
      ::rmdir(m_folder.c_str());
    }
  }
  CApkLink(const CApkLink&) = delete;
  CApkLink& operator=(const CApkLink&) = delete;
  const std::string& Path() const { return m_path; }

private:
  std::string m_folder;
  std::string m_path;
};

// A symbolic link's relative target is resolved from the link's own folder, so CApkLink needs a
// full path. If the current folder cannot be read, the path comes back unchanged.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') {
    return path;
  }
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) {
    return path;
  }
  return std::string(buffer) + "/" + path;
}

}  // namespace

std::string ApplicationFileKind(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return "";
  }
  char head[4] = {};
  file.read(head, sizeof head);
  if (file.gcount() == 4 && std::memcmp(head, "PK\3\4", 4) == 0) {
    // Every entry's local header holds its name, so the name shows up wherever the entry is.
    static constexpr char kManifest[] = "AndroidManifest.xml";
    constexpr std::size_t kLength = sizeof kManifest - 1;
    std::vector<char> buffer(1 << 20);
    std::string carry;
    // Back to the start, as the signature test has consumed four bytes.
    file.seekg(0);
    while (file) {
      file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::size_t got = static_cast<std::size_t>(file.gcount());
      if (got == 0) {
        break;
      }
      std::string window = carry + std::string(buffer.data(), got);
      if (window.find(kManifest) != std::string::npos) {
        return "apk";
      }
      // The last 19 bytes, the length of the name, go in front of the next block. A name with 10
      // bytes at the end of one block and 9 at the start of the next is thus still found.
      carry = window.size() > kLength ? window.substr(window.size() - kLength) : window;
    }
  }
  // Java applications are small (the library takes at most 64 MiB of them).
  struct stat info{};
  // A ZIP archive without the manifest arrives here as well. The size is checked before the whole
  // file is read into memory; exactly 64 MiB still passes.
  if (::stat(path.c_str(), &info) != 0 || info.st_size > (64 << 20)) {
    return "";
  }
  std::ifstream whole(path, std::ios::binary);
  const std::vector<BYTE> content((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  return JavaAppKind(content);
}

DWORD InstallAndroidPackage(CAdbDevice& device, const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  }
  if (!S_ISREG(info.st_mode)) {
    return ERROR_FILE_NOT_FOUND;
  }
  const std::string kind = ApplicationFileKind(path);
  if (kind != "apk") {
    if (kind == "jar" || kind == "jad") {
      basLogEvent(2, "\"%s\" is a Java application (%s); Android phone %s installs Android packages (.apk) only",
                  path.c_str(), kind.c_str(), device.Serial().c_str());
    } else {
      basLogEvent(2, "\"%s\" is not an Android package; Android phone %s cannot install it", path.c_str(),
                  device.Serial().c_str());
    }
    return ERROR_BAD_FORMAT;
  }
  // Declared outside the `if` so that the link lives until Install has returned.
  std::unique_ptr<CApkLink> link;
  std::string installed = Absolute(path);
  if (!EndsWithApk(path)) {
    link = std::make_unique<CApkLink>(installed);
    if (link->Path().empty()) {
      return ERROR_ACCESS_DENIED;
    }
    installed = link->Path();
  }
  std::string answer;
  const DWORD code = device.Install(installed, &answer);
  // A refusal is logged by Install with the installer's words.
  if (code == 0) {
    basLogEvent(6, "Installed \"%s\" on Android phone %s", path.c_str(), device.Serial().c_str());
  }
  return code;
}
