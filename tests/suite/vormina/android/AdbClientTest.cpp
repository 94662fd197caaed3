// The real adb client, run by the provider's runner, against the fake adb server.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "platform/win/WinError.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/android/CAdbDevice.h"
#include "suite/vormina/android/ContactsReader.h"
#include "suite/vormina/android/DeviceShell.h"
#include "tests/suite/vormina/android/FakeAdb.h"

namespace {

// Runs the installed adb program against m_fake. Each test describes its phones, starts the fake
// server and only then sends commands through Device, whose serial picks the phone.
class AdbClient : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv("VORSHELL_ADB");
    // VORSHELL_ADB overrides the search for the program, so it is cleared first; a value left in
    // the environment would decide which client is tested.
    m_adb = CAdbRunner::FindAdb();
    ASSERT_FALSE(m_adb.empty()) << "the adb client (Debian package adb) is needed";
  }
  CAdbDevice Device(const std::string& serial, SAdbTimeouts timeouts = {}) {
    return CAdbDevice(CAdbRunner(m_adb), serial, timeouts);
  }
  SFakePhone Phone(const std::string& serial) {
    SFakePhone phone;
    phone.serial = serial;
    return phone;
  }

  CFakeAdb m_fake;
  std::string m_adb;
};

TEST_F(AdbClient, ListsDevicesInEveryState) {
  SFakePhone ready = Phone("R58M12345");
  ready.transportId = 3;
  SFakePhone locked = Phone("0123ABC");
  locked.state = "unauthorized";
  locked.transportId = 4;
  m_fake.SetPhones({ready, locked});
  ASSERT_TRUE(m_fake.Start());
  SAdbResult result;
  ASSERT_EQ(CAdbRunner(m_adb).Run({"devices", "-l"}, 10000, result), 0u);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<SAdbDevice> devices = ParseDeviceList(result.out);
  ASSERT_EQ(devices.size(), 2u);
  // Phone() sets only the serial, so the product, model and device names expected here are
  // defaults of SFakePhone. The unauthorized phone is listed without them and its fields stay
  // empty.
  EXPECT_EQ(devices[0], (SAdbDevice{"R58M12345", "device", "beyond1lte", "SM_G973F", "beyond1", 3}));
  EXPECT_EQ(devices[1], (SAdbDevice{"0123ABC", "unauthorized", "", "", "", 4}));
}

TEST_F(AdbClient, ContactTextsSurviveWholeWhateverTheyHold) {
  // The rows come back as printed text, so these values imitate what a parser could trip over: the
  // comma between columns, a column name with its equals sign, a line break followed by a complete
  // row, the word for a missing value, and shell substitutions.
  const std::vector<std::string> hostile = {
      "Jörg Weißmann",
      "O'Brien, \"Grace\"",
      "a=b, data2=c",
      "x, mimetype=vnd.android.cursor.item/name, is_primary=1",
      "first\nRow: 3 _id=4, raw_contact_id=2, mimetype=vnd.android.cursor.item/note, data1=fake",
      "NULL",
      "\xF0\x9F\x98\x80\xF0\x9D\x84\x9E emoji",
      "$(reboot) `reboot` ; reboot",
      "ends with line end\n",
      "",
  };
  SFakePhone phone = Phone("R58M12345");
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    SFakeContactRow row;
    row.id = static_cast<std::int64_t>(i + 1);
    // Three rows share a raw contact: indexes 0 to 2 give 1, 3 to 5 give 2, and index 9 gives 4.
    row.rawContactId = 1 + static_cast<std::int64_t>(i) / 3;
    row.mimetype = "vnd.android.cursor.item/note";
    // The fake counts columns from one, as in data1, while the rows read back count from zero.
    // What is stored in data[1] here is expected in data[0] below.
    row.data[1] = hostile[i];
    row.data[2] = "keep";
    phone.contacts.push_back(row);
  }
  SFakeContactRow nullRow;  // a real NULL beside the text "NULL"
  nullRow.id = 50;
  nullRow.rawContactId = 9;
  nullRow.mimetype = "vnd.android.cursor.item/phone_v2";
  nullRow.data[1] = "+420 603 123 456";
  phone.contacts.push_back(nullRow);
  SFakeContactRow otherKind;  // not a kind of row that is read
  otherKind.id = 51;
  otherKind.rawContactId = 9;
  otherKind.mimetype = "vnd.android.cursor.item/group_membership";
  otherKind.data[1] = "3";
  phone.contacts.push_back(otherKind);
  m_fake.SetPhones({phone});
  ASSERT_TRUE(m_fake.Start());

  CAdbDevice device = Device("R58M12345");
  std::vector<SContactDataRow> rows;
  ASSERT_EQ(ReadContactRows(device, rows), 0u);
  // The ten texts and the phone number row; the group membership row must have been left out.
  ASSERT_EQ(rows.size(), hostile.size() + 1);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    EXPECT_EQ(rows[i].id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(rows[i].rawContactId, 1 + static_cast<std::int64_t>(i) / 3);
    // A stored text, even the word NULL, must come back as a value. Only a column that was never
    // set, such as data[2] below, has none.
    ASSERT_TRUE(rows[i].data[0].has_value()) << i;
    EXPECT_EQ(*rows[i].data[0], hostile[i]) << i;
    EXPECT_EQ(rows[i].data[1], std::optional<std::string>("keep")) << i;
    EXPECT_FALSE(rows[i].data[2].has_value()) << i;
  }
  EXPECT_EQ(rows.back().id, 50);
  EXPECT_EQ(rows.back().data[0], std::optional<std::string>("+420 603 123 456"));
  EXPECT_FALSE(rows.back().data[1].has_value());

  // Everything in three queries; only the rows whose texts look like boundaries (ids 3 to 5),
  // the one holding the text "NULL" (6) and their neighbours are asked for again, alone.
  const std::vector<SFakeRecord> commands = m_fake.ShellRecords("R58M12345");
  // A set, because the same id may be asked for in more than one query.
  std::set<std::string> askedAgain;
  std::size_t wholeTable = 0;
  for (const SFakeRecord& command : commands) {
    EXPECT_EQ(command.problems, 0) << command.text;
    ASSERT_GE(command.words.size(), 8u);
    EXPECT_EQ(command.words[0], "content");
    // The eighth word holds the row condition, which is why the size is asserted before it is
    // read. A condition that starts with _id= asks for a single row; anything else counts as a
    // query over the whole table.
    const std::string& where = command.words[7];
    if (where.rfind("_id=", 0) == 0) {
      // Takes the digits between the equals sign and the next space: with "_id=4 AND" the space is
      // at 5, so one character, "4", is cut out. Without a space the length is huge and substr
      // takes the rest.
      askedAgain.insert(where.substr(4, where.find(' ') - 4));
    } else {
      ++wholeTable;
    }
  }
  EXPECT_EQ(wholeTable, 3u);
  for (const std::string& id : askedAgain) {
    // The ids are compared as text, where "25" would also lie between "2" and "7"; the length
    // check rules that out. The neighbours 2 and 7 may be asked for again but need not be, so the
    // next check names only 3 to 6.
    EXPECT_TRUE(id >= "2" && id <= "7" && id.size() == 1) << id;
  }
  EXPECT_TRUE(askedAgain.count("3") && askedAgain.count("4") && askedAgain.count("5") && askedAgain.count("6"));
}

TEST_F(AdbClient, FilesWithHostileNamesGoBothWaysAndCommandsKeepThemWhole) {
  m_fake.SetPhones({Phone("R58M12345")});
  ASSERT_TRUE(m_fake.Start());
  CAdbDevice device = Device("R58M12345");
  const std::string local = m_fake.Folder() + "/local.txt";
  WriteTextFile(local, "content\n");
  // Each name would change its meaning if it reached a shell unquoted: a space and semicolon, two
  // forms of command substitution, both kinds of quotes, a line break and a leading dash. A
  // substitution that ran would create PWNED, which is looked for below.
  const std::vector<std::string> names = {"a b;c.txt", "$(touch PWNED)", "`touch PWNED`", "it's \"q\".txt",
                                          "new\nline.txt", "-rf"};
  for (const std::string& name : names) {
    ASSERT_EQ(device.Push(local, "/sdcard/" + name, 8), 0u) << name;
  }
  std::vector<SAdbDirEntry> entries;
  ASSERT_EQ(device.List("/sdcard", entries), 0u);
  std::vector<std::string> listed;
  for (const SAdbDirEntry& entry : entries) {
    listed.push_back(entry.name);
  }
  // Both lists are sorted because the test does not depend on the order in which the device lists
  // its files.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, sorted);

  for (const std::string& name : names) {
    std::string out;
    const std::string renamed = "/sdcard/" + name + ".old";
    // The words are handed over one by one, so quoting them for the device's shell is up to
    // DeviceCommand. Joined without quotes, "a b;c.txt" would fall apart into two words and a
    // second command.
    ASSERT_EQ(device.Run(DeviceCommand({"mv", "--", "/sdcard/" + name, renamed}), out), 0u) << name;
    const std::string pulled = m_fake.Folder() + "/pulled";
    ASSERT_EQ(device.Pull(renamed, pulled), 0u) << name;
    EXPECT_EQ(ReadTextFile(pulled), std::optional<std::string>("content\n"));
    ASSERT_EQ(device.Run(DeviceCommand({"rm", "-f", "--", renamed}), out), 0u) << name;
  }
  for (const SFakeRecord& command : m_fake.ShellRecords("R58M12345")) {
    EXPECT_EQ(command.problems, 0) << command.text;
  }
  EXPECT_FALSE(std::filesystem::exists(m_fake.Storage("R58M12345") + "/PWNED"));
  // Every pushed file was renamed and then removed, so anything left would mean that a command
  // acted on a different name.
  EXPECT_TRUE(std::filesystem::is_empty(m_fake.Storage("R58M12345")));

  std::string out;
  // A missing file has to give the same error whether a transfer or a shell command runs into it.
  EXPECT_EQ(device.Pull("/sdcard/missing", m_fake.Folder() + "/x"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(device.Run(DeviceCommand({"mv", "--", "/sdcard/missing", "/sdcard/x"}), out),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(AdbClient, InstallGivesTheInstallersAnswer) {
  SFakePhone phone = Phone("R58M12345");
  SFakePhone refusing = Phone("REFUSER");
  refusing.transportId = 2;
  refusing.installAnswer = "Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected]";
  // A phone without the package manager's streaming commands: the client pushes the package
  // and runs pm install.
  SFakePhone older = Phone("OLDPHONE");
  older.transportId = 7;
  older.features = {"shell_v2"};
  older.installAnswer = "Failure [INSTALL_FAILED_OLDER_SDK]";
  m_fake.SetPhones({phone, refusing, older});
  ASSERT_TRUE(m_fake.Start());
  const std::string apk = m_fake.Folder() + "/app.apk";
  WriteTextFile(apk, std::string(3000, 'x'));
  std::string answer;
  CAdbDevice good = Device("R58M12345");
  EXPECT_EQ(good.Install(apk, &answer), 0u);
  EXPECT_EQ(answer, "Success");
  CAdbDevice bad = Device("REFUSER");
  EXPECT_EQ(bad.Install(apk, &answer), VOR_E_INSTALL_REFUSED);
  // Only the code is handed out: the text after the bracket up to the colon, or up to the closing
  // bracket when no explanation follows, as with the older phone below.
  EXPECT_EQ(answer, "INSTALL_FAILED_VERSION_DOWNGRADE");
  CAdbDevice old = Device("OLDPHONE");
  EXPECT_EQ(old.Install(apk, &answer), VOR_E_INSTALL_REFUSED);
  EXPECT_EQ(answer, "INSTALL_FAILED_OLDER_SDK");
  const std::vector<SFakeRecord> commands = m_fake.ShellRecords("OLDPHONE");
  ASSERT_FALSE(commands.empty());
  // The package keeps its file name, app.apk, in the temporary folder on the phone, and pm install
  // is the first shell command recorded there.
  EXPECT_EQ(commands[0].words, (std::vector<std::string>{"pm", "install", "-r", "/data/local/tmp/app.apk"}));
  for (const SFakeRecord& command : commands) {
    EXPECT_EQ(command.problems, 0) << command.text;
  }
}

TEST_F(AdbClient, ACallThatDoesNotEndInTimeIsStopped) {
  SFakePhone slow = Phone("SLOW");
  slow.shell["getprop ro.product.model"] = {"SM-G973F\n", "", 0};
  m_fake.SetPhones({slow});
  ASSERT_TRUE(m_fake.Start());
  // The fake answers after 3 s; the call may take 300 ms.
  std::string config = ReadTextFile(m_fake.Folder() + "/config.json").value();
  // Replacing zero characters inserts text, so the delay lands just before the first "state" key.
  // With a single phone in the config that key can only be its own.
  config.replace(config.find("\"state\""), 0, "\"delay_ms\": 3000, ");
  WriteTextFile(m_fake.Folder() + "/config.json", config);
  SAdbTimeouts timeouts;
  timeouts.commandMs = 300;
  CAdbDevice device = Device("SLOW", timeouts);
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(device.Run("getprop ro.product.model", out), static_cast<DWORD>(ERROR_TIMEOUT));
  // Two seconds lies between the 300 ms limit and the 3 s answer, so passing shows that the call
  // was cut off and not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(AdbClient, NoServerAndNoDeviceAreTheSourceGone) {
  m_fake.SetPhones({Phone("R58M12345")});
  ASSERT_TRUE(m_fake.Start());
  std::string out;
  CAdbDevice missing = Device("NOPE");
  EXPECT_EQ(missing.Run("getprop", out), VOR_E_NO_SUCH_SOURCE);
  // A port nobody listens on: the client must not start a server of its own there.
  ::setenv("ANDROID_ADB_SERVER_PORT", "1", 1);
  // The fake does serve this serial; only the port makes it unreachable, and the error must be the
  // same as for an unknown serial.
  CAdbDevice device = Device("R58M12345");
  EXPECT_EQ(device.Run("getprop", out), VOR_E_NO_SUCH_SOURCE);
}

TEST(AdbRunner, WithoutAnAdbProgramNothingRuns) {
  ::setenv("VORSHELL_ADB", "/nonexistent/adb", 1);
  // An override that names no existing program is not made up for by searching elsewhere; the
  // result is simply empty.
  EXPECT_EQ(CAdbRunner::FindAdb(), "");
  ::setenv("VORSHELL_ADB", "", 1);
  EXPECT_EQ(CAdbRunner::FindAdb(), "");
  ::unsetenv("VORSHELL_ADB");
  SAdbResult result;
  EXPECT_EQ(CAdbRunner("").Run({"devices"}, 1000, result), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A program that cannot be started is an error of Run itself, not a result with an exit code.
  EXPECT_EQ(CAdbRunner("/nonexistent/adb").Run({"devices"}, 1000, result), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(AdbRunner, OutputAndStatusOfTheChildAreKeptApart) {
  CAdbRunner sh("/bin/sh");
  SAdbResult result;
  // Run returns 0 because the child ran to its end; its own status, 3, is reported only in
  // exitCode.
  ASSERT_EQ(sh.Run({"-c", "printf 'out\\0put'; printf err >&2; exit 3"}, 5000, result), 0u);
  // The length is given because the string holds a zero byte: three characters, the zero and three
  // more make 7. Without it the expected text would end at "out".
  EXPECT_EQ(result.out, std::string("out\0put", 7));
  EXPECT_EQ(result.err, "err");
  EXPECT_EQ(result.exitCode, 3);
  // More than a pipe holds, so reading must go on while the child writes.
  ASSERT_EQ(sh.Run({"-c", "head -c 3000000 /dev/zero"}, 10000, result), 0u);
  EXPECT_EQ(result.out.size(), 3000000u);
  // The flag is set before the call, so this covers a cancel that is already pending. The sleep
  // would end well within the 10 s limit, so only the flag can account for the result.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(sh.Run({"-c", "sleep 5"}, 10000, result, &cancel), VOR_E_CANCELLED);
}

}  // namespace
