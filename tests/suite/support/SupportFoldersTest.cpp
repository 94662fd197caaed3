// The temporary folder, joined paths and the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/support/Support.h"
#include "suite/support/SupportPaths.h"

namespace {

namespace fs = std::filesystem;

// Checks how the support library picks its private temporary folder, joins a folder with a file
// name and finds the program's own folders. The temporary folder tests work in a base directory of
// their own, made before and deleted after each test, and compare the chosen path with the one
// expected for the current user. What lies at that path decides the result: a directory of ours is
// reused with mode 0700, and anything else makes the library choose another name. Joined paths
// come back as malloc memory, which the deleter here frees.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

std::string Narrow(const std::u16string& text) { return UCS2ToUtf8(text); }

// Uses lstat, so a symbolic link would report its own mode and not that of its target. The mask
// drops the file type and keeps the permission bits. If the call fails, the test is marked as
// failed and the result is 0.
mode_t ModeOf(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and the tests of one run apart.
    m_base = fs::temp_directory_path() /
             ("vorshell-temp-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left, so each test starts with an
    // empty base.
    fs::remove_all(m_base);
    fs::create_directories(m_base);
    // The name carries the user id: user 1000 gets "vorshell-1000" under the base.
    m_expected = m_base.string() + "/vorshell-" + std::to_string(::getuid());
  }
  void TearDown() override { fs::remove_all(m_base); }
  fs::path m_base;
  std::string m_expected;
};

TEST_F(TempFolderTest, CreatesAPrivateFolder) {
  EXPECT_EQ(vor::support::PrepareTempFolder(m_base.string()), m_expected);
  EXPECT_TRUE(fs::is_directory(m_expected));
  EXPECT_EQ(ModeOf(m_expected), 0700u);
  // A second call keeps the same folder and what is in it.
  std::ofstream(m_expected + "/kept") << "x";
  EXPECT_EQ(vor::support::PrepareTempFolder(m_base.string()), m_expected);
  EXPECT_TRUE(fs::exists(m_expected + "/kept"));
}

TEST_F(TempFolderTest, OpenFolderOfOursIsMadePrivate) {
  fs::create_directory(m_expected);
  ::chmod(m_expected.c_str(), 0777);
  EXPECT_EQ(vor::support::PrepareTempFolder(m_base.string()), m_expected);
  // The folder is kept but its mode is tightened from 0777 to 0700, so other users lose their
  // access.
  EXPECT_EQ(ModeOf(m_expected), 0700u);
}

TEST_F(TempFolderTest, PlantedLinkOrFileIsNeverUsed) {
  const fs::path elsewhere = m_base / "elsewhere";
  fs::create_directory(elsewhere);
  for (const bool asLink : {true, false}) {
    // Takes away the link of the first round before the plain file is made. remove_all deletes a
    // link itself and doesn't follow it.
    fs::remove_all(m_expected);
    if (asLink) {
      fs::create_directory_symlink(elsewhere, m_expected);
    } else {
      std::ofstream(m_expected) << "not a folder";
    }
    const std::string chosen = vor::support::PrepareTempFolder(m_base.string());
    ASSERT_FALSE(chosen.empty());
    EXPECT_NE(chosen, m_expected) << (asLink ? "link" : "file");
    // rfind with position 0 matches only at the start, so this is a prefix test: the replacement
    // must be the expected name, a hyphen and some suffix.
    EXPECT_EQ(chosen.rfind(m_expected + "-", 0), 0u) << chosen;
    EXPECT_EQ(ModeOf(chosen), 0700u);
    // An empty target shows that nothing was created through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(TempFolderTest, FolderOfAnotherUserIsNeverUsed) {
  // Only root may give a folder to another user, so the test is skipped for everyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  fs::create_directory(m_expected);
  // The id only has to differ from that of the running user, which is 0 here.
  ASSERT_EQ(::chown(m_expected.c_str(), 65534, 65534), 0);
  const std::string chosen = vor::support::PrepareTempFolder(m_base.string());
  EXPECT_NE(chosen, m_expected);
  EXPECT_FALSE(chosen.empty());
}

TEST(SupportFolders, TempPathIsStableAndExists) {
  // A copy of the text, so the later comparisons don't depend on storage the library may reuse.
  const std::u16string first = basGetTempPath();
  EXPECT_EQ(first, basGetTempPath());
  const std::string path = Narrow(first);
  EXPECT_NE(path.find("/vorshell-" + std::to_string(::getuid())), std::string::npos) << path;
  EXPECT_NE(path.back(), '/');
  EXPECT_TRUE(fs::is_directory(path));
  // Only the bits for group and others must be clear; the owner's bits are not checked.
  EXPECT_EQ(ModeOf(path) & 077, 0u);
  // Removed behind our back, it comes back on the next call.
  fs::remove_all(path);
  EXPECT_EQ(std::u16string(basGetTempPath()), first);
  EXPECT_TRUE(fs::is_directory(path));
}

// The name must stay a single component. Each slash in it becomes an underscore, so
// "../../.profile" turns into ".._.._.profile" and can't climb out of the folder. Dots are
// harmless inside a longer name such as "..x", but "." and ".." alone are refused.
TEST(SupportFolders, CreatePathJoinsOneComponent) {
  struct Row {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* expected;
  };
  const Row rows[] = {
      {u"/tmp/a", u"file.txt", u"/tmp/a/file.txt"},
      {u"/tmp/a/", u"file.txt", u"/tmp/a/file.txt"},
      {u"/tmp/a", u"\u010d\u00e1st.jpg", u"/tmp/a/\u010d\u00e1st.jpg"},
      {u"/tmp/a", u"../../.profile", u"/tmp/a/.._.._.profile"},
      {u"/tmp/a", u"..x", u"/tmp/a/..x"},
  };
  for (const Row& row : rows) {
    std::unique_ptr<WCHAR, FreeDeleter> joined(basCreatePath(row.folder, row.name));
    // Has to stop the test on null, because the next line builds a string from the pointer.
    ASSERT_NE(joined, nullptr) << Narrow(row.name);
    EXPECT_EQ(std::u16string(joined.get()), row.expected);
  }
  struct Bad {
    const char16_t* folder;
    const char16_t* name;
    DWORD error;
  };
  const Bad bad[] = {
      {nullptr, u"x", ERROR_INVALID_PARAMETER},
      {u"/tmp", nullptr, ERROR_INVALID_PARAMETER},
      {u"/tmp", u"", ERROR_INVALID_NAME},
      {u"/tmp", u"..", ERROR_INVALID_NAME},
      {u"/tmp", u".", ERROR_INVALID_NAME},
  };
  for (const Bad& row : bad) {
    // Cleared for each row, so the code checked below can't be left over from the row before.
    SetLastError(0);
    EXPECT_EQ(basCreatePath(row.folder, row.name), nullptr);
    EXPECT_EQ(GetLastError(), row.error);
  }
}

TEST(SupportFolders, ProgramFolderIsShareVorshellOfAnInstalledProgram) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/vorshell-prefix-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  // Resolved first, so that the comparisons hold even where /tmp is itself a symbolic link.
  const fs::path prefix = fs::canonical(pattern);
  fs::create_directories(prefix / "bin");
  // A build tree: nothing beside bin/, so the program's data lies in bin/ itself.
  EXPECT_EQ(vor::support::ProgramDataFolderOf((prefix / "bin").string()), (prefix / "bin").string());
  // Installed: share/vorshell beside bin/, named without the "..".
  fs::create_directories(prefix / "share" / "vorshell");
  EXPECT_EQ(vor::support::ProgramDataFolderOf((prefix / "bin").string()), (prefix / "share" / "vorshell").string());
  EXPECT_EQ(vor::support::ProgramDataFolderOf(""), "");
  fs::remove_all(prefix);
}

TEST(SupportFolders, ProgramPathIsTheExecutablesFolder) {
  // On Linux this link leads to the running executable, which gives the expected folder
  // independently of the library.
  const std::string expected = fs::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(Narrow(basGetProgramPath()), expected);
  EXPECT_EQ(basGetProgramPath(), basGetProgramPath());  // owned, the same text each time
}

}  // namespace
