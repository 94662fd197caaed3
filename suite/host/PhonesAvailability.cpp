/*
 * Explains in one sentence why no phone can be used, or returns an empty string when the device
 * library lists a source. WhyNoPhones asks the library first, then looks at the phones folder step
 * by step: existence, type, readability, image files by name. The first step that fails gives the
 * sentence its ending.
 */
#include "suite/host/PhonesAvailability.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "suite/vormina/SourceCache.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/images/PhonesFolder.h"

namespace {

// The number of files of the folder that are named as phone images; -1 when it cannot be read.
int CountImageFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return -1;
  }
  int count = 0;
  const std::size_t suffixLength = std::strlen(kImageFileSuffix);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The size test comes first, so name[0] exists and a file named exactly like the suffix is not
    // counted.
    if (name.size() > suffixLength && name[0] != '.' &&
        name.compare(name.size() - suffixLength, suffixLength, kImageFileSuffix) == 0) {
      ++count;
    }
  }
  ::closedir(dir);
  return count;
}

}  // namespace

std::string WhyNoPhones() {
  std::vector<DWORD> sources;
  if (g_SourceStorage.EnumSources(sources, 0xFFFFFFFFu) == 0 && !sources.empty()) {
    return {};
  }
  const std::string folder = PhonesFolder();
  const std::string start = "no phone is available: the phones folder \"" + folder + "\" ";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    return start + "does not exist (VORSHELL_PHONES or the PhonesFolder setting names another)";
  }
  if (!S_ISDIR(info.st_mode)) {
    return start + "is not a folder";
  }
  const int images = CountImageFiles(folder);
  if (images < 0) {
    return start + "cannot be read";
  }
  if (images == 0) {
    return start + "holds no phone images (" + kImageFileSuffix + " files; vorshell image create makes one)";
  }
  // Files were judged by name alone, so matching ones exist here, yet the enumeration above failed
  // or gave no source.
  return start + "holds no phone image that can be used (vorshell image list says why)";
}
