// What the storage of phone images does with files that are not images, damaged images,
// images of another version, and a writer that is killed in the middle of its work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/TestPhones.h"

namespace {

const char* const kSmallPhone = R"(
source phone
  uid 1 77
  label "Small Phone"
  capability 256
  class SRCCLASS_PHONEBOOKME
    stream 0 text "original"
)";

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class StorageFaultTest : public ::testing::Test {
protected:
  CTestPhones m_phones;
};

TEST_F(StorageFaultTest, FilesThatAreNotUsableImagesAreRefusedWithAReason) {
  const std::string good = m_phones.AddImage("good", kSmallPhone);
  const std::string folder = m_phones.Folder();
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) {
    c = static_cast<char>(random());
  }
  const std::string content = ReadFile(good);
  ASSERT_GT(content.size(), 8192u);

  struct SCase {
    std::string name;
    std::string bytes;
    DWORD expected;
  };
  std::vector<SCase> cases{
      {"random", noise, VOR_E_NOT_AN_IMAGE},
      {"text", "this is a phone, honestly\n", VOR_E_NOT_AN_IMAGE},
      {"truncated", content.substr(0, content.size() / 2), ERROR_FILE_CORRUPT},
      {"header-only", content.substr(0, 100), ERROR_FILE_CORRUPT},
  };
  for (const SCase& c : cases) {
    const std::string path = folder + "/" + c.name + ".vorphone";
    WriteFile(path, c.bytes);
    std::unique_ptr<CPhoneImage> image;
    std::string message;
    EXPECT_EQ(CPhoneImage::Open(path, &image, &message), c.expected) << c.name << ": " << message;
    EXPECT_FALSE(message.empty()) << c.name;
    EXPECT_EQ(image, nullptr);
  }

  // A database of another program, and an image of another version.
  {
    CSqliteDb db;
    ASSERT_EQ(db.Open(folder + "/foreign.vorphone", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), 0u);
    ASSERT_EQ(db.Exec("CREATE TABLE songs(title TEXT)"), 0u);
  }
  std::unique_ptr<CPhoneImage> image;
  std::string message;
  EXPECT_EQ(CPhoneImage::Open(folder + "/foreign.vorphone", &image, &message), VOR_E_NOT_AN_IMAGE);
  const std::string newer = m_phones.AddImage("newer", kSmallPhone);
  {
    CSqliteDb db;
    ASSERT_EQ(db.Open(newer, SQLITE_OPEN_READWRITE), 0u);
    ASSERT_EQ(db.Exec("PRAGMA user_version=2"), 0u);
  }
  EXPECT_EQ(CPhoneImage::Open(newer, &image, &message), VOR_E_IMAGE_VERSION);
  EXPECT_NE(message.find("version 2"), std::string::npos) << message;

  // Listing goes on past the refused files: only the good image's source is offered.
  const std::vector<DWORD> ids = m_phones.SourceIds();
  ASSERT_EQ(ids.size(), 1u);
  HSOURCE handle = 0;
  ASSERT_EQ(vorOpenSource(&handle, ids[0]), 0u);
  std::u16string label;
  vorGetSourceObject(handle)->GetLabel(label);
  EXPECT_EQ(label, u"Small Phone");
  EXPECT_EQ(vorCloseSource(handle), 0u);
}

// The child writes generation after generation of stream 0 (each one 64 KiB of a single
// letter) until it is killed; whatever moment the kill hits, the image opens, passes the
// integrity check and holds one whole generation - the original or a committed one.
// A process holds an image while its file goes away underneath: a commit is refused with 55
// instead of going into a file nobody can open again, the source is no longer offered, and
// the pending content stays with the caller. A file moved with its folder is still the
// image, and a commit reaches it.
TEST_F(StorageFaultTest, ACommitToAnImageWhoseFileIsGoneIsRefused) {
  enum class Fault { kDeleted, kFolderDeleted, kReplaced, kFolderRenamed };
  struct SCase {
    const char* what;
    Fault fault;
    DWORD expected;
  } cases[] = {
      {"the file deleted", Fault::kDeleted, VOR_E_NO_SUCH_SOURCE},
      {"the phones folder deleted", Fault::kFolderDeleted, VOR_E_NO_SUCH_SOURCE},
      {"another image in its place", Fault::kReplaced, VOR_E_NO_SUCH_SOURCE},
      {"the phones folder renamed", Fault::kFolderRenamed, 0},
  };
  int round = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTestPhones phones;
    const std::string name = "held" + std::to_string(round++);
    const std::string path = phones.AddImage(name, std::string(kSmallPhone));
    const DWORD id = phones.SourceIdByLabel(u"Small Phone");
    ASSERT_NE(id, 0u);
    HSOURCE handle = 0;
    ASSERT_EQ(vorOpenSource(&handle, id), 0u);
    ASSERT_EQ(vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
    const std::string content = "edited on the phone";
    DWORD size = static_cast<DWORD>(content.size());
    ASSERT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, content.data(), &size), 0u);

    const std::string folder = phones.Folder();
    const std::string moved = folder + "-moved";
    switch (c.fault) {
      case Fault::kDeleted:
        ASSERT_EQ(std::remove(path.c_str()), 0);
        break;
      case Fault::kFolderDeleted:
        std::filesystem::remove_all(folder);
        break;
      case Fault::kReplaced: {
        // Made beside it and renamed over it, as a backup tool puts a file back.
        const std::string replacement = phones.AddImage("replacement", std::string(kSmallPhone));
        ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
        break;
      }
      case Fault::kFolderRenamed:
        ASSERT_EQ(std::rename(folder.c_str(), moved.c_str()), 0);
        break;
    }
    EXPECT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr), c.expected);
    if (c.expected != 0) {
      // The content is still the caller's: it can be thrown away (or committed elsewhere).
      DWORD none = 0;
      EXPECT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, VOR_STREAM_ABORT_OFFSET, nullptr, &none), 0u);
      HSOURCE again = 0;
      EXPECT_EQ(vorOpenSource(&again, id), VOR_E_NO_SUCH_SOURCE) << "the source is not offered any more";
      if (again != 0) {
        vorCloseSource(again);
      }
    } else {
      std::unique_ptr<CPhoneImage> image;
      std::string message;
      ASSERT_EQ(CPhoneImage::Open(moved + "/" + name + ".vorphone", &image, &message), 0u) << message;
      std::vector<BYTE> stored;
      bool found = false;
      ASSERT_EQ(image->ReadStream(1, SRCCLASS_PHONEBOOKME, 0, stored, &found), 0u);
      EXPECT_EQ(std::string(stored.begin(), stored.end()), content);
    }
    if (c.fault == Fault::kReplaced) {
      std::unique_ptr<CPhoneImage> image;
      std::string message;
      ASSERT_EQ(CPhoneImage::Open(path, &image, &message), 0u) << message;
      std::vector<BYTE> stored;
      bool found = false;
      ASSERT_EQ(image->ReadStream(1, SRCCLASS_PHONEBOOKME, 0, stored, &found), 0u);
      EXPECT_NE(std::string(stored.begin(), stored.end()), content) << "the new file is not written to";
    }
    EXPECT_EQ(vorCloseSource(handle), 0u);
    if (c.fault == Fault::kFolderRenamed) {
      ASSERT_EQ(std::rename(moved.c_str(), folder.c_str()), 0);
    }
  }
}

// What users copy and back up is the .vorphone file alone: once the last user has freed the
// library, a copy of that file holds every commit, without the log beside it.
TEST_F(StorageFaultTest, AfterTheLibraryIsFreedTheImageFileAloneHoldsEveryCommit) {
  const std::string path = m_phones.AddImage("kept", kSmallPhone);
  const DWORD id = m_phones.SourceIdByLabel(u"Small Phone");
  ASSERT_EQ(fsInitLibrary(), 0u);
  HSOURCE handle = 0;
  ASSERT_EQ(vorOpenSource(&handle, id), 0u);
  ASSERT_EQ(vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  const std::string content = "written just before the stop";
  DWORD size = static_cast<DWORD>(content.size());
  ASSERT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, content.data(), &size), 0u);
  ASSERT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr), 0u);
  ASSERT_EQ(fsFreeLibrary(), 0u);

  const std::string copy = m_phones.Folder() + "/copy/kept.vorphone";
  std::filesystem::create_directories(m_phones.Folder() + "/copy");
  std::filesystem::copy_file(path, copy);
  std::unique_ptr<CPhoneImage> image;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(copy, &image, &message), 0u) << message;
  std::vector<BYTE> stored;
  bool found = false;
  ASSERT_EQ(image->ReadStream(1, SRCCLASS_PHONEBOOKME, 0, stored, &found), 0u);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), content);
  EXPECT_EQ(vorCloseSource(handle), 0u) << "the source stays usable after the flush";
}

// Two connections of one process to one image (the library's and a tool's): closing one must
// leave the other's file locks in place, or another process could take the image for unused
// and fold away the log under it. Seen from another process, the shared lock stays.
TEST_F(StorageFaultTest, ClosingOneImageOfAFileKeepsTheOtherImagesLocks) {
  const std::string path = m_phones.AddImage("locked", kSmallPhone);
  std::unique_ptr<CPhoneImage> kept;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(path, &kept, &message), 0u) << message;
  std::vector<BYTE> data;
  bool found = false;
  ASSERT_EQ(kept->ReadStream(1, SRCCLASS_PHONEBOOKME, 0, data, &found), 0u);
  // SQLite's shared lock: the bytes after the pending byte (1 GiB) and the reserved byte.
  auto sharedLockHeld = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 0x40000000 + 2;
      lock.l_len = 510;
      ::_exit(fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  };
  ASSERT_TRUE(sharedLockHeld()) << "an open image holds its shared lock";
  {
    std::unique_ptr<CPhoneImage> other;
    ASSERT_EQ(CPhoneImage::Open(path, &other, &message), 0u) << message;
  }
  EXPECT_TRUE(sharedLockHeld()) << "still held after the other image of the file was closed";
}

TEST_F(StorageFaultTest, WriterKilledMidWriteLeavesASoundImageWithWholeContent) {
  const std::string path = m_phones.AddImage("crash", kSmallPhone);
  for (int round = 0; round < 4; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      std::vector<DWORD> ids;
      (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFF);
      HSOURCE handle = 0;
      if (ids.empty() || vorOpenSource(&handle, ids[0]) != 0 ||
          vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME) != 0) {
        ::_exit(3);
      }
      for (unsigned generation = 0;; ++generation) {
        const std::string content(65536, static_cast<char>('a' + generation % 26));
        for (std::size_t offset = 0; offset < content.size(); offset += 4096) {
          DWORD size = 4096;
          if (vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, static_cast<DWORD>(offset), content.data() + offset,
                             &size) != 0) {
            ::_exit(4);
          }
        }
        if (vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr) != 0) {
          ::_exit(5);
        }
        if (generation == 2) {
          (void)!::write(ready[1], "r", 1);
        }
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer did not get going";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);

    std::unique_ptr<CPhoneImage> image;
    std::string message;
    ASSERT_EQ(CPhoneImage::Open(path, &image, &message), 0u) << message;
    CSqliteStatement check;
    ASSERT_EQ(image->Db().Prepare("PRAGMA integrity_check", check), 0u);
    bool hasRow = false;
    ASSERT_EQ(check.Step(&hasRow), 0u);
    ASSERT_TRUE(hasRow);
    EXPECT_EQ(check.ColumnText(0), "ok");
    std::vector<BYTE> stored;
    bool found = false;
    ASSERT_EQ(image->ReadStream(1, SRCCLASS_PHONEBOOKME, 0, stored, &found), 0u);
    ASSERT_TRUE(found);
    ASSERT_EQ(stored.size(), 65536u);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), stored[0]), 65536) << "a generation is whole or absent";
  }
}

}  // namespace
