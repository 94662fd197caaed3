// The built module as a host sees it: what dlopen finds in libvorShell.so.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

std::string ModulePath() {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/bin/libvorShell.so";
}

class ModuleSymbolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_module, nullptr) << dlerror();
  }
  void TearDown() override {
    if (m_module != nullptr) {
      dlclose(m_module);
    }
  }
  void* m_module = nullptr;
};

TEST_F(ModuleSymbolsTest, TheShutdownQueryIsFoundUnderItsDecoratedName) {
  void* decorated = dlsym(m_module, "_shellQueryShutdown@0");
  void* plain = dlsym(m_module, "shellQueryShutdown");
  ASSERT_NE(decorated, nullptr);
  EXPECT_EQ(decorated, plain) << "both names reach the same function";
  EXPECT_EQ(dlsym(m_module, "_shellQueryShutdown_0"), nullptr) << "the build's placeholder is gone";
  // Nothing is open for editing in a module that was never started.
  EXPECT_EQ(reinterpret_cast<int (*)()>(decorated)(), 1);
}

// A host may load and unload the module again and again; each load works like the first, and
// the application object a load made goes with its unload (the leak checker of the sanitizer
// build finds one object per load otherwise). Starting needs the host's display; the
// shutdown query is enough to make the object.
TEST_F(ModuleSymbolsTest, TheModuleCanBeLoadedAndUnloadedAgainAndAgain) {
  dlclose(m_module);
  m_module = nullptr;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto query = reinterpret_cast<int (*)()>(dlsym(module, "_shellQueryShutdown@0"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query(), 1);
    EXPECT_EQ(dlclose(module), 0);
  }
}

TEST_F(ModuleSymbolsTest, EveryExportOfTheTableIsThere) {
  for (const char* name : {"shellInitLibrary", "shellFreeLibrary", "shellDialW", "shellDialA", "shellSendSMSW",
                           "shellSendSMSA", "shellExecuteW", "shellExecuteA", "shellInstallAppW", "shellInstallAppA",
                           "shellPhonebookBrowseW", "shellBrowseForFolderW", "shellBrowseForFolderA"}) {
    EXPECT_NE(dlsym(m_module, name), nullptr) << name;
  }
}

TEST_F(ModuleSymbolsTest, NothingButTheExportsIsDynamic) {
  const std::string command = "nm -D --defined-only -C " + ModulePath() + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
      text.pop_back();
    }
    // "<address> <type> <name>"; a lower-case type is a local symbol that dlsym never finds
    // (some linkers keep such entries in the table), except 'u', a unique global one.
    const std::size_t first = text.find(' ');
    const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second == std::string::npos || second != first + 2) {
      continue;
    }
    const char type = text[first + 1];
    if (std::islower(static_cast<unsigned char>(type)) && type != 'u') {
      continue;
    }
    symbols.insert(text.substr(second + 1));
  }
  ASSERT_EQ(pclose(pipe), 0) << "nm is needed for this test";
  ASSERT_FALSE(symbols.empty());
  for (const std::string& symbol : symbols) {
    const bool isExport = symbol.rfind("shell", 0) == 0 || symbol == "_shellQueryShutdown@0" ||
                          symbol.rfind("basic::CStringUtils::", 0) == 0;
    EXPECT_TRUE(isExport) << "unexpected dynamic symbol: " << symbol;
  }
  EXPECT_TRUE(symbols.count("basic::CStringUtils::operator=(basic::CStringUtils const&)"));
  std::size_t stringFunctions = 0;
  for (const char* name : {"Utf8ToUCS2", "UCS2ToUtf8", "BEUCS2ToUtf8", "RemoveDiacritics"}) {
    for (const std::string& symbol : symbols) {
      if (symbol.rfind(std::string("basic::CStringUtils::") + name + "(", 0) == 0) {
        ++stringFunctions;
      }
    }
  }
  EXPECT_EQ(stringFunctions, 4u);
}

}  // namespace
