// The user's phones folder under the XDG data folder, made on first use from the samples.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "suite/vormina/images/PhonesFolder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact, and the file is closed on return, so its content is there for
// the next step.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A directory is listed in no fixed order; the set sorts the names so they can be compared with a
// literal list. Subfolders count as names too.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Builds a throwaway root with its own samples for each test. VORSHELL_PHONES is cleared before a
// test and XDG_DATA_HOME after it, so a setting made by one test does not steer the next.
class PhonesFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X, so this has to be a writable array.
    char pattern[] = "/tmp/vorshell-phones-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_samples = m_root / "samples";
    fs::create_directories(m_samples / "sub");
    // At 70000 bytes this is larger than 64 KiB (65536), so a copy that stopped after one block of
    // that size would show.
    WriteFile(m_samples / "demo.vorphone", std::string(70000, 'd'));
    WriteFile(m_samples / "backup.vorphone", "backup");
    // What is not an image stays behind: SQLite's side files, hidden files, other files.
    WriteFile(m_samples / "demo.vorphone-wal", "wal");
    WriteFile(m_samples / ".hidden.vorphone", "hidden");
    WriteFile(m_samples / "notes.txt", "notes");
    ::unsetenv("VORSHELL_PHONES");
  }
  void TearDown() override {
    std::error_code ignored;
    // With an error code this overload reports a failure instead of throwing, so clean-up cannot
    // break a test.
    fs::remove_all(m_root, ignored);
    ::unsetenv("XDG_DATA_HOME");
  }

  fs::path m_root;
  fs::path m_samples;
};

TEST_F(PhonesFolderTest, FirstUseCopiesTheSampleImagesOnly) {
  // Neither data nor vorshell exists yet, so the parents have to be made as well.
  const fs::path folder = m_root / "data" / "vorshell" / "phones";
  ASSERT_TRUE(SeedPhonesFolder(folder.string(), m_samples.string()));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"backup.vorphone", "demo.vorphone"}));
  EXPECT_EQ(ReadFile(folder / "demo.vorphone"), std::string(70000, 'd'));
  EXPECT_EQ(ReadFile(folder / "backup.vorphone"), "backup");
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask keeps the nine permission bits; 0700 gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Nothing of the copy's making is left beside it.
  EXPECT_EQ(Names(folder.parent_path()), (std::set<std::string>{"phones"}));
}

TEST_F(PhonesFolderTest, AFolderThatIsThereIsTheUsersAndIsNeverFilledAgain) {
  const fs::path folder = m_root / "phones";
  fs::create_directories(folder);
  WriteFile(folder / "mine.vorphone", "mine");
  // The user removed the samples; they must not come back.
  ASSERT_TRUE(SeedPhonesFolder(folder.string(), m_samples.string()));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"mine.vorphone"}));
  EXPECT_EQ(ReadFile(folder / "mine.vorphone"), "mine");
}

TEST_F(PhonesFolderTest, ProgramsStartingAtOnceShareOneCompleteCopy) {
  const fs::path folder = m_root / "data" / "phones";
  std::vector<std::thread> starts;
  // Each thread writes its own char. A vector<bool> packs several flags into one byte, and writing
  // those from different threads would be a data race.
  std::vector<char> results(8, 0);
  for (std::size_t i = 0; i < results.size(); ++i) {
    starts.emplace_back([&, i] { results[i] = SeedPhonesFolder(folder.string(), m_samples.string()) ? 1 : 0; });
  }
  for (std::thread& start : starts) start.join();
  for (const char result : results) EXPECT_EQ(result, 1);
  EXPECT_EQ(Names(folder), (std::set<std::string>{"backup.vorphone", "demo.vorphone"}));
  EXPECT_EQ(ReadFile(folder / "demo.vorphone"), std::string(70000, 'd'));
  // Eight threads raced; half-finished work left by one of them would appear here as a second
  // name.
  EXPECT_EQ(Names(folder.parent_path()), (std::set<std::string>{"phones"}));
}

TEST_F(PhonesFolderTest, WithoutSamplesTheUsersFolderStartsEmpty) {
  const fs::path folder = m_root / "phones";
  // A missing samples folder is no failure: the call succeeds and the folder is made.
  ASSERT_TRUE(SeedPhonesFolder(folder.string(), (m_root / "no-samples").string()));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(Names(folder).empty());
}

TEST_F(PhonesFolderTest, TheDefaultIsUnderTheXdgDataFolder) {
  ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  const fs::path expected = m_root / "data" / "vorshell" / "phones";
  // Asking for the folder also makes and fills it, as the next checks find on disk.
  EXPECT_EQ(PhonesFolder(), expected.string());
  ASSERT_TRUE(fs::is_directory(expected));
  // The program's own samples (the build's bin/phones) are what the folder starts with.
  std::set<std::string> samples;
  for (const auto& entry : fs::directory_iterator(SamplePhonesFolder()))
    if (entry.path().extension() == ".vorphone") samples.insert(entry.path().filename().string());
  // Without this, two empty sets would pass the comparison below with nothing copied.
  EXPECT_FALSE(samples.empty());
  EXPECT_EQ(Names(expected), samples);

  // VORSHELL_PHONES still wins, and nothing is made for it.
  ::setenv("VORSHELL_PHONES", (m_root / "elsewhere").c_str(), 1);
  EXPECT_EQ(PhonesFolder(), (m_root / "elsewhere").string());
  EXPECT_FALSE(fs::exists(m_root / "elsewhere"));
  ::unsetenv("VORSHELL_PHONES");
}

TEST_F(PhonesFolderTest, AFolderThatCannotBeMadeFallsBackToTheSamples) {
  // A file where a folder must go stops even root, unlike permissions.
  WriteFile(m_root / "file", "x");
  ::setenv("XDG_DATA_HOME", (m_root / "file" / "data").c_str(), 1);
  // The data path leads through a regular file, so no folder can be made beneath it.
  EXPECT_EQ(PhonesFolder(), SamplePhonesFolder());
}

}  // namespace
