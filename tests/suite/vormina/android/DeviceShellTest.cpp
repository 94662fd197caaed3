// Quoting for the phone's shell, checked with a real POSIX sh: whatever an argument holds,
// sh must see exactly that one word, and nothing in it may run.
#include "suite/vormina/android/DeviceShell.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "suite/vormina/android/CAdbRunner.h"

namespace {

// The words sh makes of a command line, each as printf prints it, NUL-terminated.
std::string WordsSeenBySh(const std::string& line) {
  // CAdbRunner runs any program with an argument vector; sh stands in for the phone's here.
  CAdbRunner sh("/bin/sh");
  SAdbResult result;
  EXPECT_EQ(sh.Run({"-c", "printf '%s\\0' " + line}, 5000, result), 0u);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

const std::vector<std::string> kHostileNames = {
    "plain.txt",
    "with space.txt",
    "it's.txt",
    "'",
    "''",
    "\"double\"",
    "semi;colon; echo BROKE",
    "$(echo BROKE)",
    "`echo BROKE`",
    "$HOME",
    "${HOME}",
    "a\nb; echo BROKE",
    "tab\there",
    "back\\slash\\",
    "*",
    "?x[ab]",
    "~user",
    "#comment",
    "a|b&c>d<e",
    "(sub)",
    "{a,b}",
    "-rf",
    "",
    "\xC5\xA0\xC3\xA1rka \xF0\x9F\x98\x80.jpg",
};

TEST(DeviceShell, EveryArgumentStaysOneWordWhateverItHolds) {
  for (const std::string& name : kHostileNames) {
    const std::string quoted = QuoteForDeviceShell(name);
    EXPECT_EQ(WordsSeenBySh(quoted), name + std::string(1, '\0')) << "argument: " << name << "\nquoted: " << quoted;
  }
}

TEST(DeviceShell, ACommandKeepsItsWordsApart) {
  const std::string line = DeviceCommand({"mv", "--", "/sdcard/a b;c", "/sdcard/$(x)'y"});
  static constexpr char kWords[] = "mv\0--\0/sdcard/a b;c\0/sdcard/$(x)'y\0";
  EXPECT_EQ(WordsSeenBySh(line), std::string(kWords, sizeof kWords - 1));
}

TEST(DeviceShell, PlainWordsAreLeftAsTheyAre) {
  EXPECT_EQ(QuoteForDeviceShell("content://com.android.contacts/data"), "content://com.android.contacts/data");
  EXPECT_EQ(QuoteForDeviceShell("_id:raw_contact_id:data1"), "_id:raw_contact_id:data1");
  EXPECT_EQ(QuoteForDeviceShell("a b"), "'a b'");
  EXPECT_EQ(QuoteForDeviceShell("it's"), "'it'\\''s'");
  EXPECT_EQ(QuoteForDeviceShell(""), "''");
}

}  // namespace
