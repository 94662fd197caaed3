// The texts the host hands to the narrow exports: the command line's UTF-8 in the locale's
// character set, and back for printing.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/CodePage.h"
#include "suite/host/commands/CommandText.h"

namespace {

// The character set the module's narrow exports use, for the length of one test.
class NarrowTextTest : public ::testing::Test {
protected:
  void TearDown() override { SetAnsiCharset(""); }
};

TEST_F(NarrowTextTest, TextsBecomeTheLocalesBytesOrAClearError) {
  struct Case {
    const char* charset;
    std::string utf8;
    bool convertible;
    std::string narrow;  // when convertible
  };
  const Case cases[] = {
      {"UTF-8", "Kováčová", true, "Kováčová"},
      {"UTF-8", "日本 😀", true, "日本 😀"},
      {"UTF-8", "", true, ""},
      {"ISO-8859-2", "Kováčová", true, "Kov\xE1\xE8ov\xE1"},
      {"ISO-8859-2", "Jörg Weißmann", true, "J\xF6rg Wei\xDFmann"},
      {"ISO-8859-2", "+421 900 556 877#", true, "+421 900 556 877#"},
      {"ISO-8859-2", "5 €", false, ""},
      {"ISO-8859-2", "Hélène 😀", false, ""},
      {"EUC-JP", "日本", true, "\xC6\xFC\xCB\xDC"},
      {"ANSI_X3.4-1968", "Grace O'Brien", true, "Grace O'Brien"},
      {"ANSI_X3.4-1968", "Šárka", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ": " + c.utf8);
    SetAnsiCharset(c.charset);
    std::string narrow = "left over";
    std::string error;
    ASSERT_EQ(ToNarrow("--name", c.utf8, narrow, &error), c.convertible) << error;
    if (!c.convertible) {
      EXPECT_EQ(error, "--name \"" + c.utf8 + "\" has no form in the locale's character set (" + c.charset + ")");
      EXPECT_EQ(narrow.find('?'), std::string::npos) << "no silent replacement";
      continue;
    }
    EXPECT_EQ(narrow, c.narrow);
    EXPECT_EQ(FromNarrow(narrow), c.utf8) << "printed back as the user wrote it";
  }
}

TEST_F(NarrowTextTest, BytesThatAreNotUtf8AreRefusedNotPassedOn) {
  for (const char* charset : {"UTF-8", "ISO-8859-2"}) {
    SetAnsiCharset(charset);
    std::string narrow;
    std::string error;
    EXPECT_FALSE(ToNarrow("FILE", "Kov\xE1\xE8ov\xE1", narrow, &error)) << charset;
    EXPECT_EQ(error, "FILE \"Kov\\xE1\\xE8ov\\xE1\" is not UTF-8 text") << charset;
  }
}

TEST_F(NarrowTextTest, BytesTheCharacterSetDoesNotHoldArePrintedEscaped) {
  SetAnsiCharset("UTF-8");
  EXPECT_EQ(FromNarrow("a\xFF" "b\xC3"), "a\\xFFb\\xC3");
  SetAnsiCharset("ISO-8859-2");
  EXPECT_EQ(FromNarrow("\xA9\xE1rka"), "Šárka");
}

TEST_F(NarrowTextTest, AFullBufferEndsOnAWholeCharacter) {
  struct Case {
    const char* charset;
    std::string utf8;
    std::size_t capacity;
    std::string kept;  // UTF-8
  };
  const Case cases[] = {
      {"UTF-8", "čččč", 4, "č"},        // 3 bytes of room: one 2-byte character
      {"UTF-8", "a😀", 5, "a"},          // the 4-byte character does not fit whole
      {"EUC-JP", "日本語", 6, "日本"},   // 5 bytes of room: two 2-byte characters
      {"ISO-8859-2", "čččč", 4, "ččč"},  // one byte each
      {"UTF-8", "ab", 3, "ab"},
      {"UTF-8", "ab", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ": " + c.utf8 + " in " + std::to_string(c.capacity));
    SetAnsiCharset(c.charset);
    std::string narrow;
    ASSERT_TRUE(ToNarrow("--name", c.utf8, narrow, nullptr));
    std::string buffer(c.capacity + 1, '\x7F');  // one guard byte after the buffer
    CopyNarrowToBuffer(narrow, buffer.data(), c.capacity);
    EXPECT_EQ(NarrowFromBuffer(buffer.data(), c.capacity), c.kept);
    EXPECT_EQ(buffer.back(), '\x7F') << "wrote past the buffer";
  }
}

}  // namespace
