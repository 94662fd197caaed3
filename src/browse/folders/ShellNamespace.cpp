/*
 * Presents the PC's file system as the tree's shell folders: the desktop is the HOME directory and
 * the computer is "/". EnumerateFolder lists children as absolute paths, and DisplayName, PathIcon
 * and NamedItemIcon turn a path or bare name into what is shown. The functions share no state;
 * paths are UTF-16 at the interface and become UTF-8 for the directory listing.
 */
#include "src/browse/folders/ShellNamespace.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win/ErrnoToWinError.h"
#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"

namespace shellspace {

std::u16string DesktopPath(DWORD* code) {
  const char* home = std::getenv("HOME");
  std::error_code error;
  // HOME has to be an absolute path to an existing directory; anything else gives an empty path
  // and ERROR_FILE_NOT_FOUND.
  if (home == nullptr || home[0] != '/' || !std::filesystem::is_directory(home, error)) {
    if (code != nullptr) {
      *code = ERROR_FILE_NOT_FOUND;
    }
    return {};
  }
  if (code != nullptr) {
    *code = 0;
  }
  std::string path = std::filesystem::path(home).lexically_normal().string();
  // Normalizing "/home/me/" keeps the final slash, which would break the comparison in
  // DisplayName. The size check leaves the root "/" whole.
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return FromUtf8(path);
}

std::u16string ComputerPath() { return u"/"; }

DWORD EnumerateFolder(const std::u16string& folder, bool includeFiles, std::vector<SShellChild>& children) {
  std::error_code error;
  const std::filesystem::path root(ToUtf8(folder));
  std::filesystem::directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, error);
  if (error) {
    return ErrnoToWinError(error.value());
  }
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) {
      return ErrnoToWinError(error.value());
    }
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') {
      continue;
    }
    std::u16string wide;
    if (!FromUtf8Strict(name, wide)) {
      // A name that is not text cannot be shown or handed back as a path that names it.
      continue;
    }
    std::error_code statError;
    // status follows symbolic links, so a link to a folder is listed as a folder; a dangling link
    // is left out.
    const std::filesystem::file_status status = it->status(statError);
    if (statError) {
      continue;
    }
    const bool isFolder = std::filesystem::is_directory(status);
    const bool isFile = std::filesystem::is_regular_file(status);
    if (!isFolder && !(isFile && includeFiles)) {
      continue;
    }
    std::u16string path = folder;
    // Avoids a doubled slash at the root: "/" and "etc" give "/etc".
    if (path.empty() || path.back() != u'/') {
      path += u'/';
    }
    children.push_back({path + wide, isFolder});
  }
  return 0;
}

std::u16string DisplayName(const std::u16string& path) {
  DWORD code = 0;
  // The code check matters because a failed DesktopPath returns an empty string, which would equal
  // an empty path.
  if (path == DesktopPath(&code) && code == 0) {
    return QStandardPaths::displayName(QStandardPaths::HomeLocation).toStdU16String();
  }
  if (path == ComputerPath()) {
    return u"Computer";
  }
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

QIcon PathIcon(const std::u16string& path) {
  const QFileIconProvider provider;
  if (path == ComputerPath()) {
    return provider.icon(QAbstractFileIconProvider::Computer);
  }
  return provider.icon(QFileInfo(QString::fromStdU16String(path)));
}

QIcon NamedItemIcon(const std::u16string& name, bool folder) {
  const QFileIconProvider provider;
  if (folder) {
    return provider.icon(QAbstractFileIconProvider::Folder);
  }
  // MatchExtension goes by the name alone, so the file need not exist on the PC.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdU16String(name), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  return icon.isNull() ? provider.icon(QAbstractFileIconProvider::File) : icon;
}

}  // namespace shellspace
