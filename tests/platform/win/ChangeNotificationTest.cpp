/*
 * Checks that a folder can be watched through a waitable handle which signals when something
 * matching its filter changes. Most tests change real files in a TempFolder, wait on the handle
 * held by a Notification and re-arm it; the table of event kinds instead feeds inotify masks
 * straight to the matching function. A signalled handle stays signalled until it is re-armed, so a
 * test that expects silence, or wants to tie a signal to one particular change, has to settle the
 * handle first.
 */
#include "platform/win/ChangeNotification.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <filesystem>

#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/WinError.h"
#include "tests/platform/win/TempFolder.h"

namespace {

// Long enough for the kernel and the watcher thread to deliver a change that did happen.
constexpr DWORD kDeliveryMs = 5000;
// How long "nothing happened" is given to prove itself.
constexpr DWORD kQuietMs = 150;

// Owns one notification handle for the length of a test. A failed open is kept as
// INVALID_HANDLE_VALUE, not reported here, so the tests check get() themselves.
class Notification {
public:
  Notification(const std::u16string& folder, BOOL subtree, DWORD filter)
      : m_handle(FindFirstChangeNotificationW(folder.c_str(), subtree, filter)) {}
  ~Notification() {
    if (m_handle != INVALID_HANDLE_VALUE) FindCloseChangeNotification(m_handle);
  }
  // A copy would close the same handle a second time.
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  HANDLE get() const { return m_handle; }

  // Re-arms until no change is left over from earlier events of the same save.
  void Settle() const {
    // One save can raise several inotify events, such as IN_MODIFY and then IN_CLOSE_WRITE; the
    // pause lets the late ones arrive before re-arming.
    Sleep(kQuietMs);
    ASSERT_TRUE(FindNextChangeNotification(m_handle));
    // The first re-arm may signal again at once because of a change kept meanwhile; the second one
    // uses that up and leaves the handle quiet.
    ASSERT_TRUE(FindNextChangeNotification(m_handle));
  }

private:
  HANDLE m_handle;
};

TEST(ChangeNotificationTest, FiresOnWriteNotBeforeAndRearms) {
  TempFolder folder;
  folder.Write("copy.txt", "first");
  Notification notification(folder.Wide(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(notification.get(), INVALID_HANDLE_VALUE) << GetLastError();

  // The file was written before the handle existed, and such earlier changes must not count.
  EXPECT_EQ(WaitForSingleObject(notification.get(), kQuietMs), WAIT_TIMEOUT);
  // Reading the file is not a write.
  EXPECT_EQ(folder.Read("copy.txt"), "first");
  EXPECT_EQ(WaitForSingleObject(notification.get(), kQuietMs), WAIT_TIMEOUT);

  folder.Write("copy.txt", "second");
  ASSERT_EQ(WaitForSingleObject(notification.get(), kDeliveryMs), WAIT_OBJECT_0);
  // Signalled until re-armed.
  EXPECT_EQ(WaitForSingleObject(notification.get(), 0), WAIT_OBJECT_0);
  notification.Settle();
  EXPECT_EQ(WaitForSingleObject(notification.get(), kQuietMs), WAIT_TIMEOUT);

  // A change made before the re-arm is kept and signals right after it.
  folder.Write("copy.txt", "third");
  ASSERT_EQ(WaitForSingleObject(notification.get(), kDeliveryMs), WAIT_OBJECT_0);
  Sleep(kQuietMs);
  folder.Write("copy.txt", "fourth");
  Sleep(kQuietMs);
  ASSERT_TRUE(FindNextChangeNotification(notification.get()));
  // Waits zero milliseconds, so the signal must come from the change kept during the pause above
  // and not from a later event.
  EXPECT_EQ(WaitForSingleObject(notification.get(), 0), WAIT_OBJECT_0);
}

TEST(ChangeNotificationTest, WaitsTogetherWithAnEvent) {
  TempFolder folder;
  Notification notification(folder.Wide(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  const HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The order decides the result when both are signalled: the lowest index wins, so quit takes
  // precedence over the notification.
  const HANDLE handles[] = {quit, notification.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kQuietMs), WAIT_TIMEOUT);
  folder.Write("new.txt", "x");
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kDeliveryMs), WAIT_OBJECT_0 + 1);
  SetEvent(quit);
  // The notification was not re-armed and is still signalled, yet index 0 must be reported.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kDeliveryMs), WAIT_OBJECT_0);
  CloseHandle(quit);
}

TEST(ChangeNotificationTest, SubtreeFollowsNewFolders) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Native("old/deep"));
  // Both watch the same folder and differ only in the subtree flag, so each write below it must
  // wake one and leave the other silent.
  Notification flat(folder.Wide(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  Notification tree(folder.Wide(), TRUE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(tree.get(), INVALID_HANDLE_VALUE);

  folder.Write("old/deep/a.txt", "x");
  EXPECT_EQ(WaitForSingleObject(tree.get(), kDeliveryMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(flat.get(), kQuietMs), WAIT_TIMEOUT);

  // A folder made after the notification is watched too, once the creation was seen.
  std::filesystem::create_directories(folder.Native("fresh"));
  // Also clears the signal left by a.txt, which would otherwise satisfy the next wait without
  // b.txt having been noticed.
  tree.Settle();
  folder.Write("fresh/b.txt", "y");
  EXPECT_EQ(WaitForSingleObject(tree.get(), kDeliveryMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(flat.get(), kQuietMs), WAIT_TIMEOUT);
}

TEST(ChangeNotificationTest, EventsMatchTheFilterKinds) {
  struct Case {
    const char* name;
    // What inotify reports for an event, as opposed to filter, which holds the Windows-style flags
    // the caller asked for.
    std::uint32_t mask;
    DWORD filter;
    bool matches;
  };
  // IN_ISDIR separates folders from files: IN_CREATE alone matches the file name filter, with
  // IN_ISDIR the folder name filter. IN_MOVED_TO counts as a write because a file saved under
  // another name and renamed into place raises no IN_MODIFY under its final name. An overflow
  // means events were lost, so it has to match whatever the filter is.
  const Case cases[] = {
      {"data written, last write", IN_MODIFY, FILE_NOTIFY_CHANGE_LAST_WRITE, true},
      {"data written, size", IN_MODIFY, FILE_NOTIFY_CHANGE_SIZE, true},
      {"data written, names only", IN_MODIFY, FILE_NOTIFY_CHANGE_FILE_NAME, false},
      {"closed after writing", IN_CLOSE_WRITE, FILE_NOTIFY_CHANGE_LAST_WRITE, true},
      {"saved by rename", IN_MOVED_TO, FILE_NOTIFY_CHANGE_LAST_WRITE, true},
      {"folder moved in, last write", IN_MOVED_TO | IN_ISDIR, FILE_NOTIFY_CHANGE_LAST_WRITE, false},
      {"file created, file names", IN_CREATE, FILE_NOTIFY_CHANGE_FILE_NAME, true},
      {"file created, folder names", IN_CREATE, FILE_NOTIFY_CHANGE_DIR_NAME, false},
      {"folder created, folder names", IN_CREATE | IN_ISDIR, FILE_NOTIFY_CHANGE_DIR_NAME, true},
      {"folder deleted, file names", IN_DELETE | IN_ISDIR, FILE_NOTIFY_CHANGE_FILE_NAME, false},
      {"file deleted, file names", IN_DELETE, FILE_NOTIFY_CHANGE_FILE_NAME, true},
      {"file deleted, last write", IN_DELETE, FILE_NOTIFY_CHANGE_LAST_WRITE, false},
      {"read, last write", IN_ACCESS, FILE_NOTIFY_CHANGE_LAST_WRITE, false},
      {"read, last access", IN_ACCESS, FILE_NOTIFY_CHANGE_LAST_ACCESS, true},
      {"chmod, security", IN_ATTRIB, FILE_NOTIFY_CHANGE_SECURITY, true},
      {"chmod, creation", IN_ATTRIB, FILE_NOTIFY_CHANGE_CREATION, false},
      {"overflow, anything", IN_Q_OVERFLOW, FILE_NOTIFY_CHANGE_LAST_ACCESS, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeMatchesFilter(c.mask, c.filter), c.matches);
    // What matches must also be subscribed to.
    if (c.matches && c.mask != IN_Q_OVERFLOW) {
      // IN_ISDIR is a flag the kernel adds to an event and not an event to ask for, so it is
      // masked out and cannot make the check pass alone. Overflow is left out above because
      // inotify reports it without a subscription.
      EXPECT_NE(ChangeFilterToInotifyMask(c.filter) & c.mask & ~IN_ISDIR, 0u);
    }
  }
}

TEST(ChangeNotificationTest, BadArgumentsAndHandles) {
  TempFolder folder;
  folder.Write("file.txt", "x");
  struct Case {
    const char* name;
    std::u16string folder;
    // A u16string always yields a valid pointer, so this flag makes the call pass nullptr instead.
    bool nullFolder;
    DWORD filter;
    DWORD error;
  };
  // The two missing paths differ on purpose: when only the last part is absent the error is "file
  // not found", when its parent is absent too it is "path not found".
  const Case cases[] = {
      {"null folder", u"", true, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_INVALID_PARAMETER},
      {"no filter", folder.Wide(), false, 0, ERROR_INVALID_PARAMETER},
      {"unknown filter bit", folder.Wide(), false, 0x80000010u, ERROR_INVALID_PARAMETER},
      {"missing folder", folder.Wide("gone"), false, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_FILE_NOT_FOUND},
      {"missing parent", folder.Wide("gone/deeper"), false, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_PATH_NOT_FOUND},
      {"a file", folder.Wide("file.txt"), false, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotificationW(c.nullFolder ? nullptr : c.folder.c_str(), FALSE, c.filter),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }

  // A valid handle of the wrong kind, created signalled. Both calls must refuse it, and the close
  // must leave it open, which the zero wait then proves.
  const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_FALSE(FindNextChangeNotification(event));
  EXPECT_FALSE(FindCloseChangeNotification(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // still open
  CloseHandle(event);

  // Held as a plain handle, because the test closes it itself and a Notification would close it
  // again at the end of the scope.
  const HANDLE notification = FindFirstChangeNotificationW(folder.Wide().c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE);
  ASSERT_NE(notification, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindCloseChangeNotification(notification));
  EXPECT_FALSE(FindNextChangeNotification(notification));
  // A closed handle fails the wait outright; a time-out would mean it was still known.
  EXPECT_EQ(WaitForSingleObject(notification, 0), WAIT_FAILED);
}

}  // namespace
