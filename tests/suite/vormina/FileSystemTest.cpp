// The file system of a phone image through the fs* functions, the local mirror and
// installing applications.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/LastError.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/TestPhones.h"

namespace {

// Exercises the fs* functions on a phone image built from the text description below: searching,
// reading, writing, moving, the local mirror and installing applications. The fixture builds the
// image, opens the phone source and starts the library; tests then work through m_phone, mostly
// with the helpers Find, ReadDeviceFile and WriteDeviceFile. Failures come back either as a return
// code or through GetLastError, so the last error is read straight after the failing call. Handles
// have to be closed before the source they came from, and TearDown expects exactly one library
// init to be left.
const char* const kFilesDescription = R"(
source phone
  uid 1 1
  label "Files Phone"
  capability 1792
  class SRCCLASS_FSROOT
  folder \%FSROOT%
  folder \%EXTERNALROOT%
  file \%FSROOT%\b.txt text "bee"
  file \%FSROOT%\A.txt text "a"
  folder \%FSROOT%\Pictures
  file \%FSROOT%\Pictures\logo.png hex 89504e47
  file "\%FSROOT%\Příloha.txt" text "ř"
source sim
  parent phone
  uid 4 2
  label "Files SIM"
  capability 256
source other
  uid 1 3
  label "Other Phone"
  capability 1792
  folder \In
)";

// Holds one opened phone source and one library init per test. m_runtime stands in for the user's
// runtime folder, so the mirror is created inside the test's own folder.
class FileSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_runtime = m_phones.Folder() + "/runtime";
    // Mode 0700 matters: a runtime folder that others can read is not used for the mirror, as the
    // test with names taken in the temporary folder shows.
    ASSERT_EQ(::mkdir(m_runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    m_imagePath = m_phones.AddImage("files", kFilesDescription);
    m_phoneId = m_phones.SourceIdByLabel(u"Files Phone");
    ASSERT_EQ(vorOpenSource(&m_phone, m_phoneId), 0u);
    ASSERT_EQ(fsInitLibrary(), 0u);
  }
  void TearDown() override {
    // Succeeds only if the test left one init outstanding, so a test that calls fsInitLibrary or
    // fsFreeLibrary itself must balance them.
    EXPECT_EQ(fsFreeLibrary(), 0u);
    EXPECT_EQ(vorCloseSource(m_phone), 0u);
  }

  // Collects the names in the order the search gives them. The error is set on both paths: to the
  // reason when the search cannot start, otherwise to whatever ended it, normally
  // ERROR_NO_MORE_FILES.
  std::vector<std::u16string> Find(const std::u16string& pattern, DWORD* error) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    const HANDLE search = fsFindFirstFileW(m_phone, pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      *error = GetLastError();
      return names;
    }
    // The first call has already filled data, so the name is taken before asking for the next one.
    do {
      names.push_back(data.cFileName);
    } while (fsFindNextFileW(m_phone, search, &data));
    *error = GetLastError();
    // Closed only after the last error has been saved, since a further call could overwrite it.
    EXPECT_TRUE(fsFindClose(m_phone, search));
    return names;
  }

  // Reads a whole file with one call and sets the error to 0 on success. An empty result alone
  // does not tell an empty file from a failure; the error does.
  std::string ReadDeviceFile(HSOURCE source, const std::u16string& path, DWORD* error) {
    const HANDLE file = fsCreateFileW(source, path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
      *error = GetLastError();
      return {};
    }
    // No pointer for the high half is passed, so only the low 32 bits of the size are used; the
    // test files are a few bytes long.
    std::string content(fsGetFileSize(source, file, nullptr), '\0');
    DWORD read = 0;
    EXPECT_TRUE(fsReadFile(source, file, content.data(), static_cast<DWORD>(content.size()), &read));
    content.resize(read);
    EXPECT_TRUE(fsCloseHandle(source, file));
    *error = 0;
    return content;
  }

  // Returns 0 or the last error. CREATE_ALWAYS as the default lets the same helper both create a
  // file and replace one.
  DWORD WriteDeviceFile(const std::u16string& path, const std::string& content, DWORD disposition = CREATE_ALWAYS) {
    const HANDLE file =
        fsCreateFileW(m_phone, path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
      return GetLastError();
    }
    DWORD written = 0;
    EXPECT_TRUE(fsWriteFile(m_phone, file, content.data(), static_cast<DWORD>(content.size()), &written));
    EXPECT_EQ(written, content.size());
    // The close belongs to the result because the content becomes the file only at that point; a
    // failure here means nothing was stored.
    return fsCloseHandle(m_phone, file) ? 0 : GetLastError();
  }

  CTestPhones m_phones;
  std::string m_runtime;
  std::string m_imagePath;
  DWORD m_phoneId = 0;
  HSOURCE m_phone = 0;
};

TEST_F(FileSystemTest, SearchesListAsWindowsDoesAndEndWithNoMoreFiles) {
  DWORD error = 0;
  // The names have no dot and still match *.*, and the root lists its two folders sorted by name
  // rather than in the order of the description.
  EXPECT_EQ(Find(u"\\*.*", &error), (std::vector<std::u16string>{u"%EXTERNALROOT%", u"%FSROOT%"}));
  EXPECT_EQ(error, ERROR_NO_MORE_FILES);
  EXPECT_EQ(Find(u"\\%FSROOT%\\*", &error),
            (std::vector<std::u16string>{u"A.txt", u"b.txt", u"Pictures", u"Příloha.txt"}));
  // Letter case is ignored in the folder part as well as in the pattern, while the names come back
  // as they were stored.
  EXPECT_EQ(Find(u"\\%fsroot%\\*.TXT", &error), (std::vector<std::u16string>{u"A.txt", u"b.txt", u"Příloha.txt"}));
  EXPECT_EQ(Find(u"\\%FSROOT%\\Pictures\\logo.png", &error), (std::vector<std::u16string>{u"logo.png"}));

  const struct {
    std::u16string pattern;
    // A missing folder gives ERROR_PATH_NOT_FOUND, an existing folder without a match
    // ERROR_FILE_NOT_FOUND. The empty %EXTERNALROOT% falls under the second even for a star,
    // because a search lists no "." or ".." entries.
    DWORD error;
  } failures[] = {{u"\\Missing\\*", ERROR_PATH_NOT_FOUND},
                  {u"\\%FSROOT%\\*.doc", ERROR_FILE_NOT_FOUND},
                  {u"\\%EXTERNALROOT%\\*", ERROR_FILE_NOT_FOUND},
                  {u"\\%FSROOT%\\..\\*", ERROR_INVALID_NAME},
                  {u"no-root", ERROR_BAD_PATHNAME}};
  for (const auto& f : failures) {
    EXPECT_TRUE(Find(f.pattern, &error).empty());
    EXPECT_EQ(error, f.error) << WideToImageText(f.pattern);
  }
}

TEST_F(FileSystemTest, FindDataCarriesAttributesAndSizes) {
  WIN32_FIND_DATAW data;
  const HANDLE search = fsFindFirstFileW(m_phone, u"\\%FSROOT%\\Pictures\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // logo.png is described as hex 89504e47, which is four bytes.
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_TRUE(fsFindClose(m_phone, search));
  EXPECT_FALSE(fsFindClose(m_phone, search)) << "a closed search is stale";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(fsGetFileAttributesW(m_phone, u"\\%FSROOT%\\Pictures") & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
  // The parent folder exists here and only the last name is missing, so the error is about the
  // file; in the next pair the parent itself is missing and the error is about the path.
  EXPECT_EQ(fsGetFileAttributesW(m_phone, u"\\%FSROOT%\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(fsGetFileAttributesW(m_phone, u"\\nowhere\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystemTest, WrittenFileReplacesTheOldOneOnlyWhenClosed) {
  const HANDLE file = fsCreateFileW(m_phone, u"\\%FSROOT%\\A.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(fsWriteFile(m_phone, file, "new text", 8, &written));
  DWORD error = 0;
  // Reads through a second handle while the writing one is still open, and gets the old content
  // "a" although eight new bytes have been written.
  EXPECT_EQ(ReadDeviceFile(m_phone, u"\\%FSROOT%\\A.txt", &error), "a") << "unfinished writes are not the file";
  ASSERT_TRUE(fsCloseHandle(m_phone, file));
  EXPECT_EQ(ReadDeviceFile(m_phone, u"\\%FSROOT%\\A.txt", &error), "new text");
  // The first close ended the handle, so a second one is refused and cannot store the content
  // again.
  EXPECT_FALSE(fsCloseHandle(m_phone, file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileSystemTest, OpeningFailsAsWindowsDoes) {
  // Each row fails for one reason. CREATE_NEW refuses an existing file, a folder cannot be opened
  // as a file, and an access of 0 is refused even for a file that exists.
  const struct {
    std::u16string path;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {u"\\%FSROOT%\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"\\nowhere\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {u"\\%FSROOT%\\A.txt", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {u"\\%FSROOT%\\Pictures", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\%FSROOT%\\bad:name", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
      {u"\\%FSROOT%\\A.txt", 0, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fsCreateFileW(m_phone, c.path.c_str(), c.access, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << WideToImageText(c.path);
  }
  // The path and flags are valid, so the refusal can only come from the source handle.
  EXPECT_EQ(fsCreateFileW(0x53ABCDEF, u"\\%FSROOT%\\A.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileSystemTest, FoldersAreMadeDeletedOnlyAsFilesAndMovedWithWhatTheyHold) {
  ASSERT_TRUE(fsCreateDirectoryW(m_phone, u"\\%FSROOT%\\New"));
  EXPECT_FALSE(fsCreateDirectoryW(m_phone, u"\\%FSROOT%\\New"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_EQ(WriteDeviceFile(u"\\%FSROOT%\\New\\inner.txt", "inside"), 0u);

  // The folder holds inner.txt by now; the refusal must leave both in place, since the move below
  // still needs them.
  EXPECT_FALSE(fsDeleteFileW(m_phone, u"\\%FSROOT%\\New"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A folder cannot be moved into itself: the target lies below the source and would vanish with
  // it.
  EXPECT_FALSE(fsMoveFileW(m_phone, u"\\%FSROOT%\\New", m_phone, u"\\%FSROOT%\\New\\Deeper"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An existing target blocks the move even though it is a file and the source a folder.
  EXPECT_FALSE(fsMoveFileW(m_phone, u"\\%FSROOT%\\New", m_phone, u"\\%FSROOT%\\A.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  // One call moves the folder together with inner.txt, which is then read under its new path.
  ASSERT_TRUE(fsMoveFileW(m_phone, u"\\%FSROOT%\\New", m_phone, u"\\%EXTERNALROOT%\\Moved"));
  DWORD error = 0;
  EXPECT_EQ(ReadDeviceFile(m_phone, u"\\%EXTERNALROOT%\\Moved\\inner.txt", &error), "inside");
  EXPECT_EQ(fsGetFileAttributesW(m_phone, u"\\%FSROOT%\\New"), INVALID_FILE_ATTRIBUTES);
  // Names are compared without regard to case, so the target already exists as b.txt. It is the
  // very entry being moved, and must not count as a clash.
  ASSERT_TRUE(fsMoveFileW(m_phone, u"\\%FSROOT%\\b.txt", m_phone, u"\\%FSROOT%\\B.TXT")) << "a change of case";
  EXPECT_EQ(Find(u"\\%FSROOT%\\b*", &error), (std::vector<std::u16string>{u"B.TXT"}));

  ASSERT_TRUE(fsDeleteFileW(m_phone, u"\\%EXTERNALROOT%\\Moved\\inner.txt"));
  EXPECT_FALSE(fsDeleteFileW(m_phone, u"\\%EXTERNALROOT%\\Moved\\inner.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, MoveBetweenSourcesOfTwoImagesLosesNothing) {
  // This image is separate from the fixture's, so the content has to pass from one to the other
  // and be removed from the first.
  m_phones.AddImage("second", R"(
source phone
  uid 1 9
  label "Second Phone"
  capability 1792
  folder \Inbox
)");
  HSOURCE second = 0;
  ASSERT_EQ(vorOpenSource(&second, m_phones.SourceIdByLabel(u"Second Phone")), 0u);
  ASSERT_TRUE(fsMoveFileW(m_phone, u"\\%FSROOT%\\Pictures", second, u"\\Inbox\\Pictures"));
  DWORD error = 0;
  EXPECT_EQ(ReadDeviceFile(second, u"\\Inbox\\Pictures\\logo.png", &error), "\x89PNG");
  EXPECT_EQ(fsGetFileAttributesW(m_phone, u"\\%FSROOT%\\Pictures"), INVALID_FILE_ATTRIBUTES);
  // The target's parent folder does not exist, so the move back fails; the read that follows shows
  // that a failed move leaves the source complete.
  EXPECT_FALSE(fsMoveFileW(second, u"\\Inbox\\Pictures", m_phone, u"\\nowhere\\Pictures"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ReadDeviceFile(second, u"\\Inbox\\Pictures\\logo.png", &error), "\x89PNG");
  EXPECT_EQ(vorCloseSource(second), 0u);
}

// Converts a device path to a local one and back. The mirror path is the runtime folder,
// vorshell-mirror, the source's number and then the device path with forward slashes.
TEST_F(FileSystemTest, MirrorPathsGoBothWaysAndHoldTheFile) {
  WCHAR* local = nullptr;
  ASSERT_EQ(fsVOPath2Path(m_phone, u"\\%FSROOT%\\Pictures\\logo.png", &local), 0u);
  const std::string localPath = WideToImageText(local);
  const std::string expected = m_runtime + "/vorshell-mirror/" + std::to_string(m_phoneId) + "/%FSROOT%/Pictures/logo.png";
  EXPECT_EQ(localPath, expected);
  // fsVOPath2Path does more than build a name: by the time it returns, the local file exists and
  // holds the device file's four bytes.
  std::ifstream copy(localPath, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "\x89PNG");

  HSOURCE opened = 0;
  WCHAR device[260] = {};
  // The source comes back as a handle of its own, which the caller has to close; it leads to the
  // same source number as m_phone.
  ASSERT_EQ(fsPath2VOPathW(local, &opened, device, 260, 0), 0u);
  EXPECT_NE(opened, 0u);
  EXPECT_EQ(vorGetSourceObject(opened)->GetNumber(), m_phoneId);
  EXPECT_EQ(std::u16string(device), u"\\%FSROOT%\\Pictures\\logo.png");
  EXPECT_EQ(vorCloseSource(opened), 0u);
  // The caller owns the string and releases it with free, here only after the way back has used
  // it.
  std::free(local);

  // A path outside the mirror is no error: the result is 0, the source handle is 0 and the path is
  // copied unchanged.
  ASSERT_EQ(fsPath2VOPathW(u"/home/someone/file.txt", &opened, device, 260, 0), 0u);
  EXPECT_EQ(opened, 0u);
  EXPECT_EQ(std::u16string(device), u"/home/someone/file.txt");
  WCHAR small[4] = {};
  // The path has 22 characters and needs one more for the terminator, so four are too few.
  EXPECT_EQ(fsPath2VOPathW(u"/home/someone/file.txt", &opened, small, 4, 0), ERROR_INSUFFICIENT_BUFFER);
}

// Without a usable runtime folder the mirror lives in the temporary folder, where another user
// may have taken its names first (here: a link and a folder open to everyone). The mirror then
// goes into a private folder of its own, and its paths still lead back to the phone's files.
TEST_F(FileSystemTest, MirrorNamesTakenInTheTemporaryFolderAreNotUsed) {
  const std::string temp = m_phones.Folder() + "/shared-tmp";
  const std::string elsewhere = m_phones.Folder() + "/elsewhere";
  ASSERT_EQ(::mkdir(temp.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  const std::string uidName = temp + "/vorshell-mirror-" + std::to_string(::getuid());
  // The plain name is taken by a link to another folder. That folder must still be empty at the
  // end, or the mirror was written through the link.
  ASSERT_EQ(::symlink(elsewhere.c_str(), (temp + "/vorshell-mirror").c_str()), 0);
  ASSERT_EQ(::mkdir(uidName.c_str(), 0700), 0);
  // The umask can take bits away from mkdir's mode, so chmod sets the open mode exactly. The same
  // goes for the 0755 folder below.
  ASSERT_EQ(::chmod(uidName.c_str(), 0777), 0);
  const std::string open = m_phones.Folder() + "/open-runtime";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  struct Case {
    const char* what;
    const char* runtime;  // null: unset
  } cases[] = {{"no runtime folder", nullptr}, {"a runtime folder others can read", open.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.runtime != nullptr) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    ::setenv("TMPDIR", temp.c_str(), 1);
    WCHAR* local = nullptr;
    // Both variables are changed only around the call and set back before anything is asserted, so
    // a failing check cannot leave the altered environment to TearDown or a later test.
    const DWORD code = fsVOPath2Path(m_phone, u"\\%FSROOT%\\Pictures\\logo.png", &local);
    ::unsetenv("TMPDIR");
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    ASSERT_EQ(code, 0u);
    const std::string path = WideToImageText(local);
    // Cuts the path in front of the source number, which leaves the mirror's root folder.
    const std::string root = path.substr(0, path.find("/" + std::to_string(m_phoneId) + "/"));
    // The expected root is the taken name followed by "-" and something more, so it differs from
    // the folder open to everyone.
    EXPECT_EQ(root.rfind(uidName + "-", 0), 0u) << root;
    struct stat info {};
    // lstat does not follow a link, so a link in place of the root would fail the directory check
    // below.
    ASSERT_EQ(::lstat(root.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 077 covers the group's and others' bits; none of them may be set.
    EXPECT_EQ(info.st_mode & 077, 0u) << "private";
    std::ifstream copy(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "\x89PNG");

    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temp.c_str(), 1);
    HSOURCE opened = 0;
    WCHAR device[260] = {};
    // The root has a name that cannot be worked out from the user id alone, and the way back must
    // still recognise it. In both cases this call runs without a runtime folder.
    const DWORD back = fsPath2VOPathW(local, &opened, device, 260, 0);
    ::unsetenv("TMPDIR");
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    // These checks do not end the test, so the handle is still closed and the string still freed
    // when one fails.
    EXPECT_EQ(back, 0u);
    EXPECT_EQ(std::u16string(device), u"\\%FSROOT%\\Pictures\\logo.png");
    if (opened != 0) {
      EXPECT_EQ(vorCloseSource(opened), 0u);
    }
    std::free(local);
  }
  std::error_code ignored;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere, ignored)) << "nothing went through the planted link";
  ::chmod(uidName.c_str(), 0700);
}

TEST_F(FileSystemTest, NoPathLeadsOutOfTheMirror) {
  const std::u16string mirror = ImageTextToWide(m_runtime + "/vorshell-mirror/");
  const std::u16string id = ImageTextToWide(std::to_string(m_phoneId));
  // Under the mirror's prefix a path must hold a valid source number and plain components. The
  // rows break this with dot-dot, a single dot, an empty component, a number that is not one, the
  // number 0 and a colon in a name.
  const std::u16string escapes[] = {mirror + id + u"/../../etc/passwd", mirror + id + u"/a/./b",
                                    mirror + id + u"//a",                mirror + u"abc/x",
                                    mirror + u"0/x",                     mirror + id + u"/a:b"};
  for (const std::u16string& path : escapes) {
    // Starts with a value other than 0, so the check below proves that a refused call resets the
    // handle.
    HSOURCE opened = 0x1234;
    WCHAR device[260] = {};
    EXPECT_EQ(fsPath2VOPathW(path.c_str(), &opened, device, 260, 0), ERROR_BAD_PATHNAME) << WideToImageText(path);
    EXPECT_EQ(opened, 0u);
  }
  WCHAR* local = nullptr;
  // The other direction refuses dot-dot too, before a local path is made, and leaves the pointer
  // null.
  EXPECT_EQ(fsVOPath2Path(m_phone, u"\\%FSROOT%\\..\\..\\x", &local), ERROR_INVALID_NAME);
  EXPECT_EQ(local, nullptr);
  EXPECT_EQ(fsVOPath2Path(m_phone, u"relative\\x", &local), ERROR_BAD_PATHNAME);
}

TEST_F(FileSystemTest, InstallRecordsJavaApplicationsAndRefusesOtherFiles) {
  const std::string folder = m_phones.Folder();
  // Writes a file into the test's local folder, not into the phone image, and returns its path as
  // the wide string the install function takes.
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
    return ImageTextToWide(folder + "/" + name);
  };
  // The archives here are not real ones. They share the same four leading bytes, and only the
  // manifest name in the content sets jar apart from zip.
  const std::u16string jar = write("game.jar", std::string("PK\x03\x04", 4) + "....META-INF/MANIFEST.MF....");
  const std::u16string jad = write("game.jad", "MIDlet-Name: Game\nMIDlet-Version: 1.0\nMIDlet-Jar-URL: game.jar\n");
  const std::u16string zip = write("other.zip", std::string("PK\x03\x04", 4) + "readme.txt");
  const std::u16string text = write("notes.txt", "just some text\n");
  // A Java archive past the 64 MiB a phone takes (its size is all that is looked at first).
  const std::u16string large = write("large.jar", std::string("PK\x03\x04", 4) + "....META-INF/MANIFEST.MF....");
  // Extends the file to 67,108,865 bytes, one more than 64 MiB, without writing that much data.
  // Apart from its size it has the same content as game.jar.
  std::filesystem::resize_file(folder + "/large.jar", (64u << 20) + 1);
  const struct {
    std::u16string path;
    DWORD expected;
  } cases[] = {{jar, 0},
               {jad, 0},
               {zip, ERROR_BAD_FORMAT},
               {text, ERROR_BAD_FORMAT},
               {large, ERROR_FILE_TOO_LARGE},
               {ImageTextToWide(folder + "/missing.jar"), ERROR_FILE_NOT_FOUND}};
  for (const auto& c : cases) {
    // The values 1 to 4 are stored with an accepted application; the count at the end looks for
    // the first and last of them.
    EXPECT_EQ(fsInstallJavaAppW(m_phone, c.path.c_str(), 1, 2, 3, 4), c.expected) << WideToImageText(c.path);
  }
  EXPECT_EQ(fsInstallJavaAppW(m_phone, nullptr, 0, 0, 0, 0), ERROR_INVALID_PARAMETER);
  HSOURCE sim = 0;
  ASSERT_EQ(vorOpenSource(&sim, m_phones.SourceIdByLabel(u"Files SIM")), 0u);
  // The same jar was accepted by the phone, so the refusal depends on the source and not on the
  // file.
  EXPECT_EQ(fsInstallJavaAppW(sim, jar.c_str(), 0, 0, 0, 0), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(vorCloseSource(sim), 0u);

  std::unique_ptr<CPhoneImage> image;
  std::string why;
  // Opens the image by its path to look at the stored rows directly instead of trusting the return
  // codes alone.
  ASSERT_EQ(CPhoneImage::Open(m_imagePath, &image, &why), 0u) << why;
  std::int64_t count = 0;
  ASSERT_EQ(image->Db().QueryInt("SELECT count(*) FROM installed_apps WHERE value1=1 AND value4=4", &count), 0u);
  // Only the jar and the jad may have left a row. The refused files were passed with the same
  // values, so recording one of them would raise the count.
  EXPECT_EQ(count, 2);
}

// Every file function refuses source, file and search handles it did not hand out (closed
// ones included) and says so in the last error.
TEST_F(FileSystemTest, EveryFunctionRejectsHandlesItDidNotHandOut) {
  // A handle that was valid once is the harder case, as its source still exists and m_phone has
  // the same one open.
  HSOURCE closed = 0;
  ASSERT_EQ(vorOpenSource(&closed, m_phoneId), 0u);
  ASSERT_EQ(vorCloseSource(closed), 0u);
  const HANDLE file = fsCreateFileW(m_phone, u"\\%FSROOT%\\A.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAW data;
  const HANDLE search = fsFindFirstFileW(m_phone, u"\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // Both handles are closed through the proper calls, so the checks after the loop use handles
  // that were really handed out and are now stale.
  ASSERT_TRUE(fsCloseHandle(m_phone, file));
  ASSERT_TRUE(fsFindClose(m_phone, search));

  // The three sources are a closed handle, zero and a number that was not handed out. The paths
  // passed along are mostly valid ones, which leaves the handle as the reason for the refusal.
  for (HSOURCE source : {closed, HSOURCE{0}, HSOURCE{0x12345678}}) {
    SCOPED_TRACE(source);
    WCHAR* local = nullptr;
    EXPECT_EQ(fsCreateFileW(source, u"\\%FSROOT%\\A.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(fsGetFileAttributesW(source, u"\\%FSROOT%"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(fsDeleteFileW(source, u"\\%FSROOT%\\A.txt"));
    EXPECT_FALSE(fsCreateDirectoryW(source, u"\\x"));
    EXPECT_FALSE(fsMoveFileW(source, u"\\%FSROOT%\\A.txt", m_phone, u"\\A.txt"));
    // A move takes two sources, so the bad handle is tried on either side.
    EXPECT_FALSE(fsMoveFileW(m_phone, u"\\%FSROOT%\\A.txt", source, u"\\A.txt"));
    EXPECT_EQ(fsFindFirstFileW(source, u"\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(fsVOPath2Path(source, u"\\%FSROOT%", &local), ERROR_INVALID_HANDLE);
    // No /x.jar is set up for this; the expected code shows that the handle is checked before the
    // file is looked for.
    EXPECT_EQ(fsInstallJavaAppW(source, u"/x.jar", 0, 0, 0, 0), ERROR_INVALID_HANDLE);
  }
  // Stale file and search handles, on a good source.
  char buffer[4];
  DWORD count = 0;
  EXPECT_FALSE(fsReadFile(m_phone, file, buffer, sizeof buffer, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(fsWriteFile(m_phone, file, buffer, sizeof buffer, &count));
  // 0xFFFFFFFF is the failure value of the size call, and the last error says why.
  EXPECT_EQ(fsGetFileSize(m_phone, file, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(fsFindNextFileW(m_phone, search, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(fsReadFile(m_phone, 0x46ABCDEF, buffer, sizeof buffer, &count));
  EXPECT_FALSE(fsFindNextFileW(m_phone, 0x45ABCDEF, &data));
  EXPECT_FALSE(fsCloseHandle(m_phone, search)) << "a search handle is not a file handle";
}

// The count starts at 1 from the fixture, drops to 0, and a further free is refused without
// changing it. Two inits then give 2 and one free gives 1. Had the refused free gone to -1, the
// count would be 0 here and TearDown's free would fail.
TEST_F(FileSystemTest, InitAndFreeAreCountedAndNeverGoBelowZero) {
  EXPECT_EQ(fsFreeLibrary(), 0u);  // the fixture's init
  EXPECT_EQ(fsFreeLibrary(), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(fsInitLibrary(), 0u);
  EXPECT_EQ(fsInitLibrary(), 0u);
  EXPECT_EQ(fsFreeLibrary(), 0u);
  // One init is left for the fixture's free.
}

}  // namespace
