// A private copy of the sample phone images for a test that writes into them, so the shipped
// samples stay as built. The copy is made and VORSHELL_PHONES pointed at it before the device
// library looks at the phones folder; it is removed when the fixture ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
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
};
