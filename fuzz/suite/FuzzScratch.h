// A private folder for the files a fuzz target makes, on a memory file system when there is
// one: the targets that build phone images commit a transaction per run, and an fsync on a
// disk would make them a hundred times slower. The folder is removed when the process exits.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzCheck.h"

namespace fuzz_suite {

inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    std::string base = "/tmp";
    if (::access("/dev/shm", W_OK | X_OK) == 0) {
      base = "/dev/shm";
    } else if (const char* temp = std::getenv("TMPDIR"); temp != nullptr && temp[0] == '/') {
      base = temp;
    }
    std::string pattern = base + "/vorshell-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    auto* made = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

}  // namespace fuzz_suite
