// Gives a test process its own settings and state folders, so it neither reads nor changes the
// user's settings and log, and Qt's offscreen platform when there is no display (the build
// lists the tests without one). Call first thing in main.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline void UseOffscreenWithoutDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
}

inline void UsePrivateFolders() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorshell-test-XXXXXX";
  UseOffscreenWithoutDisplay();
  if (mkdtemp(pattern.data()) == nullptr) {
    return;
  }
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
  static std::string folder;
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}
