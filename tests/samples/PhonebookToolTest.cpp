// vorphonebook run as the build runs it: filling a phonebook class of an image made by the
// image tool, refusing what it must not write, and dumping what a class holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "tests/samples/ToolRun.h"

namespace {

// Input for vorimage create, with three classes for three situations: an empty one that can be
// filled, one whose disabled operations make it read-only, and one that already holds a damaged
// stream. The field lists matter too: no class has a fax field, which a test below relies on.
constexpr char kDescription[] =
    "source phone\n"
    "  uid 1 0x00000001\n"
    "  label \"Test Phone\"\n"
    "  capability 256\n"
    "  class SRCCLASS_PHONEBOOKME\n"
    "    param SRCPARAM_NAMELENGTH u32 20\n"
    "    param SRCPARAM_EMPTYITEMS u32 1\n"
    "    param SRCPARAM_PBNFORMAT2 words 1 2 0x0201 20 0x0202 20  2 2 0x0103 20 0x0102 20\n"
    "  class SRCCLASS_PHONEBOOKSIM\n"
    "    param SRCPARAM_DISABLEDOPS u32 3\n"
    "    param SRCPARAM_PBNFORMAT2 words 1 1 0x0101 20\n"
    "  class SRCCLASS_PHONEBOOKMEDIALED\n"
    // Label length 5, but only two code units follow.
    "    stream 0 hex 01000000 05000000 41004200\n";

// Eight lines that make three positions: a contact, an empty one and another contact, so streams 0
// to 2 with indexes 1 to 3. Tests that append to this text count lines from here, so a line added
// or removed changes the line numbers they expect.
constexpr char kBook[] =
    "contact \"Žofie Nováková\"\n"
    "  first Žofie\n"
    "  last Nováková\n"
    "  home \"2 1234 5678\"\n"
    "  mobile \"+420 603 123 456\" default\n"
    "empty\n"
    "contact \"O'Brien Grace\"\n"
    "  mobile \"+44 7700 900645\"\n";

// Gives each test its own scratch folder with a freshly made image, so a fill in one test is not
// seen by another. The tools run through RunTool, and the tests judge them by exit status and text
// output alone.
class PhonebookTool : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_folder.Path().empty());
    // The image gets a folder of its own, because this path is passed as --phones while the
    // description and the books are written one level above it.
    m_phones = m_folder.Path() + "/phones";
    std::filesystem::create_directory(m_phones);
    m_image = m_phones + "/test.vorphone";
    const SToolRun made = RunTool("vorimage", {"create", m_folder.Write("test.txt", kDescription), m_image});
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a missing
    // image.
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // Writes the book to book.txt again on each call and returns the run unchecked, since some tests
  // expect a refusal. The --unlock option has to go in before the file name is added.
  SToolRun Fill(const std::string& classText, const std::string& book, bool unlock = false) {
    std::vector<std::string> words{"fill", "--phones", m_phones, "--source", "Test Phone", "--class", classText};
    if (unlock) {
      words.push_back("--unlock");
    }
    words.push_back(m_folder.Write("book.txt", book));
    return RunTool("vorphonebook", words);
  }
  // An empty phones stands for m_phones, because a default argument cannot name a non-static
  // member.
  SToolRun Dump(const std::string& classText, const std::string& phones = {}) {
    return RunTool("vorphonebook",
                   {"dump", "--phones", phones.empty() ? m_phones : phones, "--source", "Test Phone", "--class", classText});
  }

  CScratchFolder m_folder;
  std::string m_phones;
  std::string m_image;
};

TEST_F(PhonebookTool, FillWritesEveryEntryAndDumpShowsThem) {
  const SToolRun filled = Fill("SRCCLASS_PHONEBOOKME", kBook);
  ASSERT_EQ(filled.status, 0) << filled.err;
  EXPECT_NE(filled.out.find("3 entries written into SRCCLASS_PHONEBOOKME"), std::string::npos) << filled.out;
  EXPECT_NE(filled.out.find("indexes 1 to 3"), std::string::npos) << filled.out;

  // The class is given by number here and by name in the fill; the dump prints the name, which
  // shows that both select the same class.
  const SToolRun dumped = Dump("0x01008000");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  // Pieces that must appear somewhere in the dump; their order is not checked. Numbers lose their
  // spaces, so "2 1234 5678" becomes 212345678 with type 0x81, while the one with a leading +
  // keeps it and gets 0x91. The line break after 0x81 also proves that the home number is not
  // marked as default.
  const std::string expected[] = {
      "SRCCLASS_PHONEBOOKME: 3 streams\n",
      "stream 0  index 1  label \"Žofie Nováková\"",
      "  PBN_TYPE_FIRST_NAME  \"Žofie\"\n",
      "  PBN_TYPE_LAST_NAME  \"Nováková\"\n",
      "  PBN_TYPE_HOME  \"212345678\"  number type 0x81\n",
      "  PBN_TYPE_MOBILE  \"+420603123456\"  number type 0x91  default\n",
      "stream 1  index 2  empty  4 bytes\n",
      "stream 2  index 3  label \"O'Brien Grace\"",
      "3 streams: 2 entries, 1 empty, 0 damaged, 0 with unknown data\n",
  };
  for (const std::string& line : expected) {
    EXPECT_NE(dumped.out.find(line), std::string::npos) << line << "\nin\n" << dumped.out;
  }
}

// The device library keeps its write-ahead log until the process ends; the tool folds it into
// the image, so the image file alone holds the entries.
TEST_F(PhonebookTool, TheImageFileAloneHoldsTheFilledEntries) {
  ASSERT_EQ(Fill("SRCCLASS_PHONEBOOKME", kBook).status, 0);
  const std::string copy = m_folder.Path() + "/copy";
  std::filesystem::create_directory(copy);
  // Only the image is copied, without a log file beside it, so entries that were still in the log
  // would be missing from the dump of the copy.
  std::filesystem::copy_file(m_image, copy + "/test.vorphone");
  const SToolRun dumped = Dump("SRCCLASS_PHONEBOOKME", copy);
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("3 streams: 2 entries, 1 empty"), std::string::npos) << dumped.out;
}

TEST_F(PhonebookTool, AClassWithStreamsIsNotFilledAgain) {
  ASSERT_EQ(Fill("SRCCLASS_PHONEBOOKME", kBook).status, 0);
  const SToolRun again = Fill("SRCCLASS_PHONEBOOKME", "contact Other\n  mobile 1\n");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("SRCCLASS_PHONEBOOKME holds 3 streams already"), std::string::npos) << again.err;
  // The first book's label is still there, so the refused fill has replaced nothing.
  EXPECT_NE(Dump("SRCCLASS_PHONEBOOKME").out.find("label \"Žofie Nováková\""), std::string::npos);
}

TEST_F(PhonebookTool, AnEntryThatDoesNotFitLeavesTheClassEmpty) {
  const SToolRun filled = Fill("SRCCLASS_PHONEBOOKME", std::string(kBook) + "contact Fax\n  fax 123\n");
  EXPECT_EQ(filled.status, 1);
  EXPECT_NE(filled.err.find("book.txt: line 10: the class holds no PBN_TYPE_FAX (SRCCLASS_PHONEBOOKME)"),
            std::string::npos)
      << filled.err;
  // The three positions before the fax entry would have fitted, yet none is stored: a fill writes
  // the whole book or nothing.
  const SToolRun dumped = Dump("SRCCLASS_PHONEBOOKME");
  EXPECT_NE(dumped.out.find("SRCCLASS_PHONEBOOKME: 0 streams"), std::string::npos) << dumped.out;
}

TEST_F(PhonebookTool, AReadOnlyClassIsFilledOnlyWhenUnlockedAndStaysReadOnly) {
  const std::string book = "contact Máma\n  number \"+420 603 218 447\"\n";
  const SToolRun refused = Fill("SRCCLASS_PHONEBOOKSIM", book);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("SRCCLASS_PHONEBOOKSIM is read-only; --unlock"), std::string::npos) << refused.err;
  // The refusal has to come before anything is written, so the class still has no streams.
  EXPECT_NE(Dump("SRCCLASS_PHONEBOOKSIM").out.find("0 streams"), std::string::npos);

  const SToolRun unlocked = Fill("SRCCLASS_PHONEBOOKSIM", book, true);
  ASSERT_EQ(unlocked.status, 0) << unlocked.err;
  EXPECT_NE(Dump("SRCCLASS_PHONEBOOKSIM").out.find("label \"Máma\""), std::string::npos);
  // Both bits are back as the description set them.
  const SToolRun image = RunTool("vorimage", {"dump", m_image});
  ASSERT_EQ(image.status, 0) << image.err;
  // The search for the parameter starts at the class name, so a match printed earlier in the dump
  // does not count. The 3 is the value the description gives SRCPARAM_DISABLEDOPS, which shows
  // that --unlock lifted the lock for the fill only.
  const std::size_t sim = image.out.find("SRCCLASS_PHONEBOOKSIM");
  ASSERT_NE(sim, std::string::npos) << image.out;
  EXPECT_NE(image.out.find("param 0xFFFF0008 = u32 3", sim), std::string::npos) << image.out;
}

TEST_F(PhonebookTool, DumpFlagsADamagedStream) {
  // The stream is 12 bytes long. 05000000 announces five code units, which need 10 bytes, but only
  // 4 remain: 4100 and 4200, shown as "AB". The dump still ends with status 0, and the stream
  // counts both as an entry and as damaged.
  const SToolRun dumped = Dump("SRCCLASS_PHONEBOOKMEDIALED");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("stream 0  index 1  label \"AB\"  12 bytes  damaged\n"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("1 streams: 1 entries, 0 empty, 1 damaged"), std::string::npos) << dumped.out;
}

TEST_F(PhonebookTool, FaultsOfTheWorkEndWithStatusOne) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // Faults met while doing the work: an unknown source or class, an unreadable file, a bad line.
  // The command lines themselves are well formed, which is why the status is 1 and not the 2 of
  // wrong use. The table has to be built inside the test, as it needs m_phones and writes bad.txt
  // into the scratch folder.
  const Case cases[] = {
      {{"dump", "--phones", m_phones, "--source", "No Such Phone", "--class", "0x01008000"},
       "no data source is labelled \"No Such Phone\""},
      {{"dump", "--phones", m_phones, "--source", "4000", "--class", "0x01008000"}, "there is no data source 4000"},
      {{"dump", "--phones", m_phones, "--source", "Test Phone", "--class", "SRCCLASS_PHONEBOOKMEMISSED"},
       "SRCCLASS_PHONEBOOKMEMISSED cannot be selected"},
      {{"fill", "--phones", m_phones, "--source", "Test Phone", "--class", "0x01008000", m_phones + "/none.txt"},
       "none.txt\" cannot be read"},
      {{"fill", "--phones", m_phones, "--source", "Test Phone", "--class", "0x01008000",
        m_folder.Write("bad.txt", "contact X\n  hobby chess\n")},
       "bad.txt:2: unknown field \"hobby\""},
  };
  for (const Case& c : cases) {
    const SToolRun run = RunTool("vorphonebook", c.words);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// A stream number the image cannot really hold (stream numbers are 16 bits) ends a dump with
// status 1 and a sentence; nothing is sized by the count it would give, and nothing aborts.
TEST_F(PhonebookTool, ADumpOfAClassWithAnImpossibleStreamNumberFailsInWords) {
  // 65536 is the first number that does not fit 16 bits; 4294967294 is 2^32 - 2, close to the top
  // of the 32-bit range.
  for (const char* number : {"65536", "4294967294"}) {
    SCOPED_TRACE(number);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_image.c_str(), &db), SQLITE_OK);
    // Written straight into the database because the numbers lie outside what the tool would
    // store. 16809984 is 0x01008000 in decimal, the number of SRCCLASS_PHONEBOOKME.
    const std::string insert = std::string("INSERT OR REPLACE INTO streams(source, class, stream, data) "
                                           "VALUES(1, 16809984, ") + number + ", x'00')";
    EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the tool runs, so the tool does not meet a connection of this process on the
    // same file.
    sqlite3_close(db);
    const SToolRun dumped = Dump("SRCCLASS_PHONEBOOKME");
    EXPECT_EQ(dumped.status, 1) << dumped.out << dumped.err;
    EXPECT_NE(dumped.err.find("cannot be counted"), std::string::npos) << dumped.err;
    ASSERT_EQ(sqlite3_open(m_image.c_str(), &db), SQLITE_OK);
    // Takes the row out again, so the next round tests its own number and not the one left by this
    // round.
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM streams WHERE stream > 65535", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
}

TEST_F(PhonebookTool, WrongUseEndsWithStatusTwoAndTheUsage) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // Wrong command lines give status 2 and the usage text, apart from the status 1 of faults in the
  // work. The files a.txt, b.txt and book.txt are not created by this test, so these lines have to
  // be refused before any file is read. An unlock option is wrong for dump, although fill accepts
  // it.
  const Case cases[] = {
      {{}, "no command"},
      {{"format"}, "unknown command \"format\""},
      {{"dump", "--class", "0x01008000"}, "--source is missing"},
      {{"dump", "--source", "1"}, "--class is missing"},
      {{"dump", "--source", "1", "--class"}, "--class takes a class"},
      {{"dump", "--source", "1", "--class", "0x02008000"}, "\"0x02008000\" is not a phonebook class"},
      {{"dump", "--source", "1", "--class", "SRCCLASS_SMSOUTBOX"}, "\"SRCCLASS_SMSOUTBOX\" is not a phonebook class"},
      {{"dump", "--source", "1", "--class", "0x01008000", "book.txt"}, "dump takes no file"},
      {{"dump", "--source", "1", "--class", "0x01008000", "--unlock"}, "unknown option \"--unlock\""},
      {{"fill", "--source", "1", "--class", "0x01008000"}, "fill takes one phonebook file"},
      {{"fill", "--source", "1", "--class", "0x01008000", "a.txt", "b.txt"}, "fill takes one phonebook file"},
  };
  for (const Case& c : cases) {
    const SToolRun run = RunTool("vorphonebook", c.words);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: vorphonebook fill"), std::string::npos) << run.err;
  }
}

}  // namespace
