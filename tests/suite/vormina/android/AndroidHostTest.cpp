// The host program, run as a user runs it, with an Android phone behind the real adb client
// and the fake adb server: picking contacts, installing a package, choosing a phone file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "suite/vormina/android/CAdbRunner.h"
#include "tests/suite/vormina/android/FakeAdb.h"

namespace {

// Gives each test its own fake server with one ready phone and one that is not authorised. The
// host runs as a separate process, so it learns about the adb client and the folders through
// environment variables.
class AndroidHost : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv("VORSHELL_ADB");
    // The variable is cleared before the search, so that a value set earlier cannot decide which
    // client is found; the path found is then handed on to the host.
    const std::string adb = CAdbRunner::FindAdb();
    ASSERT_FALSE(adb.empty()) << "the adb client (Debian package adb) is needed";
    ::setenv("VORSHELL_ADB", adb.c_str(), 1);
    // An empty folder for phone images, so that the Android phones are the ones the host has to
    // list.
    std::filesystem::create_directories(m_fake.Folder() + "/images");
    ::setenv("VORSHELL_PHONES", (m_fake.Folder() + "/images").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    SFakePhone phone;
    phone.serial = "R58M12345";
    phone.props["ro.product.model"] = "SM-G973F";
    // Builds one row of the contacts data table. The keys of the map are the column numbers, so
    // key 1 is data1, which holds the full name or the number as typed.
    const auto row = [](std::int64_t id, std::int64_t raw, const char* kind, std::map<int, std::string> data) {
      SFakeContactRow r;
      r.id = id;
      r.rawContactId = raw;
      r.mimetype = std::string("vnd.android.cursor.item/") + kind;
      r.data = std::move(data);
      return r;
    };
    // Rows with the same raw contact id make up one contact: rows 1 and 2 give Jörg with his
    // number, rows 3 and 4 give Grace. Her name holds a comma and quotes to test the splitting of
    // rows.
    phone.contacts = {
        row(1, 11, "name", {{1, "Jörg Weißmann"}, {2, "Jörg"}, {3, "Weißmann"}}),
        row(2, 11, "phone_v2", {{1, "+49 162 8505-4434"}, {2, "2"}}),
        row(3, 12, "name", {{1, "O'Brien, \"Grace\""}}),
        row(4, 12, "phone_v2", {{1, "+44 7700 900518"}, {2, "1"}}),
    };
    phone.installAnswer = "Success";
    SFakePhone locked;
    locked.serial = "0123ABC";
    locked.state = "unauthorized";
    locked.transportId = 2;
    m_fake.SetPhones({phone, locked});
    std::filesystem::create_directories(m_fake.Storage("R58M12345") + "/Documents");
    WriteTextFile(m_fake.Storage("R58M12345") + "/Documents/todo list.txt", "milk\n");
    ASSERT_TRUE(m_fake.Start());
  }

  // Runs the host with CAdbRunner, which serves here as a plain process runner. The check covers
  // only whether the program could be run; its own exit code is left in the result for the test to
  // judge.
  SAdbResult Host(const std::vector<std::string>& arguments) {
    const char* build = std::getenv("VORSHELL_BUILD_DIR");
    CAdbRunner host(std::string(build != nullptr ? build : ".") + "/bin/vorshell");
    SAdbResult result;
    EXPECT_EQ(host.Run(arguments, 60000, result), 0u);
    return result;
  }

  CFakeAdb m_fake;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(AndroidHost, PhonesListsTheAndroidPhonesAndTheOneThatIsNotAuthorised) {
  const SAdbResult run = Host({"phones"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string ready;
  std::string waiting;
  // Walks through the output line by line. For a last line without a line end, find gives npos,
  // substr takes the rest, and start is set to the size, which ends the loop.
  for (std::size_t start = 0; start < run.out.size();) {
    const std::size_t end = run.out.find('\n', start);
    const std::string line = run.out.substr(start, end - start);
    if (Contains(line, "SM-G973F")) {
      ready = line;
    } else if (Contains(line, "0123ABC")) {
      waiting = line;
    }
    start = end == std::string::npos ? run.out.size() : end + 1;
  }
  EXPECT_TRUE(Contains(ready, "android") && Contains(ready, "phone") && Contains(ready, " available")) << run.out;
  // The ready phone must offer contacts and files but no SMS, since the provider does not claim
  // messages for adb phones.
  EXPECT_TRUE(Contains(ready, "phonebook") && Contains(ready, "files") && !Contains(ready, "SMS")) << ready;
  EXPECT_TRUE(Contains(waiting, "not available") && Contains(waiting, "unauthorized")) << run.out;
}

// The numbers are printed without their spaces and hyphens: "+49 162 8505-4434" in the phone's
// table becomes +4916285054434.
TEST_F(AndroidHost, ThePickerListsThePhonesContacts) {
  const SAdbResult run = Host({"contacts", "--take", "10"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "picked: Jörg Weißmann (+4916285054434)")) << run.out;
  EXPECT_TRUE(Contains(run.out, "picked: O'Brien, \"Grace\" (+447700900518)")) << run.out;
}

TEST_F(AndroidHost, AnAndroidPackageInstallsAndAJavaApplicationIsRefused) {
  const std::string apk = m_fake.Folder() + "/game.apk";
  // The lengths are given because the text holds zero bytes. 4 + 26 bytes make the 30 bytes of a
  // ZIP entry header, so the entry's name starts at offset 30.
  WriteTextFile(apk, std::string("PK\3\4", 4) + std::string(26, '\0') + "AndroidManifest.xml" + std::string(500, 'x'));
  SAdbResult run = Host({"install", apk});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "0 (The operation completed successfully.)")) << run.out;
  const std::string jad = m_fake.Folder() + "/Game.jad";
  WriteTextFile(jad, "MIDlet-Name: Game\nMIDlet-Jar-URL: Game.jar\n");
  run = Host({"install", jad});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.out, "11 (The file is not in a format that can be used here.)")) << run.out;
}

TEST_F(AndroidHost, APhoneFileCanBeChosenInTheFolderBrowser) {
  const SAdbResult run =
      Host({"browse", "--phones", "--files", "--device-path", "\\%FSROOT%\\Documents\\todo list.txt", "--accept"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "device path: \\%FSROOT%\\Documents\\todo list.txt")) << run.out;
}

}  // namespace
