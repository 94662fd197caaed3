/*
 * Exercises the Win32-style file calls against real files in a fresh TempFolder, checking both
 * each result and the code left in GetLastError. Opens mostly go through a small helper whose
 * handle is held by a scoped owner, so the end of a block closes the file and releases its share
 * mode before the next block opens it again. Content and existence are often checked through the
 * standard library instead, so a result does not rest only on the calls under test. The last error
 * is shared state that the next call may overwrite, so it is read right after the call it belongs
 * to.
 */
#include "platform/win/Files.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/FileTime.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/WinError.h"
#include "tests/platform/win/TempFolder.h"

extern char** environ;

namespace {

// Owns one handle and closes it on scope exit. INVALID_HANDLE_VALUE marks "nothing to close", so a
// failed open can be wrapped as well. Copying is disabled because two owners would close the same
// handle twice.
class File {
public:
  explicit File(HANDLE handle) : m_handle(handle) {}
  ~File() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  // Closes early, then marks the object empty so the destructor does not close the handle again.
  // It has no check of its own, so call it only while valid() is true.
  void close() {
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE m_handle;
};

// Returns a raw handle that the caller must close, usually by wrapping it in File. On failure the
// last error is left for the caller to read.
HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
}

// Reads from the current file position, so callers rewind first if they have written. A failed
// read ends the loop just as end of file does. For 12 bytes the calls return 7, 5 and then 0.
std::string ReadAll(HANDLE file) {
  std::string content;
  char buffer[7];  // small, so reads straddle calls
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  return content;
}

// A short write counts as failure, even if the call itself reports success.
bool WriteAll(HANDLE file, const std::string& data) {
  DWORD written = 0;
  return WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
}

TEST(FilesTest, CreateWriteReadWithDispositions) {
  TempFolder folder;
  // The accented letters and the space make the name pass through the UTF-16 to UTF-8 conversion,
  // not just an ASCII copy.
  const std::u16string path = folder.Wide("P\u0159\u00edli\u0161 report.txt");
  {
    File file(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid()) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // it was not there
    EXPECT_TRUE(WriteAll(file.get(), "hello, phone"));
    // Starts non-zero so that the check below proves the call stored the high half itself.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file.get(), &high), 12u);
    EXPECT_EQ(high, 0u);
  }
  {
    File file(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(ReadAll(file.get()), "hello, phone");
    // A non-zero start shows that the read at end of file really sets the count to 0.
    DWORD got = 5;
    char byte = 0;
    EXPECT_TRUE(ReadFile(file.get(), &byte, 1, &got, nullptr));  // end of file: TRUE with 0
    EXPECT_EQ(got, 0u);
  }
  {
    // Sharing nothing works here only because the earlier blocks have closed their handles.
    File file(Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 12u);  // OPEN_ALWAYS keeps the content
  }
  {
    File file(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 0u);  // CREATE_ALWAYS empties it
  }

  // One refused open: the path and disposition to try, and the last error it must leave.
  struct Failure {
    const char* name;
    std::u16string path;
    DWORD disposition;
    DWORD error;
  };
  // The rows using path rely on the file left behind by the blocks above. The lone surrogate is
  // appended as a char16_t because a string literal may not name it with an escape, and it has no
  // valid UTF-8 form.
  const Failure failures[] = {
      {"create new over existing", path, CREATE_NEW, ERROR_FILE_EXISTS},
      {"open missing", folder.Wide("missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"truncate missing", folder.Wide("missing.txt"), TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing folder", folder.Wide("nowhere/file.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"bad disposition", path, 9, ERROR_INVALID_PARAMETER},
      {"empty path", u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"lone surrogate", folder.Wide() + u"/a" + char16_t(0xD800), CREATE_ALWAYS, ERROR_INVALID_NAME},
      {"folder", folder.Wide(), OPEN_EXISTING, ERROR_ACCESS_DENIED},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    // Clears the code from the previous row, so that a call which sets nothing cannot pass on a
    // stale value.
    SetLastError(0);
    EXPECT_EQ(Open(f.path, GENERIC_WRITE, 0, f.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), f.error);
  }
  // Neither opening nor truncating a missing file may create it as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folder.Native("missing.txt")));
}

// Sharing is checked in both directions: each handle's access must be allowed by the other's share
// mode. In the fifth row the first handle allows everything, but it is writing and the second
// shares only reads, so the second open is refused.
TEST(FilesTest, ShareModesBetweenHandles) {
  TempFolder folder;
  folder.Write("copy.txt", "data");
  const std::u16string path = folder.Wide("copy.txt");
  const DWORD kRW = GENERIC_READ | GENERIC_WRITE;
  const DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // The access and share mode of two opens of one file, made in that order, and whether the second
  // succeeds.
  struct Case {
    const char* name;
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  const Case cases[] = {
      {"readers sharing reads", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {"editor holds, exclusive reopen refused", kRW, FILE_SHARE_READ, GENERIC_READ, 0, false},
      {"exclusive holder refuses a reader", GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {"reader not sharing writes refuses a writer", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kAll, false},
      {"writer refused by second's share mode", GENERIC_WRITE, kAll, GENERIC_READ, FILE_SHARE_READ, false},
      {"everyone shares everything", kRW, kAll, kRW, kAll, true},
      {"attributes-only open conflicts with nobody", GENERIC_READ, 0, 0, kAll, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File first(Open(path, c.firstAccess, c.firstShare, OPEN_EXISTING));
    ASSERT_TRUE(first.valid()) << GetLastError();
    // Reset after the first open, so the code read below can come only from the second.
    SetLastError(0);
    // Both handles close at the end of each pass, so no row inherits a conflict from the one
    // before.
    File second(Open(path, c.secondAccess, c.secondShare, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  // Once the holder closes, the exclusive open works.
  File holder(Open(path, kRW, FILE_SHARE_READ, OPEN_EXISTING));
  // The close has to come first: the holder has read and write access, which an open that shares
  // nothing would conflict with.
  holder.close();
  File exclusive(Open(path, GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_TRUE(exclusive.valid());
}

// The sharing check must come before CREATE_ALWAYS empties the file. Truncating first would lose
// the content even though the open is then refused.
TEST(FilesTest, RefusedCreateAlwaysKeepsTheData) {
  TempFolder folder;
  folder.Write("keep.txt", "precious");
  const std::u16string path = folder.Wide("keep.txt");
  File reader(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid());
  SetLastError(0);
  EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Reads through a standard stream, which shows what is really on disk.
  EXPECT_EQ(folder.Read("keep.txt"), "precious");
}

// Share modes belong to the file, not to its name. The two paths differ, so a conflict table keyed
// by path text would miss this clash.
TEST(FilesTest, SameFileThroughAHardLinkIsOneFile) {
  TempFolder folder;
  folder.Write("a.txt", "x");
  std::filesystem::create_hard_link(folder.Native("a.txt"), folder.Native("b.txt"));
  File first(Open(folder.Wide("a.txt"), GENERIC_READ, 0, OPEN_EXISTING));
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(Open(folder.Wide("b.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

// Runs the flock tool in a child process and returns its exit code: 0 if the lock was obtained,
// non-zero if not. Returns -1 if the tool could not be started or did not exit normally. The lock
// ends with the child, so a successful probe leaves nothing locked.
int RunFlock(const std::string& mode, const std::string& path) {
  // The -n option makes flock fail at once instead of waiting for the holder, which here is this
  // very process and would never let go.
  std::vector<std::string> args = {"flock", "-n", mode, path, "true"};
  // Holds pointers into the strings of args, so args must not change or go away before the spawn.
  // The list has to end in a null pointer.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "flock", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FilesTest, ExclusiveOpenIsVisibleToOtherProcessesThatLock) {
  TempFolder folder;
  folder.Write("locked.txt", "x");
  // Probes the file while nobody holds it. This also protects the checks below that expect a
  // non-zero result, since a missing tool gives -1 and would satisfy them.
  if (RunFlock("-s", folder.Native("locked.txt")) != 0) GTEST_SKIP() << "no flock tool";
  {
    File exclusive(Open(folder.Wide("locked.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    ASSERT_TRUE(exclusive.valid());
    // Sharing nothing must look like an exclusive lock, so even a shared lock is refused.
    EXPECT_NE(RunFlock("-s", folder.Native("locked.txt")), 0);
  }
  {
    // Sharing reads must look like a shared lock: other shared locks get in, an exclusive one does
    // not.
    File shared(Open(folder.Wide("locked.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_EQ(RunFlock("-s", folder.Native("locked.txt")), 0);
    EXPECT_NE(RunFlock("-x", folder.Native("locked.txt")), 0);
  }
  // With both handles closed, no lock may remain.
  EXPECT_EQ(RunFlock("-x", folder.Native("locked.txt")), 0);
}

// Both handles refer to the same file and share reads and writes, so the refusals below come from
// each handle's own access rights, not from a sharing conflict.
TEST(FilesTest, AccessIsCheckedPerHandle) {
  TempFolder folder;
  folder.Write("f.txt", "abc");
  File reader(Open(folder.Wide("f.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  File writer(Open(folder.Wide("f.txt"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  // Starts at 9 to show that a refused write still resets the count to 0.
  DWORD count = 9;
  char buffer[4];
  SetLastError(0);
  EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(ReadFile(writer.get(), buffer, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  FILETIME time = TimeTToFileTime(1000000000);
  EXPECT_FALSE(SetFileTime(reader.get(), nullptr, nullptr, &time));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A live handle of another kind must be reported as an invalid handle, not as denied access.
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ReadFile(event, buffer, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(event, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

TEST(FilesTest, FileTimesRoundTrip) {
  TempFolder folder;
  File file(Open(folder.Wide("t.txt"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
  ASSERT_TRUE(file.valid());
  // FILETIME counts units of 100 nanoseconds, so this adds 0.1234567 seconds. The exact comparison
  // below fails if the time is rounded to whole seconds or microseconds on the way.
  const FILETIME written = U64ToFileTime(FileTimeToU64(TimeTToFileTime(1300000000)) + 1234567);  // sub-second
  const FILETIME accessed = TimeTToFileTime(1200000000);
  // The null creation time means that it is not to be changed.
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, &accessed, &written));
  FILETIME creation{}, lastAccess{}, lastWrite{};
  ASSERT_TRUE(GetFileTime(file.get(), &creation, &lastAccess, &lastWrite));
  EXPECT_EQ(FileTimeToU64(lastWrite), FileTimeToU64(written));
  EXPECT_EQ(FileTimeToU64(lastAccess), FileTimeToU64(accessed));
  EXPECT_NE(FileTimeToU64(creation), 0u);

  // A null or zero time leaves that time alone.
  const FILETIME zero{};
  const FILETIME later = TimeTToFileTime(1400000000);
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, &zero, &later));
  ASSERT_TRUE(GetFileTime(file.get(), nullptr, &lastAccess, &lastWrite));
  EXPECT_EQ(FileTimeToU64(lastAccess), FileTimeToU64(accessed));
  EXPECT_EQ(FileTimeToU64(lastWrite), FileTimeToU64(later));

  // Writing moves the write time on, which is what the edit monitor looks for.
  ASSERT_TRUE(WriteAll(file.get(), "changed"));
  // The write time was set to a moment in the past, so a write stamped with the current time must
  // compare greater.
  ASSERT_TRUE(GetFileTime(file.get(), nullptr, nullptr, &lastWrite));
  EXPECT_GT(FileTimeToU64(lastWrite), FileTimeToU64(later));
}

TEST(FilesTest, SeekSizeAndTruncate) {
  TempFolder folder;
  File file(Open(folder.Wide("s.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(WriteAll(file.get(), "0123456789"));
  EXPECT_EQ(SetFilePointer(file.get(), 4, nullptr, FILE_BEGIN), 4u);
  // One byte back from the end of 10 bytes gives position 9.
  EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, FILE_END), 9u);
  // 7 is none of the three move methods, so it must be refused as a bad parameter.
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Moving back 20 from position 9 would land at -11, before the start of the file.
  EXPECT_EQ(SetFilePointer(file.get(), -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // SetEndOfFile cuts at the current position, so this seek decides the new size: 10 bytes become
  // 6.
  ASSERT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
  ASSERT_TRUE(SetEndOfFile(file.get()));
  LONGLONG size = 0;
  ASSERT_TRUE(GetFileSizeEx(file.get(), &size));
  EXPECT_EQ(size, 6);
  // ReadAll starts at the file position, which is still at the end after the cut.
  ASSERT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(ReadAll(file.get()), "012345");
  EXPECT_TRUE(FlushFileBuffers(file.get()));
}

TEST(FilesTest, DeleteHonoursShareDelete) {
  TempFolder folder;
  folder.Write("d.txt", "x");
  const std::u16string path = folder.Wide("d.txt");
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(folder.Wide("none.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(folder.Wide("no/none.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder exists but is not deletable as a file, so the answer is denied access rather than not
  // found.
  EXPECT_FALSE(DeleteFileW(folder.Wide().c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  {
    // This handle does not share deletion, so the delete must fail and leave the file in place.
    File open(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(std::filesystem::exists(folder.Native("d.txt")));
  }
  {
    File open(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
  }
  // Checked only after the handle has closed, so the test does not require the name to vanish
  // while the file is still open.
  EXPECT_FALSE(std::filesystem::exists(folder.Native("d.txt")));
}

TEST(FilesTest, DeleteOnClose) {
  TempFolder folder;
  {
    File file(CreateFileW(folder.Wide("tmp.txt").c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                          FILE_FLAG_DELETE_ON_CLOSE, 0));
    ASSERT_TRUE(file.valid());
    // The name must stay visible while the handle is open; only the close at the end of the block
    // removes it.
    EXPECT_TRUE(std::filesystem::exists(folder.Native("tmp.txt")));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Native("tmp.txt")));
}

TEST(FilesTest, MoveAndFolders) {
  TempFolder folder;
  folder.Write("a.txt", "A");
  folder.Write("b.txt", "B");
  SetLastError(0);
  // A move never replaces an existing target, and the target's content must survive the refusal.
  EXPECT_FALSE(MoveFileW(folder.Wide("a.txt").c_str(), folder.Wide("b.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(folder.Read("b.txt"), "B");
  EXPECT_TRUE(MoveFileW(folder.Wide("a.txt").c_str(), folder.Wide("c.txt").c_str()));
  EXPECT_EQ(folder.Read("c.txt"), "A");
  // The successful move above took a.txt away, so now the source is what is missing.
  EXPECT_FALSE(MoveFileW(folder.Wide("a.txt").c_str(), folder.Wide("d.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  {
    // Renaming needs the same permission as deleting, which a holder that shares only reads does
    // not give.
    File open(Open(folder.Wide("c.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_FALSE(MoveFileW(folder.Wide("c.txt").c_str(), folder.Wide("e.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }

  EXPECT_TRUE(CreateDirectoryW(folder.Wide("sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(folder.Wide("sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Missing parent folders are not created along the way.
  EXPECT_FALSE(CreateDirectoryW(folder.Wide("no/sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Puts a file into the folder so that its removal is refused; once the file is gone, the same
  // call succeeds.
  folder.Write("sub/x", "x");
  EXPECT_FALSE(RemoveDirectoryW(folder.Wide("sub").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  std::filesystem::remove(folder.Native("sub/x"));
  EXPECT_TRUE(RemoveDirectoryW(folder.Wide("sub").c_str()));
}

TEST(FilesTest, Attributes) {
  TempFolder folder;
  folder.Write("plain.txt", "x");
  folder.Write(".hidden", "x");
  folder.Write("ro.txt", "x");
  // Leaves the owner no write permission, which is what must show up as the read-only attribute.
  std::filesystem::permissions(folder.Native("ro.txt"), std::filesystem::perms::owner_read);
  std::filesystem::create_directory(folder.Native(".config"));
  struct Case {
    const char* name;
    std::u16string path;
    DWORD attributes;
  };
  // FILE_ATTRIBUTE_NORMAL is expected only on its own, when no other attribute applies. The row
  // with a trailing slash checks that the leading dot of the last name is still recognised.
  const Case cases[] = {
      {"plain file", folder.Wide("plain.txt"), FILE_ATTRIBUTE_NORMAL},
      {"dot file", folder.Wide(".hidden"), FILE_ATTRIBUTE_HIDDEN},
      {"read-only", folder.Wide("ro.txt"), FILE_ATTRIBUTE_READONLY},
      {"folder", folder.Wide(), FILE_ATTRIBUTE_DIRECTORY},
      {"dot folder with slash", folder.Wide(".config") + u"/", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"missing", folder.Wide("none"), INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFileAttributesW(c.path.c_str()), c.attributes);
  }
  // Belongs to the last row of the table, so the missing file has to stay last.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A read-only attribute on a new file makes it read-only.
  File created(CreateFileW(folder.Wide("new-ro.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_READONLY, 0));
  // The handle that creates the file still gets write access; the attribute does not make its own
  // open fail.
  ASSERT_TRUE(created.valid());
  EXPECT_EQ(GetFileAttributesW(folder.Wide("new-ro.txt").c_str()), FILE_ATTRIBUTE_READONLY);
}

}  // namespace
