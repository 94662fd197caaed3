// Gives a test process its own settings and state folders, so it neither reads nor changes the
// user's settings and log. Call first thing in main.
#pragma once

#include <cstdlib>
#include <string>

inline void UsePrivateFolders() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorshell-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    return;
  }
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
}
