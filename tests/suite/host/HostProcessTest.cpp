// The host run as a process, the way a user or a script runs it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct HostRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[512];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, read);
    }
    std::fclose(file);
  }
  return text;
}

// Settings and log of the runs, away from the user's.
const std::string& PrivateFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/vorshell-host-test-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
  }();
  return folder;
}

std::string BuildFolder() {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  return build != nullptr ? build : ".";
}

// Runs the built host with the words (already quoted for the shell) on the offscreen platform;
// `environment` holds more assignments for the run ("LC_ALL=C ").
HostRun RunHost(const std::string& words, const std::string& environment = "") {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  const std::string command = environment + "XDG_CONFIG_HOME='" + PrivateFolder() + "/config' XDG_STATE_HOME='" + PrivateFolder() +
                              "/state' QT_QPA_PLATFORM=offscreen VORSHELL_MSGBOX_ANSWER=no '" +
                              std::string(build != nullptr ? build : ".") + "/bin/vorshell' " + words + " 2>'" + PrivateFolder() + "/stderr'";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    run.out += buffer;
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(PrivateFolder() + "/stderr");
  return run;
}

TEST(HostProcessTest, ShutdownQueryPrintsOneOnAFreshHost) {
  const HostRun run = RunHost("shutdown-query");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 (the host may shut down)\n") << run.err;
}

TEST(HostProcessTest, InitFreePrintsBothResults) {
  const HostRun run = RunHost("init-free");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("shellInitLibrary: 0 ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("shellFreeLibrary: 0 ("), std::string::npos) << run.out;
}

TEST(HostProcessTest, WrongUseGivesStatusTwoAndTheUsage) {
  struct Case {
    std::string words;
    std::string message;
  };
  const Case cases[] = {
      {"no-such-command", "unknown command \"no-such-command\""},
      {"dial --source twelve", "--source needs a number"},
      {"dial --colour red", "unknown option --colour"},
      {"sms --text hi", "needs at least one --to and a --text"},
      {"open", "needs exactly one FILE"},
      {"shutdown-query extra", "takes no arguments"},
      // A link as the only argument goes to its command.
      {"'tel:+420-777-12x'", "vorshell dial: malformed link: \"+420-777-12x\" is not a phone number"},
      {"'callto:bob.smith'", "vorshell dial: malformed link"},
      {"'sms:+420777123456?body=%C3%28'", "vorshell sms: malformed link: the body is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost(c.words);
    EXPECT_EQ(run.status, 2) << c.words << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.words << ": " << run.err;
    EXPECT_NE(run.err.find("vorshell help"), std::string::npos) << c.words << ": says where the usage is";
    EXPECT_TRUE(run.out.empty()) << c.words << ": " << run.out;
  }
}

// The desktop hands a clicked sms: link over as the only argument; nothing is sent unless the
// user says yes to the recipients and the text (here the answer is no).
TEST(HostProcessTest, AnSmsLinkAsksBeforeItSends) {
  const HostRun run = RunHost("'sms:+420777123456?body=Hello%20there'");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out.rfind("11006 (", 0), 0u) << run.out;
  EXPECT_NE(run.err.find("Send this text message to +420777123456?"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Hello there"), std::string::npos) << run.err;
}

// A value that cannot be what the user meant is refused in one line before anything is
// called: never cut, never stored, never read past its end.
TEST(HostProcessTest, MalformedValuesAreRefusedInOneLine) {
  struct Case {
    std::string words;
    std::string message;
  };
  // The shell that runs the host has no $'...' quoting; printf makes the bytes.
  const std::string notUtf8 = "\"$(printf 'Jan \\303(')\"";
  const std::string sms = "sms --to 123 --text hi ";
  const Case cases[] = {
      {"dial --name " + notUtf8 + " --number 1", "--name \"Jan \\xC3(\" is not UTF-8 text"},
      {"dial --number=" + notUtf8, "--number \"Jan \\xC3(\" is not UTF-8 text"},
      {"sms --to 123 --text " + notUtf8, "--text \"Jan \\xC3(\" is not UTF-8 text"},
      {"open " + notUtf8, "\"Jan \\xC3(\" is not UTF-8 text"},
      {"contacts --pick \"$(printf '\\355\\240\\200')\" --answer cancel", "--pick \"\\xED\\xA0\\x80\" is not UTF-8 text"},
      {sms + "--first-octet 999", "--first-octet is one byte (0 to 255, 0x00 to 0xFF), not 999"},
      {sms + "--first-octet 0x111", "--first-octet is one byte"},
      {sms + "--validity A", "--validity needs bytes in hex, two digits each (like A7), not \"A\""},
      {sms + "--validity zz", "--validity needs bytes in hex"},
      {sms + "--validity ''", "--validity needs bytes in hex"},
      {sms + "--validity A7A7", "--first-octet 0x11 asks for a relative validity period of 1 byte, --validity has 2"},
      {sms + "--first-octet 0x09 --validity A7",
       "--first-octet 0x09 asks for an enhanced validity period of 7 bytes, --validity has 1"},
      {sms + "--first-octet 0x19 --validity 0102030405060708",
       "--first-octet 0x19 asks for an absolute validity period of 7 bytes, --validity has 8"},
      {sms + "--first-octet 1 --validity A7", "--first-octet 0x01 names no validity-period format"},
      {"image ring demo-phone " + notUtf8, "NUMBER \"Jan \\xC3(\" is not UTF-8 text"},
      {"image put demo-phone " + notUtf8 + " /etc/hostname", "DEVICEPATH \"Jan \\xC3(\" is not UTF-8 text"},
      {"image set demo-phone call.dial 250", "unknown setting \"call.dial\""},
      {"image set demo-phone call.dial_ms 2.5", "call.dial_ms takes whole milliseconds (like 1500), not \"2.5\""},
      {"image set demo-phone call.dial_ms -1", "call.dial_ms takes whole milliseconds"},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost(c.words);
    EXPECT_EQ(run.status, 2) << c.words << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.words << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.words << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.words << ": nothing was called: " << run.out;
  }
}

// A copy of the sample phones for runs that write into them.
std::filesystem::path CopyOfSamplePhones(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path phones = fs::path(PrivateFolder()) / name;
  fs::remove_all(phones);
  fs::copy(fs::path(BuildFolder()) / "bin" / "phones", phones, fs::copy_options::recursive);
  return phones;
}

// What a script reads is the command's own output; Qt's remarks about the session (here the
// missing XDG_RUNTIME_DIR) go to the log.
TEST(HostProcessTest, ANormalRunPrintsNothingButItsOwnOutput) {
  const std::filesystem::path phones = CopyOfSamplePhones("quiet-phones");
  const std::string environment = "env -u XDG_RUNTIME_DIR VORSHELL_PHONES='" + phones.string() + "' ";
  for (const char* words : {"shutdown-query", "sms --to 123 --text hi", "contacts --take 1", "image list"}) {
    const HostRun run = RunHost(words, environment);
    EXPECT_EQ(run.status, 0) << words << ": " << run.out << run.err;
    EXPECT_EQ(run.err, "") << words;
  }
}

// A scripted pick that finds nothing to take says so and fails, instead of ending with 0 and
// an empty result (here the one phone's phonebook is empty; the wait is the command's 10 s).
TEST(HostProcessTest, APickWithNothingToTakeSaysSoAndFails) {
  namespace fs = std::filesystem;
  const fs::path phones = fs::path(PrivateFolder()) / "empty-book-phones";
  fs::remove_all(phones);
  fs::create_directories(phones);
  const fs::path description = fs::path(PrivateFolder()) / "empty-book.txt";
  std::ofstream(description) << "source phone\n  uid 1 0x00003A99\n  label \"Empty Phone\"\n  capability 256\n"
                                "  class SRCCLASS_PHONEBOOKME\n";
  const HostRun made = RunHost("image create '" + description.string() + "' '" + (phones / "empty.vorphone").string() + "'");
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const HostRun run = RunHost("contacts --take 1", "VORSHELL_PHONES='" + phones.string() + "' ");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("picked:"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("nothing was taken"), std::string::npos) << run.err;
}

// Phone images on a read-only mount (the test mounts a copy read-only in a mount namespace of
// its own): everything reads, every write is refused with 5, and the files stay as they were,
// with no log files made beside them.
TEST(HostProcessTest, ReadOnlyImagesReadAndRefuseEveryWrite) {
  namespace fs = std::filesystem;
  if (std::system("unshare -r -m true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no private mount namespace here (unshare -r -m), so no read-only mount to test on";
  }
  const fs::path phones = CopyOfSamplePhones("read-only-phones");
  // The image files alone, as a user copies them: no log of an earlier run beside them.
  for (const auto& entry : fs::directory_iterator(phones)) {
    if (entry.path().extension() != ".vorphone") {
      fs::remove(entry.path());
    }
  }
  const fs::path script = fs::path(PrivateFolder()) / "read-only-run";
  std::ofstream(script) << "#!/bin/sh\n"
                           "# read-only-run FOLDER COMMAND...: COMMAND with FOLDER mounted read-only\n"
                           "folder=$1; shift\n"
                           "exec unshare -r -m sh -c 'mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\" "
                           "&& exec env \"$@\"' \"$folder\" \"$@\"\n";
  fs::permissions(script, fs::perms::owner_all);
  std::vector<std::pair<fs::path, std::string>> before;
  for (const auto& entry : fs::directory_iterator(phones)) {
    before.emplace_back(entry.path(), ReadFile(entry.path().string()));
  }
  const std::string environment =
      "'" + script.string() + "' '" + phones.string() + "' VORSHELL_PHONES='" + phones.string() + "' ";
  struct Case {
    const char* words;
    int status;
    const char* output;  // a text the output holds
  } cases[] = {
      {"image list", 0, "Demo Phone"},
      {"image dump demo-phone", 0, "Demo SIM"},
      {"contacts --take 1", 0, "picked: "},
      {"sms --to 123 --text hi", 1, "5 (Access is denied.)"},
      {"image ring demo-phone 123", 1, "Access is denied"},
      {"image set demo-phone call.dial_ms 100", 1, "Access is denied"},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost(c.words, environment);
    EXPECT_EQ(run.status, c.status) << c.words << ": " << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.output), std::string::npos) << c.words << ": " << run.out << run.err;
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(phones)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, before.size()) << "no log or lock files beside the images";
  for (const auto& [path, content] : before) {
    EXPECT_TRUE(ReadFile(path.string()) == content) << path << " changed";
  }
}

// A copy of the .vorphone file taken after the host exits holds what the run stored (here the
// message it sent), without the log files beside it.
TEST(HostProcessTest, AnImageCopiedAfterTheHostExitsHoldsTheRunsChanges) {
  namespace fs = std::filesystem;
  const fs::path phones = CopyOfSamplePhones("copied-phones");
  const std::string environment = "VORSHELL_PHONES='" + phones.string() + "' ";
  auto countSent = [](const std::string& dump) {
    std::size_t count = 0;
    for (std::size_t at = dump.find("sent message "); at != std::string::npos; at = dump.find("sent message ", at + 1)) {
      ++count;
    }
    return count;
  };
  const std::size_t before = countSent(RunHost("image dump demo-phone", environment).out);
  const HostRun sent = RunHost("sms --to 123 --text 'kept after exit'", environment);
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  const fs::path backup = fs::path(PrivateFolder()) / "backup-of-phones";
  fs::remove_all(backup);
  fs::create_directories(backup);
  fs::copy_file(phones / "demo-phone.vorphone", backup / "demo-phone.vorphone");
  const HostRun dump = RunHost("image dump demo-phone", "VORSHELL_PHONES='" + backup.string() + "' ");
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(countSent(dump.out), before + 1) << dump.out;
}

TEST(HostProcessTest, ADamagedImageIsReportedInWords) {
  const std::filesystem::path phones = CopyOfSamplePhones("damaged-phones");
  const std::string image = (phones / "demo-phone.vorphone").string();
  {
    // Pages past the header hold the tables; a run of garbage there is what a bad disk leaves.
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(3 * 4096);
    file << std::string(3000, '\x55');
  }
  const std::string environment = "VORSHELL_PHONES='" + phones.string() + "' ";
  const HostRun list = RunHost("image list", environment);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("backup-phone.vorphone"), std::string::npos) << "the sound image is still listed";
  EXPECT_EQ(list.err, "demo-phone.vorphone: not used: the image is damaged (The file is damaged and cannot be read.)\n");
  const HostRun dump = RunHost("image dump demo-phone", environment);
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, "vorshell image: \"" + image +
                          "\" cannot be used: the image is damaged (The file is damaged and cannot be read.)\n");
}

// Without any phone the exports could only answer with a bare code (55, or an empty pick
// with 0); every command that needs a phone says instead what is wrong with the phones folder.
TEST(HostProcessTest, WithoutPhonesEveryCommandSaysWhatIsWrongWithThePhonesFolder) {
  namespace fs = std::filesystem;
  const fs::path empty = fs::path(PrivateFolder()) / "no-phones-empty";
  fs::remove_all(empty);
  fs::create_directories(empty);
  const fs::path missing = fs::path(PrivateFolder()) / "no-phones-missing";
  fs::remove_all(missing);
  const fs::path unusable = fs::path(PrivateFolder()) / "no-phones-unusable";
  fs::remove_all(unusable);
  fs::create_directories(unusable);
  std::ofstream(unusable / "broken.vorphone") << "not an image";
  struct Folder {
    fs::path path;
    std::string reason;
  };
  const Folder folders[] = {
      {empty, "holds no phone images"},
      {missing, "does not exist"},
      {unusable, "holds no phone image that can be used"},
  };
  const char* commands[] = {
      "dial --number 1 --now",   "dial --monitor",           "sms --to 123 --text hi", "contacts --answer ok",
      "browse --phones --accept", "browse --device-path '\\%FSROOT%' --accept", "install /tmp/app.jad",
      "open --source 1 '\\x.txt'",
  };
  for (const Folder& folder : folders) {
    const std::string environment = "VORSHELL_PHONES='" + folder.path.string() + "' ";
    for (const char* words : commands) {
      SCOPED_TRACE(folder.path.string() + ": " + words);
      const HostRun run = RunHost(std::string(words) + " < /dev/null", environment);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "") << "no export was called";
      EXPECT_EQ(run.err.rfind("vorshell " + std::string(words).substr(0, std::string(words).find(' ')) +
                                  ": no phone is available: the phones folder \"" + folder.path.string() + "\" " +
                                  folder.reason,
                              0),
                0u)
          << run.err;
    }
    const HostRun list = RunHost("image list", environment);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("the phones folder \"" + folder.path.string() + "\" "), std::string::npos) << list.err;
  }
}

// Without a display nobody can answer a dialog that waits for a person; it is closed when its
// time runs out, and the command says so with its own status. Every run is bounded here too,
// so a dialog that still waited would fail the test instead of hanging it.
TEST(HostProcessTest, ADialogNobodyAnswersIsClosedAtItsTimeOut) {
  const std::filesystem::path phones = CopyOfSamplePhones("time-out-phones");
  const std::string environment = "timeout 30 env VORSHELL_PHONES='" + phones.string() + "' ";
  for (const char* words : {"dial --number 123 --now --timeout 1", "dial --monitor --timeout 1", "contacts --timeout 1",
                            "browse --phones --timeout 1", "browse --pc --timeout=1"}) {
    SCOPED_TRACE(words);
    const HostRun run = RunHost(words, environment);
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("11006 (", 0), 0u) << run.out;
    EXPECT_NE(run.err.find("nobody answered the dialog within 1 s, so it was closed with Cancel"), std::string::npos)
        << run.err;
  }
  // A dialog that is answered in time keeps its own result.
  const HostRun answered = RunHost("contacts --take 1 --timeout 20", environment);
  EXPECT_EQ(answered.status, 0) << answered.err;
  EXPECT_EQ(answered.err, "");
  const HostRun wrong = RunHost("dial --timeout soon", environment);
  EXPECT_EQ(wrong.status, 2);
}

// The network's answer to a USSD request is what the user asked for.
TEST(HostProcessTest, TheAnswerToAUssdRequestIsPrinted) {
  const std::filesystem::path phones = CopyOfSamplePhones("ussd-phones");
  const std::string environment = "timeout 30 env VORSHELL_PHONES='" + phones.string() + "' ";
  struct Case {
    std::string words;
    std::string answer;
  };
  // The answers the demo phone's description gives, and the phone's reply to any other request.
  const Case cases[] = {
      {"dial --number '*101#' --now", "answer: Your balance is 12.50 EUR, valid until 31.12.\n"},
      {"dial --number '*100#' --now --source 2", "answer: Your number is +420 777 123 456.\n"},
      {"dial --narrow --number '*100#' --now", "answer: Your number is +420 777 123 456.\n"},
      {"dial --number '*42#' --now", "answer: Unknown request\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const HostRun run = RunHost(c.words, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("0 (", 0), 0u) << run.out;
    ASSERT_GE(run.out.size(), c.answer.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - c.answer.size()), c.answer) << run.out;
  }
}

// The "picked:" lines of a run.
std::vector<std::string> PickedLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = out.find("picked: ", at)) != std::string::npos) {
    const std::size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Picks that outgrow the buffer are reported, and what is shown is whole values only: a cut
// number would be dialled or texted.
TEST(HostProcessTest, PicksThatDoNotFitTheBufferAreReportedWithTheWholeValuesThatFit) {
  const HostRun all = RunHost("contacts --take 500 --length 1048576");
  ASSERT_EQ(all.status, 0) << all.out << all.err;
  const std::vector<std::string> everything = PickedLines(all.out);
  ASSERT_GT(everything.size(), 20u);
  for (const char* length : {"100", "4096"}) {
    SCOPED_TRACE(length);
    const HostRun cut = RunHost(std::string("contacts --take 500 --length ") + length);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.out.rfind("122 (", 0), 0u) << cut.out;
    const std::vector<std::string> shown = PickedLines(cut.out);
    ASSERT_FALSE(shown.empty());
    ASSERT_LT(shown.size(), everything.size());
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), everything.begin())) << "whole values, in order";
    EXPECT_NE(cut.err.find(std::string("do not all fit into --length ") + length + " characters"), std::string::npos)
        << cut.err;
  }
}

// Every command's own usage, from the one text `help COMMAND`, `COMMAND --help` and the
// manual page are made from.
TEST(HostProcessTest, EveryCommandAnswersHelpWithItsOwnUsage) {
  const HostRun overview = RunHost("help");
  ASSERT_EQ(overview.status, 0) << overview.err;
  EXPECT_EQ(overview.out.rfind("Usage: vorshell COMMAND", 0), 0u) << overview.out;
  for (const char* command : {"shutdown-query", "init-free", "dial", "sms", "open", "install", "contacts", "browse",
                              "image"}) {
    SCOPED_TRACE(command);
    const HostRun help = RunHost(std::string("help ") + command);
    const HostRun flag = RunHost(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(flag.status, 0) << flag.err;
    const std::string usage = std::string("Usage: vorshell ") + command;
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_TRUE(help.out.size() > usage.size() && (help.out[usage.size()] == ' ' || help.out[usage.size()] == '\n'))
        << help.out;
    EXPECT_EQ(help.out, flag.out);
    EXPECT_TRUE(help.err.empty()) << help.err;
    EXPECT_TRUE(flag.err.empty()) << flag.err;
  }
  // --help wins over whatever else is on the line, and nothing is called.
  const HostRun mixed = RunHost("sms --to 1 --text hi --help");
  EXPECT_EQ(mixed.status, 0);
  EXPECT_EQ(mixed.out.rfind("Usage: vorshell sms ", 0), 0u) << mixed.out;
  const HostRun setHelp = RunHost("image set --help");
  EXPECT_EQ(setHelp.status, 0);
  EXPECT_EQ(setHelp.out.rfind("Usage: vorshell image set IMAGE NAME VALUE\n", 0), 0u) << setHelp.out;
  for (const char* words : {"help no-such-command", "help dial sms"}) {
    const HostRun unknown = RunHost(words);
    EXPECT_EQ(unknown.status, 2) << words;
    EXPECT_TRUE(unknown.out.empty()) << words;
  }
}

TEST(HostProcessTest, WithoutArgumentsAndWithoutADisplayItPrintsTheUsage) {
  const HostRun run = RunHost("");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* command : {"shutdown-query", "init-free", "dial", "sms", "open", "contacts", "browse", "image"}) {
    EXPECT_NE(run.out.find(std::string("  ") + command), std::string::npos) << command;
  }
}

TEST(HostProcessTest, AnExportsResultIsPrintedAsCodeAndMeaning) {
  // The narrow open needs a data source; without --source the export itself refuses the call.
  const HostRun run = RunHost("open --narrow /tmp/vorshell-no-such-file");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("87 ("), std::string::npos) << run.out;
}

// The narrow exports read the locale's character set. A locale that is not installed still
// names its character set, and that is what the device library goes by, so the Latin-2 rows
// run on any machine.
// The records an image's dump lists as sent messages, in the order sent, as the dump's hex.
std::vector<std::string> SentRecords(const std::string& dump) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while ((at = dump.find("sent message ", at)) != std::string::npos) {
    const std::size_t hexStart = dump.find("): ", at) + 3;
    const std::size_t hexEnd = dump.find('\n', hexStart);
    records.push_back(dump.substr(hexStart, hexEnd - hexStart));
    at = hexEnd;
  }
  return records;
}

// Whether a record's hex holds the number as the record stores it: UTF-16LE, on a byte boundary.
bool HoldsNumber(const std::string& recordHex, const std::string& number) {
  std::string hex;
  char unit[5];
  for (const char c : number) {
    std::snprintf(unit, sizeof unit, "%02x00", static_cast<unsigned char>(c));
    hex += unit;
  }
  for (std::size_t at = recordHex.find(hex); at != std::string::npos; at = recordHex.find(hex, at + 1)) {
    if (at % 2 == 0) {
      return true;
    }
  }
  return false;
}

TEST(HostProcessTest, EachRecipientOfAToGetsItsOwnMessage) {
  namespace fs = std::filesystem;
  struct Row {
    std::string to;
    std::vector<std::string> numbers;
  };
  const Row rows[] = {
      {"111; 222", {"111", "222"}},
      {"+420 777 123 456, +421 900 556 877", {"+420777123456", "+421900556877"}},
      // A comma inside a name does not part it from its number.
      {"Novák, Jan (+420 777 123 456)", {"+420777123456"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.to);
    const fs::path phones = fs::path(PrivateFolder()) / "to-phones";
    fs::remove_all(phones);
    fs::copy(fs::path(BuildFolder()) / "bin" / "phones", phones, fs::copy_options::recursive);
    const std::string environment = "VORSHELL_PHONES='" + phones.string() + "' ";
    const HostRun run = RunHost("sms --to '" + row.to + "' --text hi", environment);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> sent = SentRecords(RunHost("image dump '" + (phones / "demo-phone.vorphone").string() + "'").out);
    ASSERT_EQ(sent.size(), row.numbers.size()) << run.out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_TRUE(HoldsNumber(sent[i], row.numbers[i])) << row.numbers[i] << " in " << sent[i];
    }
  }
}

TEST(HostProcessTest, NarrowTextsReachTheModuleInTheLocalesCharacterSet) {
  namespace fs = std::filesystem;
  const fs::path phones = fs::path(PrivateFolder()) / "narrow-phones";
  fs::remove_all(phones);
  fs::copy(fs::path(BuildFolder()) / "bin" / "phones", phones, fs::copy_options::recursive);
  const fs::path application = fs::path(PrivateFolder()) / "narrow-apps";
  fs::create_directories(application);
  const char* testData = std::getenv("VORSHELL_TEST_DATA");
  ASSERT_NE(testData, nullptr) << "run under ctest";
  const std::string jad = ReadFile(std::string(testData) + "/src/dialogs/testdata/DemoGame.jad");
  ASSERT_FALSE(jad.empty());

  struct Case {
    std::string locale;
    std::string file;
    bool installed;
  };
  const Case cases[] = {
      {"sk_SK.ISO-8859-2", "Hra Kováč.jad", true},
      {"de_DE.ISO-8859-1", "Jörg Weißmann.jad", true},
      {"C.UTF-8", "Hra 日本 😀.jad", true},
      // The C locale counts as UTF-8 for the device library, so the name arrives whole.
      {"C", "Šárka.jad", true},
      {"sk_SK.ISO-8859-2", "Hra 5 €.jad", false},
      {"de_DE.ISO-8859-1", "Ľubomír Lukáč.jad", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + ": " + c.file);
    const fs::path file = application / c.file;
    std::ofstream(file) << jad;
    const HostRun run = RunHost("install --narrow '" + file.string() + "'",
                                "LC_ALL=" + c.locale + " VORSHELL_PHONES='" + phones.string() + "' ");
    const HostRun dump = RunHost("image dump '" + (phones / "demo-phone.vorphone").string() + "'");
    const bool listed = dump.out.find(": " + c.file + " (jad") != std::string::npos;
    if (c.installed) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_NE(run.out.find(": 0 ("), std::string::npos) << run.out;
      EXPECT_TRUE(listed) << dump.out;
      continue;
    }
    const std::string charset = c.locale.substr(c.locale.find('.') + 1);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find("FILE \"" + file.string() + "\" has no form in the locale's character set (" + charset + ")"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(listed) << "nothing may be installed under another name";
  }
}

TEST(HostProcessTest, EveryNarrowCommandRefusesATextTheLocaleCannotHold) {
  const std::string latin2 = "LC_ALL=sk_SK.ISO-8859-2 ";
  const std::string message = "has no form in the locale's character set (ISO-8859-2)";
  const char* commands[] = {
      "dial --narrow --name 'Ωmega' --number 123",
      "sms --narrow --to 123 --text 'price: 5 €'",
      "sms --narrow --to 123 --to '٣٣' --text hi",
      "open --narrow --source 1 '\\%FSROOT%\\€.txt'",
      "open --narrow --verb 'ōpen' /tmp/file.txt",
      "browse --narrow --path '/tmp/€' --accept",
  };
  for (const char* words : commands) {
    const HostRun run = RunHost(words, latin2);
    EXPECT_EQ(run.status, 2) << words << ": " << run.out;
    EXPECT_NE(run.err.find(message), std::string::npos) << words << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << words << ": nothing was called, so no result: " << run.out;
  }
}

}  // namespace
