#include "suite/vormina/images/PhonesFolder.h"

#include <unistd.h>

#include <cstdlib>

#include "suite/support/CSettingsManager.h"
#include "suite/vormina/ImageText.h"

std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) {
    return {};
  }
  std::string path(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string PhonesFolder() {
  if (const char* folder = std::getenv("VORSHELL_PHONES"); folder != nullptr && folder[0] != '\0') {
    return folder;
  }
  const std::u16string setting = CSettingsManager::GetInstance().ReadString("PhonesFolder");
  if (!setting.empty()) {
    return WideToImageText(setting);
  }
  const std::string program = ProgramFolder();
  return program.empty() ? std::string("phones") : program + "/phones";
}
