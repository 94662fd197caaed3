// Android phones as data sources, through the device-access and file-system functions and
// the module's own readers: the real adb client against the fake adb server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/win/TextConv.h"
#include "platform/win/WinError.h"
#include "src/device/SourceKind.h"
#include "src/dialogs/CResolveMap.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CSimplePhonebookFilter.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"
#include "suite/vormina/android/CAdbRunner.h"
#include "suite/vormina/android/CAndroidProvider.h"
#include "tests/suite/vormina/android/FakeAdb.h"

namespace {

// The fake keeps its storage folder and shell records by serial, so the tests use this one to
// reach what belongs to the phone from Phone().
constexpr const char* kSerial = "R58M12345";

// Collects the log lines written while the object lives. Create it before the calls whose messages
// are to be counted. The mutex is needed because the provider also works on a thread of its own,
// which may log while a test is counting.
class CLogLines {
public:
  CLogLines() {
    basSetLogSink([this](int, const std::string& line) {
      std::lock_guard guard(m_mutex);
      m_lines.push_back(line);
    });
  }
  // The sink holds a pointer to this object, so it must be replaced before the lines and the mutex
  // go away.
  ~CLogLines() { basSetLogSink({}); }
  // Counts lines, not occurrences: a line that holds the part twice still counts once.
  std::size_t Count(const std::string& part) {
    std::lock_guard guard(m_mutex);
    std::size_t count = 0;
    for (const std::string& line : m_lines) {
      count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
  }

private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Builds one row of a phone's contacts table; rows with the same raw id belong to one contact. A
// superPrimary of 1 sets both primary flags, marking the row as the contact's default.
SFakeContactRow Data(std::int64_t id, std::int64_t raw, const char* kind, std::map<int, std::string> data,
                     int superPrimary = 0) {
  SFakeContactRow row;
  row.id = id;
  row.rawContactId = raw;
  row.mimetype = std::string("vnd.android.cursor.item/") + kind;
  row.data = std::move(data);
  row.isPrimary = row.isSuperPrimary = superPrimary;
  return row;
}

// Runs the provider inside the test process against a fake server. SetUp starts no server: a test
// first calls SetPhones and Start, then lists and opens sources. Phones may be changed again while
// the server runs.
class AndroidProvider : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv("VORSHELL_ADB");
    const std::string adb = CAdbRunner::FindAdb();
    ASSERT_FALSE(adb.empty()) << "the adb client (Debian package adb) is needed";
    ::setenv("VORSHELL_ADB", adb.c_str(), 1);
    // No phone images: only the Android sources are listed.
    std::filesystem::create_directories(m_fake.Folder() + "/images");
    ::setenv("VORSHELL_PHONES", (m_fake.Folder() + "/images").c_str(), 1);
    // The provider is a single instance that outlives each test, so a device list from the test
    // before would otherwise still be in use.
    CAndroidProvider::Instance()->ForgetDeviceList();
  }
  // Runs before the fixture's members are destroyed, so the sources are closed while the fake
  // server still exists.
  void TearDown() override {
    for (const HSOURCE handle : m_handles) {
      (void)vorCloseSource(handle);
    }
  }

  // The usual phone, without contacts. Tests change the copy they get, for example its contacts or
  // its serial, before handing it to SetPhones.
  SFakePhone Phone() {
    SFakePhone phone;
    phone.serial = kSerial;
    phone.transportId = 3;
    phone.settings["global/device_name"] = "Jana's Galaxy";
    phone.props["ro.product.model"] = "SM-G973F";
    return phone;
  }

  // Forgetting the list first makes the listing wait for a new answer from adb. Without that, it
  // could still show the phones from before the last SetPhones.
  std::vector<DWORD> Sources() {
    CAndroidProvider::Instance()->ForgetDeviceList();
    std::vector<DWORD> ids;
    EXPECT_EQ(g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu), 0u);
    return ids;
  }

  // Notes the handle for TearDown, so that tests need not close what they open here.
  HSOURCE Open(DWORD id) {
    HSOURCE handle = 0;
    EXPECT_EQ(vorOpenSource(&handle, id), 0u);
    m_handles.push_back(handle);
    return handle;
  }

  // For tests with a single phone. A function that returns a value cannot use ASSERT, so an empty
  // list is caught by hand before ids[0] is read, and the result is then 0.
  HSOURCE OpenOnly() {
    const std::vector<DWORD> ids = Sources();
    EXPECT_EQ(ids.size(), 1u);
    return ids.empty() ? 0 : Open(ids[0]);
  }

  CFakeAdb m_fake;
  std::vector<HSOURCE> m_handles;
};

// Gives an empty label when the handle has no source object, so that a comparison fails instead of
// the test crashing.
std::u16string LabelOf(HSOURCE handle) {
  const CSource* object = vorGetSourceObject(handle);
  std::u16string label;
  if (object != nullptr) {
    object->GetLabel(label);
  }
  return label;
}

// Returns the supported bits of the capability; the tests only tell zero from not zero.
DWORD Capability(HSOURCE handle, DWORD capability) {
  DWORD supported = 0;
  EXPECT_EQ(vorTestCapability(handle, capability, &supported), 0u);
  return supported;
}

// The ids come in the order of the phones given to SetPhones, so ids[0] is the ready phone and
// ids[1] the locked one.
TEST_F(AndroidProvider, AListedPhoneIsASourceThatClaimsOnlyWhatAdbServes) {
  SFakePhone locked;
  locked.serial = "0123ABC";
  locked.state = "unauthorized";
  locked.transportId = 4;
  m_fake.SetPhones({Phone(), locked});
  ASSERT_TRUE(m_fake.Start());
  CLogLines log;
  const std::vector<DWORD> ids = Sources();
  ASSERT_EQ(ids.size(), 2u);

  const HSOURCE phone = Open(ids[0]);
  // The label joins the device name from the settings with the model in brackets. A phone that has
  // only a model is shown by the model alone, as "Pixel 7" in a later test.
  EXPECT_EQ(LabelOf(phone), u"Jana's Galaxy (SM-G973F)");
  const CSource* object = vorGetSourceObject(phone);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetUniqueId().type, 1);
  EXPECT_EQ(GetSourceKind(object->GetUniqueId()), 1u) << "a phone";
  // Bit 0 of the state means busy: clear for the ready phone, set further down for the one that
  // waits for authorisation.
  EXPECT_EQ(object->GetState() & 1u, 0u);
  EXPECT_NE(Capability(phone, CAPABILITY_PHONEBOOK), 0u);
  EXPECT_NE(Capability(phone, CAPABILITY_FILESYSTEM), 0u);
  for (const DWORD none : {CAPABILITY_SMS, CAPABILITY_CALLS, CAPABILITY_COMMANDS, CAPABILITY_USSD}) {
    EXPECT_EQ(Capability(phone, none), 0u) << none;
  }
  std::vector<DWORD> classes;
  ASSERT_EQ(object->GetClasses(CAPABILITY_PHONEBOOK, classes), 0u);
  EXPECT_EQ(classes, std::vector<DWORD>{SRCCLASS_PHONEBOOKME});

  // Not authorised yet: listed, busy, nothing to use, and the log says what to do.
  const HSOURCE waiting = Open(ids[1]);
  const CSource* lockedObject = vorGetSourceObject(waiting);
  ASSERT_NE(lockedObject, nullptr);
  EXPECT_NE(lockedObject->GetState() & 1u, 0u);
  EXPECT_NE(LabelOf(waiting).find(u"unauthorized"), std::u16string::npos);
  EXPECT_EQ(Capability(waiting, CAPABILITY_PHONEBOOK), 0u);
  EXPECT_EQ(Capability(waiting, CAPABILITY_FILESYSTEM), 0u);
  // A phone that is not authorised has no classes, so selecting one already fails here. For a
  // phone that has gone away, the selection still works and only the reading fails.
  EXPECT_EQ(vorSelectClass(waiting, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), VOR_E_NO_SUCH_CLASS);
  EXPECT_EQ(log.Count("allow USB debugging on the phone"), 1u);
  (void)Sources();
  EXPECT_EQ(log.Count("allow USB debugging on the phone"), 1u) << "said once, not at every listing";
}

TEST_F(AndroidProvider, APhoneThatGoesAwayIsNotAvailableAndComesBackUnderItsId) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::vector<DWORD> before = Sources();
  ASSERT_EQ(before.size(), 1u);
  const HSOURCE handle = Open(before[0]);
  // Atomic because the event may arrive on another thread while this one sleeps in the loop below.
  std::atomic<int> removed{0};
  // The callback is a plain function pointer and cannot capture anything, so the counter travels
  // through the context pointer. The counter must therefore outlive the registration.
  const DWORD registration = vorRegisterSourceNotification(
      handle, 0, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME,
      [](HSOURCE, DWORD, DWORD, void* context, DWORD event) -> DWORD {
        if (event == VOR_EVENT_SOURCE_REMOVED) {
          ++*static_cast<std::atomic<int>*>(context);
        }
        return 0;
      },
      &removed, u"test");
  ASSERT_NE(registration, 0u);

  m_fake.SetPhones({});
  EXPECT_TRUE(Sources().empty());
  HSOURCE again = 0;
  EXPECT_EQ(vorOpenSource(&again, before[0]), VOR_E_NO_SUCH_SOURCE);
  // Selecting a class on the old handle still succeeds, since it needs nothing from the phone. The
  // calls that follow have to ask the phone, and they report the missing source.
  ASSERT_EQ(vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD count = 0;
  // The size goes in as the room available in the buffer, so it must be set before the call.
  DWORD size = sizeof count;
  EXPECT_EQ(vorGetParameter(handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), VOR_E_NO_SUCH_SOURCE);
  WIN32_FIND_DATAW data{};
  EXPECT_EQ(fsFindFirstFileW(handle, u"\\%FSROOT%\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), VOR_E_NO_SUCH_SOURCE);
  // Waits for the event for at most 100 times 50 ms, which is 5 s, and stops as soon as it has
  // come.
  for (int i = 0; i < 100 && removed.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(removed.load(), 1) << "the open handle is told once";
  (void)vorUnregisterSourceNotification(handle, registration);

  m_fake.SetPhones({Phone()});
  // The same phone gets the same id again, so an id that a caller has kept stays usable after the
  // phone was unplugged.
  EXPECT_EQ(Sources(), before);
  const HSOURCE back = Open(before[0]);
  EXPECT_EQ(vorSelectClass(back, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
}

// Ids belong to phones and not to places in the list. The second phone keeps its id when the first
// one leaves, although it is then the first entry, and its open handle goes on working.
TEST_F(AndroidProvider, ADeviceListThatChangesWhileSourcesAreOpen) {
  SFakePhone second;
  second.serial = "PIXEL7";
  second.transportId = 9;
  second.props["ro.product.model"] = "Pixel 7";
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::vector<DWORD> one = Sources();
  ASSERT_EQ(one.size(), 1u);
  const HSOURCE first = Open(one[0]);
  m_fake.SetPhones({Phone(), second});
  const std::vector<DWORD> two = Sources();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], one[0]) << "the first phone keeps its id";
  const HSOURCE other = Open(two[1]);
  EXPECT_EQ(LabelOf(other), u"Pixel 7");
  m_fake.SetPhones({second});
  EXPECT_EQ(Sources(), std::vector<DWORD>{two[1]});
  ASSERT_EQ(vorSelectClass(first, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  ASSERT_EQ(vorSelectClass(other, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD count = 0;
  DWORD size = sizeof count;
  EXPECT_EQ(vorGetParameter(first, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), VOR_E_NO_SUCH_SOURCE);
  EXPECT_EQ(vorGetParameter(other, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), 0u);
  EXPECT_EQ(count, 0u) << "a phone without contacts";
}

TEST_F(AndroidProvider, LaterListingsAnswerAtOnceAndCatchUpOnTheirOwn) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::vector<DWORD> before = Sources();  // the first listing waits for adb
  ASSERT_EQ(before.size(), 1u);
  m_fake.SetPhones({});
  // Without waiting, a listing gives what adb said last; a thread of the provider asks again.
  bool gone = false;
  // Calls EnumSources directly, because Sources() would forget the list and so wait for adb. Until
  // the provider's thread has caught up, a listing must be the old one in full; 100 rounds of 100
  // ms give it 10 s.
  for (int i = 0; i < 100 && !gone; ++i) {
    std::vector<DWORD> ids;
    ASSERT_EQ(g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu), 0u);
    gone = ids.empty();
    if (!gone) {
      EXPECT_EQ(ids, before);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_TRUE(gone) << "the phone's leaving is seen within 10 s";
}

// Nine rows for the raw contacts 11, 12 and 14. Contact 11 has two numbers, of which the first is
// the default. The note of contact 12 holds a line end followed by text that looks like the start
// of another row, which must not be read as one.
std::vector<SFakeContactRow> Contacts() {
  return {
      Data(1, 11, "name", {{1, "Jörg Weißmann"}, {2, "Jörg"}, {3, "Weißmann"}}),
      Data(2, 11, "phone_v2", {{1, "+49 162 8505-4434"}, {2, "2"}}, 1),
      Data(3, 11, "phone_v2", {{1, "0911 899 2908"}, {2, "1"}}),
      Data(4, 11, "email_v2", {{1, "joerg@example.net"}, {2, "1"}}),
      Data(5, 12, "name", {{1, "O'Brien, \"Grace\""}, {2, "Grace"}, {3, "O'Brien"}}),
      Data(6, 12, "phone_v2", {{1, "+44 7700 900518"}, {2, "2"}}),
      Data(7, 12, "note", {{1, "likes ;$(x) `y`\nRow: 2 _id=3, raw_contact_id=11, data1=x"}}),
      Data(8, 14, "name", {{1, "Šárka \xF0\x9F\x98\x80"}}),
      Data(9, 14, "phone_v2", {{1, "777 123 456"}, {2, "3"}}),
  };
}

TEST_F(AndroidProvider, ContactsAreThePhonebookThePickerSearchesAndTheResolverKnows) {
  SFakePhone phone = Phone();
  phone.contacts = Contacts();
  m_fake.SetPhones({phone});
  ASSERT_TRUE(m_fake.Start());
  const HSOURCE handle = OpenOnly();

  CPhonebook phonebook;
  ASSERT_EQ(phonebook.ReadClass(handle, SRCCLASS_PHONEBOOKME, nullptr), 0u);
  std::vector<CClassStream*> streams;
  ASSERT_EQ(phonebook.GetSortedStreams(streams), 0u);
  // The nine rows come together as three contacts. The imitation row in the note adds neither a
  // contact nor a number.
  ASSERT_EQ(streams.size(), 3u);
  const auto* first = static_cast<const CPhonebookItem*>(streams[0]);
  EXPECT_EQ(first->GetIndex(), 11u) << "the raw contact id";
  EXPECT_EQ(static_cast<const CPhonebookItem*>(streams[1])->GetLabel(), u"O'Brien, \"Grace\"");
  EXPECT_EQ(static_cast<const CPhonebookItem*>(streams[2])->GetLabel(), u"Šárka \U0001F600");

  CSimplePhonebookFilter filter;
  // "wei" has to find "Weißmann", so the search ignores case. The filter returns parts of items
  // rather than contacts, so each part is traced to its owner for the check.
  filter.SetSearchText(u"*wei*");  // as the picker makes a typed text a pattern
  std::vector<CRawItemPart*> rows;
  ASSERT_EQ(phonebook.Filter(rows, filter, nullptr), 0u);
  ASSERT_FALSE(rows.empty());
  for (const CRawItemPart* row : rows) {
    EXPECT_EQ(static_cast<const CPhonebookItem*>(row->GetOwner())->GetLabel(), u"Jörg Weißmann");
  }

  CResolveMap map;
  ASSERT_EQ(map.ResolveAll(3, 1), 0u);
  std::u16string name;
  // The phone holds this number as "+49 162 8505-4434". The lookup uses the form without spaces
  // and hyphens, so the resolver must have stored it cleaned up in the same way.
  EXPECT_TRUE(map.Lookup(u"+4916285054434", name, 0, false));
  EXPECT_EQ(name, u"Jörg Weißmann");
  EXPECT_TRUE(map.Lookup(u"+447700900518", name, 0, false));
  EXPECT_EQ(name, u"O'Brien, \"Grace\"");
  EXPECT_TRUE(map.Lookup(u"777123456", name, 0, false));
  // Goes through the shell commands the phone received while its contacts were read; the fake must
  // have found nothing wrong with the form of any of them.
  for (const SFakeRecord& command : m_fake.ShellRecords(kSerial)) {
    EXPECT_EQ(command.problems, 0) << command.text;
  }
}

TEST_F(AndroidProvider, ContactsAreReadOnly) {
  SFakePhone phone = Phone();
  phone.contacts = Contacts();
  m_fake.SetPhones({phone});
  ASSERT_TRUE(m_fake.Start());
  const HSOURCE handle = OpenOnly();
  ASSERT_EQ(vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  DWORD disabled = 0;
  DWORD size = sizeof disabled;
  ASSERT_EQ(vorGetParameter(handle, CAPABILITY_PHONEBOOK, SRCPARAM_DISABLEDOPS, &disabled, &size), 0u);
  // Bit 0 of the disabled operations tells callers beforehand that writing is not offered.
  EXPECT_EQ(disabled & 1u, 1u);
  const BYTE entry[] = {1, 0, 0, 0};
  DWORD written = sizeof entry;
  // Writing has two steps. The call with data only hands over bytes and succeeds; the call with a
  // null pointer finishes the entry, and that is where the refusal comes.
  ASSERT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, entry, &written), 0u);
  EXPECT_EQ(vorWriteStream(handle, CAPABILITY_PHONEBOOK, 0, 0, nullptr, nullptr), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(vorSetParameter(handle, CAPABILITY_PHONEBOOK, SRCPARAM_NAMELENGTH, entry, 4),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Looks at the first word of each shell command, so that a refused write is also known to have
  // sent no changing command to the phone.
  for (const SFakeRecord& command : m_fake.ShellRecords(kSerial)) {
    EXPECT_EQ(command.words.at(0) == "content" || command.words.at(0) == "getprop" ||
                  command.words.at(0) == "settings",
              true)
        << "nothing but reading: " << command.text;
  }
}

// ---- files -------------------------------------------------------------------------------

std::vector<std::u16string> Listing(HSOURCE handle, const std::u16string& pattern) {
  // Collects the names that match a pattern. A failed search gives an empty list, just as a folder
  // without matches does. The first search call already delivers an entry, hence the loop that
  // tests at its end.
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data{};
  const HANDLE search = fsFindFirstFileW(handle, pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    names.emplace_back(data.cFileName);
  } while (fsFindNextFileW(handle, search, &data));
  EXPECT_TRUE(fsFindClose(handle, search));
  return names;
}

// Gives nullopt when the file cannot be opened, which keeps that apart from an empty file. The
// buffer takes the reported size and is then cut to the bytes really read.
std::optional<std::string> ReadDeviceFile(HSOURCE handle, const std::u16string& path) {
  const HANDLE file = fsCreateFileW(handle, path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::string content(fsGetFileSize(handle, file, nullptr), '\0');
  DWORD read = 0;
  EXPECT_TRUE(fsReadFile(handle, file, content.data(), static_cast<DWORD>(content.size()), &read));
  EXPECT_TRUE(fsCloseHandle(handle, file));
  content.resize(read);
  return content;
}

// Creates the file or replaces its content. After a failed open nothing else is called, so a test
// can read the reason from GetLastError.
bool WriteDeviceFile(HSOURCE handle, const std::u16string& path, const std::string& content) {
  const HANDLE file = fsCreateFileW(handle, path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const bool wrote = fsWriteFile(handle, file, content.data(), static_cast<DWORD>(content.size()), &written);
  // The close comes first in the condition, so the handle is closed even after a failed write. Its
  // result counts too, since an error may show only when the file is finished.
  return fsCloseHandle(handle, file) && wrote && written == content.size();
}

TEST_F(AndroidProvider, SharedStorageIsTheFileSystemUnderItsRootFolder) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::string storage = m_fake.Storage(kSerial);
  std::filesystem::create_directories(storage + "/DCIM/Camera");
  WriteTextFile(storage + "/DCIM/Camera/IMG 0001.jpg", "jpeg");
  WriteTextFile(storage + "/notes.txt", "hello");
  WriteTextFile(storage + "/bad\nname.txt", "x");
  // The file's name holds a single backslash. Linux allows that in a name, but in a device path it
  // separates folders, so the name cannot be expressed there.
  WriteTextFile(storage + "/back\\slash.txt", "x");
  const HSOURCE handle = OpenOnly();

  // The top level holds nothing but the root folder; the shared storage begins below it.
  EXPECT_EQ(Listing(handle, u"\\*"), std::vector<std::u16string>{u"%FSROOT%"});
  EXPECT_EQ(Listing(handle, u"\\%FSROOT%\\*"), (std::vector<std::u16string>{u"DCIM", u"notes.txt"}))
      << "names a device path cannot hold are left out";
  EXPECT_EQ(Listing(handle, u"\\%FSROOT%\\DCIM\\Camera\\*.jpg"), std::vector<std::u16string>{u"IMG 0001.jpg"});
  EXPECT_EQ(fsGetFileAttributesW(handle, u"\\%FSROOT%\\DCIM") & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // This is the Windows value for attributes that could not be read, here because the file is
  // missing.
  EXPECT_EQ(fsGetFileAttributesW(handle, u"\\%FSROOT%\\missing"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadDeviceFile(handle, u"\\%FSROOT%\\DCIM\\Camera\\IMG 0001.jpg"), std::optional<std::string>("jpeg"));
  EXPECT_EQ(fsFindFirstFileW(handle, u"\\%FSROOT%\\nowhere\\*", nullptr) == INVALID_HANDLE_VALUE, true);
}

// Takes each name through writing, making a folder, moving, reading and deleting, and checks the
// result in the storage folder itself. The names hold characters that a shell would act on, such
// as ; $( ) ` ' & ~ and #, or begin with a hyphen.
TEST_F(AndroidProvider, HostileNamesGoThroughEveryFileOperationAsTheyAre) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::string storage = m_fake.Storage(kSerial);
  const HSOURCE handle = OpenOnly();
  const std::vector<std::string> names = {"a b;c.txt",  "$(touch PWNED).txt", "`touch PWNED`.txt",
                                          "it's.txt",   "x & y.txt",          "-rf",
                                          "(sub) {a,b} [c] !d.txt",
                                          "~root",      "#hash",              "Šárka's \xF0\x9F\x98\x80.txt"};
  for (const std::string& name : names) {
    const std::u16string wide = FromUtf8(name);
    const std::u16string path = u"\\%FSROOT%\\" + wide;
    ASSERT_TRUE(WriteDeviceFile(handle, path, "text of " + name)) << name;
    EXPECT_EQ(ReadTextFile(storage + "/" + name), std::optional<std::string>("text of " + name));
    ASSERT_TRUE(fsCreateDirectoryW(handle, (u"\\%FSROOT%\\dir " + wide).c_str())) << name;
    // For "-rf" the target is \%FSROOT%\dir -rf\-rf (2), so the name appears both as part of a
    // folder and as part of a file.
    const std::u16string moved = u"\\%FSROOT%\\dir " + wide + u"\\" + wide + u" (2)";
    ASSERT_TRUE(fsMoveFileW(handle, path.c_str(), handle, moved.c_str())) << name;
    EXPECT_TRUE(std::filesystem::exists(storage + "/dir " + name + "/" + name + " (2)")) << name;
    EXPECT_EQ(ReadDeviceFile(handle, moved), std::optional<std::string>("text of " + name));
    ASSERT_TRUE(fsDeleteFileW(handle, moved.c_str())) << name;
    EXPECT_FALSE(std::filesystem::exists(storage + "/dir " + name + "/" + name + " (2)")) << name;
  }
  // Every command the phone's sh got was one plain command whose words are the names.
  std::size_t moves = 0;
  // The moves were made in the order of the names, so the n-th mv must carry the n-th name. The
  // phone sees the root folder as /sdcard, and each path must arrive as one word, spaces included.
  for (const SFakeRecord& command : m_fake.ShellRecords(kSerial)) {
    EXPECT_EQ(command.problems, 0) << command.text;
    if (command.words.at(0) == "mv") {
      const std::string& name = names.at(moves++);
      EXPECT_EQ(command.words, (std::vector<std::string>{"mv", "--", "/sdcard/" + name,
                                                        "/sdcard/dir " + name + "/" + name + " (2)"}));
    }
  }
  EXPECT_EQ(moves, names.size());
  // Had a shell carried out one of the touch names, this file could have been left behind.
  EXPECT_FALSE(std::filesystem::exists(storage + "/PWNED"));

  // A name a device path cannot hold never reaches the phone.
  m_fake.ClearRecords();
  // The records were cleared just before, so an empty list proves that this write was refused
  // before anything was sent.
  EXPECT_FALSE(WriteDeviceFile(handle, u"\\%FSROOT%\\new\nline", "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_TRUE(m_fake.Records().empty());
}

TEST_F(AndroidProvider, ChangesMadeOnThePhoneItselfShowWithinSeconds) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::string storage = m_fake.Storage(kSerial);
  const HSOURCE handle = OpenOnly();
  // This first listing sees the folder empty. The new file is then written behind the provider's
  // back, so a remembered listing would not show it.
  EXPECT_TRUE(Listing(handle, u"\\%FSROOT%\\*").empty());
  WriteTextFile(storage + "/new photo.jpg", "jpeg");
  bool shown = false;
  // Allows 50 times 100 ms, so about 5 s, for the new file to appear.
  for (int i = 0; i < 50 && !shown; ++i) {
    shown = Listing(handle, u"\\%FSROOT%\\*") == std::vector<std::u16string>{u"new photo.jpg"};
    if (!shown) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_TRUE(shown);
  // A change made through the source shows at once.
  ASSERT_TRUE(fsDeleteFileW(handle, u"\\%FSROOT%\\new photo.jpg"));
  // No waiting here: after a deletion through the source, the very next listing must already be
  // right.
  EXPECT_TRUE(Listing(handle, u"\\%FSROOT%\\*").empty());
}

TEST_F(AndroidProvider, FileOperationsAnswerAsWindowsDoes) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::string storage = m_fake.Storage(kSerial);
  std::filesystem::create_directories(storage + "/Music");
  WriteTextFile(storage + "/a.txt", "a");
  WriteTextFile(storage + "/b.txt", "b");
  const HSOURCE handle = OpenOnly();
  EXPECT_FALSE(fsMoveFileW(handle, u"\\%FSROOT%\\a.txt", handle, u"\\%FSROOT%\\b.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A plain mv onto a folder would put the file inside it; the Windows rule is that an existing
  // target of either kind is refused.
  EXPECT_FALSE(fsMoveFileW(handle, u"\\%FSROOT%\\a.txt", handle, u"\\%FSROOT%\\Music"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "never into a folder by accident";
  EXPECT_FALSE(fsMoveFileW(handle, u"\\%FSROOT%\\none.txt", handle, u"\\%FSROOT%\\c.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fsDeleteFileW(handle, u"\\%FSROOT%\\Music"));
  // Deleting a folder with the file call gives access denied, not a missing file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fsCreateDirectoryW(handle, u"\\%FSROOT%\\Music"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(WriteDeviceFile(handle, u"\\%FSROOT%\\no folder\\x.txt", "x"));
  // A missing parent folder gives "path not found", while a missing file in an existing folder
  // gives "file not found", as with none.txt above.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(std::filesystem::exists(storage + "/a.txt") && std::filesystem::exists(storage + "/b.txt"), true);
  // The refused move must also have left the content of the target alone.
  EXPECT_EQ(ReadTextFile(storage + "/b.txt"), std::optional<std::string>("b"));
}

TEST_F(AndroidProvider, AnEditedCopyIsWrittenBackToThePhone) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  const std::string storage = m_fake.Storage(kSerial);
  std::filesystem::create_directories(storage + "/Documents");
  WriteTextFile(storage + "/Documents/todo list.txt", "milk\n");
  const HSOURCE handle = OpenOnly();
  const std::u16string device = u"\\%FSROOT%\\Documents\\todo list.txt";
  // The module's editing: the device file into its local copy, the edited copy back.
  WCHAR* local = nullptr;
  ASSERT_EQ(fsVOPath2Path(handle, device.c_str(), &local), 0u);
  const std::string localPath = ToUtf8(local);
  // The path was allocated for the caller, who frees it with std::free once it has been converted.
  std::free(local);
  const std::optional<std::string> original = ReadDeviceFile(handle, device);
  ASSERT_EQ(original, std::optional<std::string>("milk\n"));
  WriteTextFile(localPath, *original + "eggs\n");
  ASSERT_TRUE(WriteDeviceFile(handle, device, ReadTextFile(localPath).value()));
  EXPECT_EQ(ReadTextFile(storage + "/Documents/todo list.txt"), std::optional<std::string>("milk\neggs\n"));
  HSOURCE back = 0;
  WCHAR path[260] = {};
  // The way back: the local path alone leads to the source and the device path. The call also
  // opens a handle, which is noted so that TearDown closes it.
  ASSERT_EQ(fsPath2VOPathW(FromUtf8(localPath).c_str(), &back, path, 260, 0), 0u);
  m_handles.push_back(back);
  EXPECT_EQ(std::u16string(path), device);
}

// ---- install -----------------------------------------------------------------------------

std::string Package() {
  // The start of a ZIP archive with the manifest every Android package holds.
  return std::string("PK\3\4", 4) + std::string(26, '\0') + "AndroidManifest.xml" + std::string(2000, 'x');
}

// Phone() sets no installer answer, so the first phone answers with the fake's default, which
// counts as success. The second one refuses.
TEST_F(AndroidProvider, InstallGivesTheInstallersAnswer) {
  SFakePhone refusing = Phone();
  refusing.serial = "REFUSER";
  refusing.transportId = 5;
  refusing.installAnswer = "Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install]";
  m_fake.SetPhones({Phone(), refusing});
  ASSERT_TRUE(m_fake.Start());
  CLogLines log;
  const std::vector<DWORD> ids = Sources();
  ASSERT_EQ(ids.size(), 2u);
  const HSOURCE good = Open(ids[0]);
  const HSOURCE bad = Open(ids[1]);
  const std::string apk = m_fake.Folder() + "/game.apk";
  WriteTextFile(apk, Package());
  EXPECT_EQ(fsInstallJavaAppW(good, FromUtf8(apk).c_str(), 0, 0, 0, 0), 0u);
  EXPECT_EQ(fsInstallJavaAppW(bad, FromUtf8(apk).c_str(), 0, 0, 0, 0), VOR_E_INSTALL_REFUSED);
  // The return code says only that the installer refused; its own reason is found in the log.
  EXPECT_EQ(log.Count("INSTALL_FAILED_ALREADY_EXISTS"), 1u);
  // An Android package under another name still installs.
  const std::string renamed = m_fake.Folder() + "/game.bin";
  // The same bytes under a name ending in .bin: the content decides whether a file is an Android
  // package, not its extension.
  WriteTextFile(renamed, Package());
  EXPECT_EQ(fsInstallJavaAppW(good, FromUtf8(renamed).c_str(), 0, 0, 0, 0), 0u);
  std::size_t installs = 0;
  for (const SFakeRecord& record : m_fake.Records()) {
    // The condition covers both comparisons, so the install on the refusing phone is not counted.
    // The two that remain are game.apk and game.bin.
    installs += record.kind == "install" && record.serial == kSerial ? 1 : 0;
  }
  EXPECT_EQ(installs, 2u);
}

// Each of the three files is refused for its own reason: a Java application description, a text
// that only has the name of a package, and a path that does not exist.
TEST_F(AndroidProvider, JavaApplicationsAndOtherFilesAreRefusedClearly) {
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  CLogLines log;
  const HSOURCE handle = OpenOnly();
  const std::string jad = m_fake.Folder() + "/Game.jad";
  WriteTextFile(jad, "MIDlet-Name: Game\nMIDlet-Jar-URL: Game.jar\n");
  EXPECT_EQ(fsInstallJavaAppW(handle, FromUtf8(jad).c_str(), 0, 0, 0, 0), static_cast<DWORD>(ERROR_BAD_FORMAT));
  EXPECT_EQ(log.Count("Java application"), 1u);
  const std::string text = m_fake.Folder() + "/readme.apk";
  WriteTextFile(text, "not a package");
  EXPECT_EQ(fsInstallJavaAppW(handle, FromUtf8(text).c_str(), 0, 0, 0, 0), static_cast<DWORD>(ERROR_BAD_FORMAT));
  EXPECT_EQ(fsInstallJavaAppW(handle, u"/nonexistent/x.apk", 0, 0, 0, 0), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The refusals must happen on the computer, so the server may not have seen any install request.
  for (const SFakeRecord& record : m_fake.Records()) {
    EXPECT_NE(record.kind, "install");
  }
}

// ---- without adb ---------------------------------------------------------------------------

TEST_F(AndroidProvider, WithoutAdbOrItsServerThereAreNoAndroidSourcesAndOneLogLine) {
  // A phone is attached and the server runs, so the empty listings below can come only from the
  // missing client or the port that does not answer.
  m_fake.SetPhones({Phone()});
  ASSERT_TRUE(m_fake.Start());
  CLogLines log;
  ::setenv("VORSHELL_ADB", "/nonexistent/adb", 1);
  // Listing twice shows that the reason is logged once and not with each listing, although the
  // device list is forgotten in between.
  EXPECT_TRUE(Sources().empty());
  EXPECT_TRUE(Sources().empty());
  EXPECT_EQ(log.Count("No Android phones: the adb program is not installed"), 1u);
  EXPECT_TRUE(m_fake.Records().empty()) << "nothing ran";

  ::unsetenv("VORSHELL_ADB");
  ::setenv("VORSHELL_ADB", CAdbRunner::FindAdb().c_str(), 1);
  ::setenv("ANDROID_ADB_SERVER_PORT", "1", 1);  // nobody listens there
  // The client is found again but cannot reach a server. This is a different reason, so it gets a
  // log line of its own, again only once for two listings.
  EXPECT_TRUE(Sources().empty());
  EXPECT_TRUE(Sources().empty());
  EXPECT_EQ(log.Count("No Android phones: the adb server cannot be reached"), 1u);
}

}  // namespace
