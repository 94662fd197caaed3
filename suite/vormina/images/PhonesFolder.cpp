#include "suite/vormina/images/PhonesFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "suite/support/CSettingsManager.h"
#include "suite/support/EventLog.h"
#include "suite/support/Support.h"
#include "suite/support/SupportPaths.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/ImageText.h"

namespace fs = std::filesystem;

namespace {

bool IsImageName(const std::string& name) {
  const std::size_t suffix = std::strlen(kImageFileSuffix);
  return name.size() > suffix && name[0] != '.' &&
         name.compare(name.size() - suffix, suffix, kImageFileSuffix) == 0;
}

}  // namespace

std::string SamplePhonesFolder() {
  const LPCWSTR program = basGetProgramPath();
  const std::string folder = program != nullptr ? WideToImageText(program) : std::string();
  return folder.empty() ? std::string("phones") : folder + "/phones";
}

bool SeedPhonesFolder(const std::string& folder, const std::string& samples) {
  std::error_code error;
  if (fs::is_directory(folder, error)) {
    return true;
  }
  const fs::path target(folder);
  const std::string parent = target.parent_path().string();
  if (!vor::support::MakeFolders(parent, 0700)) {
    basLogEvent(2, "Unable to create the folder %s, error 0x%08X", parent.c_str(), static_cast<unsigned>(errno));
    return false;
  }
  std::string stage = folder + ".new-XXXXXX";
  if (::mkdtemp(stage.data()) == nullptr) {
    basLogEvent(2, "Unable to create a folder beside %s, error 0x%08X", folder.c_str(), static_cast<unsigned>(errno));
    return false;
  }
  // A user's phones are theirs alone, as their settings are.
  ::chmod(stage.c_str(), 0700);
  bool copied = true;
  for (fs::directory_iterator entry(samples, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!IsImageName(name) || !entry->is_regular_file(error)) {
      continue;
    }
    if (!fs::copy_file(entry->path(), fs::path(stage) / name, error)) {
      basLogEvent(2, "Unable to copy the sample phone %s, error 0x%08X", name.c_str(),
                  static_cast<unsigned>(error.value()));
      copied = false;
      break;
    }
    // The copy is the user's to change, also where the samples were installed read-only.
    fs::permissions(fs::path(stage) / name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    error);
  }
  // A missing samples folder is not a failure: the user's folder starts empty.
  if (copied && ::rename(stage.c_str(), folder.c_str()) != 0) {
    // Another process made it first: its copy is as good as ours.
    copied = fs::is_directory(folder, error);
  }
  if (fs::exists(stage, error)) {
    fs::remove_all(stage, error);
  }
  return copied && fs::is_directory(folder, error);
}

std::string PhonesFolder() {
  if (const char* folder = std::getenv("VORSHELL_PHONES"); folder != nullptr && folder[0] != '\0') {
    return folder;
  }
  const std::u16string setting = CSettingsManager::GetInstance().ReadString("PhonesFolder");
  if (!setting.empty()) {
    return WideToImageText(setting);
  }
  const std::string data = vor::support::XdgFolder("XDG_DATA_HOME", ".local/share");
  const std::string samples = SamplePhonesFolder();
  if (data.empty()) {
    return samples;
  }
  const std::string folder = data + "/vorshell/phones";
  // Without a folder of the user's own the samples are still shown; writes to them then fail
  // with the file system's error.
  return SeedPhonesFolder(folder, samples) ? folder : samples;
}
