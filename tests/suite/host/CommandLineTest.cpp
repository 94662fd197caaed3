/*
 * Checks the host's command-line parser and its number reader. Parse runs a word list through
 * CCommandLine with two options that take a value, source and to, and one flag, narrow; the tests
 * then compare the values, the leftover words or the exact error text.
 */
#include "suite/host/CCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  bool ok = false;
  std::string error;
  CCommandLine line;
};

// No program name goes in front: the first word is already an argument. The pointers in argv lead
// into words, which lives only as long as this call.
Parsed Parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  Parsed parsed;
  parsed.ok = parsed.line.Parse(static_cast<int>(argv.size()), argv.data(), {"source", "to"}, {"narrow"}, &parsed.error);
  return parsed;
}

TEST(CommandLineTest, OptionsFlagsAndWords) {
  // The option to appears in both spellings, with an equals sign and as two words, and its values
  // must keep their order.
  const Parsed parsed = Parse({"file.txt", "--source", "7", "--to=+420", "--narrow", "--to", "123", "--", "--narrow"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.line.Value("source"), "7");
  EXPECT_EQ(parsed.line.Values("to"), (std::vector<std::string>{"+420", "123"}));
  EXPECT_TRUE(parsed.line.Has("narrow"));
  EXPECT_FALSE(parsed.line.Has("monitor"));
  EXPECT_EQ(parsed.line.Words(), (std::vector<std::string>{"file.txt", "--narrow"})) << "-- ends the options";
}

TEST(CommandLineTest, MistakesAreReported) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const Case cases[] = {
      {{"--sorce", "7"}, "unknown option --sorce"},
      {{"--source"}, "--source needs a value"},
      {{"--narrow=yes"}, "--narrow takes no value"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.words);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(CommandLineTest, NumbersAreDecimalOrHexAndFitIn32Bits) {
  struct Case {
    std::string text;
    bool ok;
    DWORD value;
  };
  // 4294967295 is the largest value that fits; one more must be refused, not wrapped round to 0.
  const Case cases[] = {{"0", true, 0},           {"42", true, 42},         {"0x1F", true, 31},
                        {"4294967295", true, 0xFFFFFFFF}, {"4294967296", false, 0}, {"-1", false, 0},
                        {"12abc", false, 0},      {"", false, 0},           {" 5", false, 0}};
  for (const Case& c : cases) {
    DWORD value = 0;
    EXPECT_EQ(ParseNumber(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
