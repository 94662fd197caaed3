// A private settings folder per test and a scratch folder for files the tests write.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/CApplicationScope.h"

// Gives a test one application scope per suite, a fresh scratch folder and a settings folder
// inside it. SetUp creates the folder and points XDG_CONFIG_HOME into it, so it must run before a
// test touches settings or calls WriteFile. TearDown deletes the folder with whatever was written
// there.
class UiBaseTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { s_scope = std::make_unique<CApplicationScope>(); }
  static void TearDownTestSuite() { s_scope.reset(); }

protected:
  void SetUp() override {
    ASSERT_TRUE(s_scope->IsReady());
    char pattern[] = "/tmp/vorshell-uibase-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    // Settings live under XDG_CONFIG_HOME, which is read on every settings call.
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
  }

  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  std::filesystem::path WriteFile(const std::string& name, const std::string& bytes, bool executable = false) {
    const std::filesystem::path path = m_folder / name;
    // The temporary stream closes at the end of this statement, so the content is complete before
    // a script can be started.
    std::ofstream(path, std::ios::binary) << bytes;
    if (executable) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
    return path;
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path m_folder;

private:
  static inline std::unique_ptr<CApplicationScope> s_scope;
};
