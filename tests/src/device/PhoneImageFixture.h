// A private copy of the sample phone images for a test that writes into them, so the shipped
// samples stay as built. The copy is made and VORSHELL_PHONES pointed at it before the device
// library looks at the phones folder; it is removed when the fixture ends.
//
// The test also gets its own runtime folder, so the local mirror (the PC copies of phone files)
// is its own: a copy of the same phone file has the same mirror path in every process of the
// user, and tests running side by side would otherwise make and delete each other's copies.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "src/device/CVorDataSource.h"
#include "src/device/SourceTests.h"
#include "src/device/SourceWalk.h"

class PhoneImageFixture : public ::testing::Test {
protected:
  void SetUp() override {
    const char* build = std::getenv("VORSHELL_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "run through ctest, or set VORSHELL_BUILD_DIR";
    const std::filesystem::path samples = std::filesystem::path(build) / "bin" / "phones";
    ASSERT_TRUE(std::filesystem::exists(samples / "demo-phone.vorphone")) << samples;

    std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
      std::filesystem::copy_file(entry.path(), m_folder / entry.path().filename());
    }
    setenv("VORSHELL_PHONES", m_folder.c_str(), 1);

    std::string runtime = (std::filesystem::temp_directory_path() / "vorshell-runtime-XXXXXX").string();
    ASSERT_NE(mkdtemp(runtime.data()), nullptr);  // made 0700, as a runtime folder must be
    m_runtime = runtime;
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR"); previous != nullptr) {
      m_previousRuntime = previous;
    }
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
  }
  void TearDown() override {
    if (!m_runtime.empty()) {
      if (m_previousRuntime.has_value()) {
        setenv("XDG_RUNTIME_DIR", m_previousRuntime->c_str(), 1);
      } else {
        unsetenv("XDG_RUNTIME_DIR");
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    if (!m_runtime.empty()) {
      std::filesystem::remove_all(m_runtime, ignored);
    }
  }

  // The id of the first source for which the test holds (0 when none).
  template <typename Test>
  DWORD FindSource(Test test) {
    DWORD found = 0;
    (void)WalkAllSources([&](DWORD id, CVorDataSource& source) -> DWORD {
      if (found == 0 && test(source)) {
        found = id;
      }
      return 0;
    });
    return found;
  }
  DWORD FindPhone() {
    return FindSource([](CVorDataSource& source) { return IsCallableSource(source); });
  }

  std::filesystem::path m_folder;
  std::filesystem::path m_runtime;
  std::optional<std::string> m_previousRuntime;
};
