// The image tool: descriptions, the commands and their exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageCommand.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/host/image/ImageReport.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "tests/suite/vormina/TestPhones.h"

namespace {

// Runs the tool inside the test process with "vorimage" as argv[0] and returns its exit code: 0
// for success, 1 when the work itself fails, 2 when the command line is refused. The name is
// inserted before any pointer is taken, because inserting moves the strings. args is a copy that
// lives until the return, so the pointers stay valid during the call. No null pointer closes argv;
// argc alone gives its length.
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), "vorimage");
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  return RunImageCommand(static_cast<int>(argv.size()), argv.data());
}

// Reads in binary mode so that bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// "d" is the name given to the parser, and it opens each message, followed by the line where one
// is known. The unknown parent is reported for the source as a whole, without a line. 70000 is
// refused both as a stream number and as a word, since neither goes beyond 16 bits. "-f" and " f"
// have an even length, so it is the check of the digits that catches them.
TEST(ImageDescriptionTest, MistakesAreReportedWithTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"label \"x\"", "d:1: \"label\" must follow a source line"},
      {"source a\n  label \"open", "d:2: a quoted text is not closed"},
      {"source a\n  class SRCCLASS_CALLLIST", "d:2: class SRCCLASS_CALLLIST belongs to capability 1024"},
      {"source a\n  capability 256\n  stream 0 hex 00", "d:3: stream must follow a class line"},
      {"source a\n  capability 256\n  class 0x01008000\n  stream 70000 hex 00", "d:4: stream takes a number"},
      {"source a\n  capability 256\n  class 0x01008000\n  param 5 words 70000", "d:4: \"70000\" is not a number"},
      {"source a\n  capability 256\n  class 0x01008000\n  stream 1 hex abc", "d:4: hex needs an even number"},
      {"source a\n  parent b", "d: source \"a\" names an unknown parent \"b\""},
      {"source a\nsource a", "d:2: source \"a\" is described twice"},
      {"source a\n  frobnicate", "d:2: unknown directive \"frobnicate\""},
      // Only digits make a number: what strtoull would also take reads as another value.
      {"source a\n  state +1", "d:2: state takes one 32-bit number"},
      {"source a\n  platform \" 1\"", "d:2: platform takes one 32-bit number"},
      {"source a\n  capability 0x", "d:2: capability takes a number"},
      {"source a\n  capability 256\n  class 0x01008000\n  stream 0 hex -f", "d:4: \"-f\" is not a hex byte"},
      {"source a\n  capability 256\n  class 0x01008000\n  stream 0 hex \" f\"", "d:4: \" f\" is not a hex byte"},
  };
  for (const auto& c : cases) {
    SImageDescription description;
    std::string error;
    EXPECT_EQ(ParseImageDescription(c.text, "d", &description, &error), ERROR_INVALID_DATA) << c.text;
    // rfind from position 0 tests for a prefix, so a message may go on after the expected part.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
}

// Covers how each value type is stored. 0xBEEF as a word becomes EF BE, and "é" in a wstring
// becomes E9 00. A wstring ends with a 16-bit zero, whereas text adds no terminator: the 00 after
// the text in stream 3 comes from the "more hex" line, which appends to the stream before it.
TEST(ImageDescriptionTest, ValuesBecomeLittleEndianBytes) {
  SImageDescription description;
  std::string error;
  ASSERT_EQ(ParseImageDescription(R"(source a  # the phone
  capability 256
  class SRCCLASS_PHONEBOOKME
    param SRCPARAM_NAMELENGTH u32 0x01020304
    param 1 words 1 0xBEEF
    param 2 wstring "Aé"
    param 3 dwords 010 0X1f
    stream 3 text "say ""hi"" \n"
    more hex 00 ff
)",
                                  "d", &description, &error),
            0u)
      << error;
  const SDescribedClass& klass = description.sources.at(0).classes.at(0);
  EXPECT_EQ(klass.params.at(SRCPARAM_NAMELENGTH), (std::vector<BYTE>{4, 3, 2, 1}));
  EXPECT_EQ(klass.params.at(1), (std::vector<BYTE>{1, 0, 0xEF, 0xBE}));
  EXPECT_EQ(klass.params.at(2), (std::vector<BYTE>{'A', 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(klass.params.at(3), (std::vector<BYTE>{10, 0, 0, 0, 0x1F, 0, 0, 0})) << "a leading 0 is not octal";
  // The doubled quotes of the description become single ones. The raw string keeps \n as a
  // backslash and an n, and the parser does not turn them into a line break either.
  const std::string text = "say \"hi\" \\n";
  std::vector<BYTE> stream(text.begin(), text.end());
  stream.push_back(0);
  stream.push_back(0xFF);
  EXPECT_EQ(klass.streams.at(3), stream);
}

// Lines put together from the description's own words in any order: each either parses or
// is refused with a line number, nothing else.
TEST(ImageDescriptionTest, ArbitraryLinesAreParsedOrRefusedWithALine) {
  const char* words[] = {"source", "a", "b", "parent", "uid", "1", "0x10", "label", "\"x y\"", "\"", "class",
                         "SRCCLASS_PHONEBOOKME", "capability", "256", "param", "stream", "u32", "words", "hex", "0f",
                         "text", "wstring", "more", "file", "folder", "\\a\\b", "\\..", "ussd", "setting", "#",
                         "70000", "-1", "0xFFFFFFFFF"};
  // A fixed seed gives the same 3000 texts in each run, so a failing round can be repeated.
  std::uint32_t state = 99;
  auto pick = [&] {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, and the modulo operations below
    // depend on them, so the lowest eight are dropped. The unsigned arithmetic wraps at 32 bits by
    // definition.
    return (state >> 8);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Between one and six lines, each with one to six words, are enough for both nested directives
    // and broken ones.
    const unsigned lines = pick() % 6 + 1;
    for (unsigned line = 0; line < lines; ++line) {
      const unsigned count = pick() % 6 + 1;
      for (unsigned i = 0; i < count; ++i) {
        text += words[pick() % (sizeof words / sizeof words[0])];
        text += ' ';
      }
      text += '\n';
    }
    SImageDescription description;
    std::string error;
    const DWORD code = ParseImageDescription(text, "r", &description, &error);
    // A text that parses needs no further check. For a refused one only the prefix "r:" is
    // required, which also admits the message about an unknown parent, as that has no line number.
    if (code != 0) {
      ASSERT_EQ(code, ERROR_INVALID_DATA);
      ASSERT_EQ(error.rfind("r:", 0), 0u) << error;
    }
  }
}

// A path is a file or a folder, compared without regard to ASCII case as the image compares
// it: a description that makes it both is refused, and no image appears.
TEST(ImageDescriptionTest, APathThatIsAFileAndAFolderIsRefused) {
  // The conflict is found in either order: in the first case the file \box comes after an entry
  // below it, in the second the file comes first. The third case reaches a file two levels up, and
  // its message spells the file as the lower path does, "\notes" and not "\Notes".
  const struct {
    const char* files;
    const char* message;
  } cases[] = {
      {"  folder \\box\n  file \\box\\item text \"in\"\n  file \\box text \"now a file\"\n",
       "\"\\box\" is described as a file and as a folder"},
      {"  file \\notes text \"a file\"\n  file \\notes\\inside text \"below\"\n",
       "\"\\notes\\inside\" lies below \"\\notes\", which is a file"},
      {"  file \\Notes text \"a file\"\n  folder \\notes\\deeper\\still\n",
       "\"\\notes\\deeper\\still\" lies below \"\\notes\", which is a file"},
      {"  file \\a text \"x\"\n  folder \\A\n", "\"\\A\" is described as a file and as a folder"},
  };
  CTestPhones phones;
  for (const auto& c : cases) {
    SImageDescription description;
    std::string error;
    // The parser accepts these descriptions; it is BuildImage that compares the paths with each
    // other and refuses.
    ASSERT_EQ(ParseImageDescription(std::string("source a\n") + c.files, "d", &description, &error), 0u) << error;
    const std::string image = phones.Folder() + "/refused.vorphone";
    EXPECT_EQ(BuildImage(description, image, false, &error), ERROR_INVALID_DATA) << c.files;
    EXPECT_EQ(error, c.message);
    // All cases use the same image path, so each must leave nothing behind for the next one as
    // well.
    std::ifstream built(image);
    EXPECT_FALSE(built.good()) << c.files;
  }
}

TEST(ImageDescriptionTest, FoldersAreFoundAgainWhateverTheCaseOfTheirName) {
  SImageDescription description;
  std::string error;
  ASSERT_EQ(ParseImageDescription("source a\n  folder \\Music\n  file \\music\\song.mp3 hex 00\n"
                                  "  file \\MUSIC\\other.mp3 hex 01\n",
                                  "d", &description, &error),
            0u)
      << error;
  CTestPhones phones;
  const std::string path = phones.Folder() + "/folders.vorphone";
  ASSERT_EQ(BuildImage(description, path, false, &error), 0u) << error;
  std::unique_ptr<CPhoneImage> image;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(path, &image, &message), 0u) << message;
  // Declared after the image, so it is destroyed before the image whose database it was prepared
  // on.
  CSqliteStatement query;
  ASSERT_EQ(image->Db().Prepare("SELECT path, parent FROM files ORDER BY path", query), 0u);
  std::vector<std::string> rows;
  bool hasRow = false;
  // The loop also ends when a step fails; the rows are then too few and the comparison below
  // reports it.
  while (query.Step(&hasRow) == 0 && hasRow) {
    rows.push_back(query.ColumnText(0) + " in " + query.ColumnText(1));
  }
  // One folder, under the name it was described with; the files stand in it.
  EXPECT_EQ(rows, (std::vector<std::string>{"\\Music in \\", "\\MUSIC\\other.mp3 in \\MUSIC",
                                            "\\music\\song.mp3 in \\music"}));
}

// Each test has its own CTestPhones, whose folder holds the images and the local files the test
// writes.
class ImageToolTest : public ::testing::Test {
protected:
  CTestPhones m_phones;
};

// Follows the sample descriptions from text to image and on to the dump and the listing, so a
// change to a sample's labels, capabilities or files has to be matched here.
TEST_F(ImageToolTest, SampleDescriptionsBuildImagesThatDumpWhatTheyDescribe) {
  const char* data = std::getenv("VORSHELL_TEST_DATA");
  // Checked before use, because building a std::string from a null pointer is undefined.
  ASSERT_NE(data, nullptr);
  const std::string samples = std::string(data) + "/../samples/phones";
  const std::string image = m_phones.Folder() + "/demo.vorphone";
  ASSERT_EQ(RunTool({"create", samples + "/demo-phone.txt", image}), 0);
  ASSERT_EQ(RunTool({"create", samples + "/backup-phone.txt", m_phones.Folder() + "/backup.vorphone"}), 0);

  std::unique_ptr<CPhoneImage> opened;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(image, &opened, &message), 0u) << message;
  std::ostringstream dump;
  ASSERT_EQ(DumpImage(*opened, dump), 0u);
  // Each piece is searched for on its own, so neither the order of the dump nor what stands
  // between the pieces is tested.
  for (const char* expected : {"source phone: \"Demo Phone\"", "unique id: type 1", "source sim: \"Demo SIM\"",
                               "unique id: type 4", "parent: phone", "capabilities: 256 512 1024 1792 2560 3072",
                               "class 0x02000001 SRCCLASS_SMSOUTBOX", "param 0x02000002 = u32 160",
                               "folder \\%FSROOT%", "folder \\%EXTERNALROOT%", "file \\%FSROOT%\\Pictures\\logo.png (74 bytes)",
                               "ussd *101# ->"}) {
    EXPECT_NE(dump.str().find(expected), std::string::npos) << expected;
  }
  std::ostringstream list;
  std::ostringstream errors;
  // The source id is not fixed, so the regular expression below accepts any number without a
  // leading zero.
  ASSERT_TRUE(ListImages(m_phones.Folder(), list, errors));
  // The phones folder's sources with the ids --source takes, and capabilities by name.
  EXPECT_TRUE(std::regex_search(
      list.str(), std::regex("\n  source [1-9][0-9]* backup: \"Backup of Old Phone\", unique id type 0, can: "
                             "phonebook, SMS, files\n")))
      << list.str();
  // Another folder's images are no sources, so there is no id to show.
  const std::string otherFolder = m_phones.Folder() + "/elsewhere";
  // Made only after the first listing. The copied image is the same file, so the different output
  // comes from the folder it stands in.
  std::filesystem::create_directory(otherFolder);
  std::filesystem::copy_file(m_phones.Folder() + "/backup.vorphone", otherFolder + "/backup.vorphone");
  std::ostringstream other;
  ASSERT_TRUE(ListImages(otherFolder, other, errors));
  EXPECT_EQ(other.str(),
            "backup.vorphone\n  backup: \"Backup of Old Phone\", unique id type 0, can: phonebook, SMS, files\n");
  EXPECT_EQ(errors.str(), "");
}

// Walks one image through a first build, a refused second build and a failed replacement,
// comparing its bytes with the first result after each attempt.
TEST_F(ImageToolTest, CreateNeverOverwritesUnlessAskedAndLeavesNoHalfImage) {
  const std::string description = m_phones.Folder() + "/d.txt";
  const std::string image = m_phones.Folder() + "/x.vorphone";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // tool reads it.
  std::ofstream(description) << "source a\n  label \"First\"\n";
  ASSERT_EQ(RunTool({"create", description, image}), 0);
  const std::string first = ReadFile(image);
  std::ofstream(description, std::ios::trunc) << "source a\n  label \"Second\"\n";
  EXPECT_EQ(RunTool({"create", description, image}), 1);
  EXPECT_EQ(ReadFile(image), first);
  // The path with ".." makes this build fail although --replace would allow overwriting, which is
  // the case where the old image could be lost.
  std::ofstream(description, std::ios::trunc) << "source a\n  file \\..\\x text \"y\"\n";
  EXPECT_EQ(RunTool({"create", description, image, "--replace"}), 1);
  EXPECT_EQ(ReadFile(image), first) << "a failed build does not touch the old image";
  // A failed build must not leave its ".partial" file next to the image.
  std::ifstream partial(image + ".partial");
  EXPECT_FALSE(partial.good());
  // A missing argument and an unknown command are usage errors and give 2, unlike the failed
  // builds above, which give 1.
  EXPECT_EQ(RunTool({"create", description}), 2);
  EXPECT_EQ(RunTool({"frobnicate"}), 2);
}

TEST_F(ImageToolTest, SetPutAndGetChangeTheImage) {
  const std::string image = m_phones.AddImage("t", kTestPhoneDescription);
  ASSERT_EQ(RunTool({"set", image, "call.dial_ms", "250"}), 0);
  const std::string local = m_phones.Folder() + "/in.bin";
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once. Its ten bytes are 0, 1, 2, a blank and "binary".
  std::ofstream(local, std::ios::binary) << std::string("\0\1\2 binary", 10);
  ASSERT_EQ(RunTool({"put", image, "\\%FSROOT%\\in.bin", local}), 0);
  // The target's folder must already exist in the image, and a path with ".." is refused; both
  // count as failed work, not as wrong usage.
  EXPECT_EQ(RunTool({"put", image, "\\missing\\in.bin", local}), 1);
  EXPECT_EQ(RunTool({"put", image, "\\%FSROOT%\\..\\x", local}), 1);
  ASSERT_EQ(RunTool({"get", image, "\\%FSROOT%\\in.bin", m_phones.Folder() + "/out.bin"}), 0);
  EXPECT_EQ(ReadFile(m_phones.Folder() + "/out.bin"), std::string("\0\1\2 binary", 10));
  EXPECT_EQ(RunTool({"get", image, "\\%FSROOT%\\none", m_phones.Folder() + "/none"}), 1);

  std::unique_ptr<CPhoneImage> opened;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(image, &opened, &message), 0u);
  // The default of 0 differs from the stored 250, so the value must come from the image.
  EXPECT_EQ(opened->GetSettingInt("call.dial_ms", 0), 250);
  EXPECT_EQ(RunTool({"ring", image, "123", "nosuchsource"}), 1);
  // The ten bytes written above are a file that exists but is no image.
  EXPECT_EQ(RunTool({"dump", m_phones.Folder() + "/in.bin"}), 1);
}

// The simulation would read a mistyped name or a value that is no whole number as "unset" and
// quietly use its default, so such a setting is refused before the image is touched.
TEST_F(ImageToolTest, SetRefusesUnknownNamesAndValuesThatAreNoMilliseconds) {
  const std::string image = m_phones.AddImage("t", kTestPhoneDescription);
  ASSERT_EQ(RunTool({"set", image, "call.ring_ms", "700"}), 0);
  // Taken after a successful set, so the later comparison covers an image that already holds a
  // value for call.ring_ms.
  const std::string before = ReadFile(image);
  // Names must match exactly, including their case. A value may hold digits only: a sign, a
  // fraction, a hex prefix, a trailing blank and an empty text are refused, and so are twenty
  // nines, which exceed even 64 bits.
  const struct {
    const char* name;
    const char* value;
  } refused[] = {
      {"call.dial", "250"},       {"CALL.DIAL_MS", "250"},   {"", "1"},
      {"call.ring_ms", "abc"},    {"call.ring_ms", "-5"},    {"call.ring_ms", "1.5"},
      {"call.ring_ms", ""},       {"call.ring_ms", "0x10"},  {"call.ring_ms", "12 "},
      {"call.ring_ms", "99999999999999999999"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(RunTool({"set", image, c.name, c.value}), 2) << c.name << " = " << c.value;
  }
  // Comparing the whole file shows that no refused call wrote to the image, not merely that the
  // setting kept its value.
  EXPECT_EQ(ReadFile(image), before);
  // Zero is a valid duration for each of the four names, so it must not be taken for a missing or
  // unreadable value.
  for (const char* name : {"call.dial_ms", "call.connect_ms", "call.ring_ms", "call.active_ms"}) {
    EXPECT_EQ(RunTool({"set", image, name, "0"}), 0) << name;
  }
}

}  // namespace
