// The sample images as the build made them: every phonebook of samples/phones holds the
// entries of its text, stream by stream, and decodes back to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/device/CVorDataSource.h"
#include "src/device/SourceKind.h"
#include "src/device/SourceTests.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/tools/PhonebookImage.h"
#include "src/phonebook/tools/SampleBook.h"
#include "src/phonebook/tools/SampleItem.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/StreamFlags.h"

namespace {

// One line of the manifest together with what was loaded for it. Entries come from the text,
// itemBase and streams from the image, and position i in entries belongs to position i in streams.
struct SSamplePhonebook {
  std::string image;
  std::string source;  // the source's label
  DWORD classId = 0;
  std::string text;  // path of the phonebook's text
  std::vector<SSampleEntry> entries;
  DWORD itemBase = 1;
  std::vector<std::vector<BYTE>> streams;  // as stored in the image
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing manifest leads to no books, which SetUp reports.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Keeps empty fields: "a", two tabs and "b" give three fields with an empty one in the middle. A
// blank line gives one empty field, so in the manifest it fails the check for four.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Loading happens once for the suite, and its results are static because each test gets a new
// fixture object. Loading stops at the first problem and leaves its text in s_problem; SetUp then
// fails every test with that text.
class SamplePhones : public ::testing::Test {
protected:
  // One copy of the images for the whole run: the device library reads its phones folder once
  // per process.
  static void SetUpTestSuite() {
    const char* build = std::getenv("VORSHELL_BUILD_DIR");
    if (build == nullptr) {
      s_problem = "run through ctest, or set VORSHELL_BUILD_DIR";
      return;
    }
    const std::filesystem::path built = std::filesystem::path(build) / "bin" / "phones";
    // mkdtemp overwrites the six X characters in place, so the path must be in a writable string,
    // and that same string holds the folder's name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-sample-phones-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      s_problem = "no temporary folder";
      return;
    }
    s_folder = pattern;
    // Only the image files: an image must hold its phonebooks without a log file beside it.
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception. No image is copied then.
    for (const auto& entry : std::filesystem::directory_iterator(built, error)) {
      if (entry.path().extension() == ".vorphone") {
        std::filesystem::copy_file(entry.path(), s_folder / entry.path().filename());
      }
    }
    // This has to come before the first source lookup in Load, since a later change of the folder
    // would go unnoticed by the library.
    setenv("VORSHELL_PHONES", s_folder.c_str(), 1);

    std::istringstream manifest(ReadText(VORSHELL_SAMPLE_PHONEBOOKS));
    for (std::string line; std::getline(manifest, line);) {
      const std::vector<std::string> fields = SplitTabs(line);
      // The four fields are the image, the source's label, the phonebook class and the path of the
      // text.
      if (fields.size() != 4) {
        s_problem = "a line of " VORSHELL_SAMPLE_PHONEBOOKS " has not four fields: " + line;
        return;
      }
      SSamplePhonebook book;
      book.image = fields[0];
      book.source = fields[1];
      if (!ParsePhonebookClass(fields[2], &book.classId)) {
        s_problem = "not a phonebook class: " + fields[2];
        return;
      }
      book.text = fields[3];
      std::string error;
      // The path is passed along with the content so that a parse error can name the text it comes
      // from.
      if (ParseSampleBook(ReadText(book.text), book.text, &book.entries, &error) != 0) {
        s_problem = error;
        return;
      }
      // Load has already set s_problem when it returns false, so there is nothing to add here.
      if (!Load(book)) {
        return;
      }
      s_books.push_back(std::move(book));
    }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the teardown. After an
    // early return in the setup s_folder is still empty, and there is nothing to remove.
    std::filesystem::remove_all(s_folder, ignored);
  }
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a partly
    // loaded list of books.
    ASSERT_EQ(s_problem, "");
    ASSERT_FALSE(s_books.empty()) << "the build names its sample phonebooks";
    // The tests below walk the streams and their entries side by side.
    for (const SSamplePhonebook& book : s_books) {
      // The tests and Where index entries with a stream's position; without equal counts that
      // could run past the end.
      ASSERT_EQ(book.streams.size(), book.entries.size()) << book.source;
    }
  }

  // Finds the source by its label, opens it, and fills itemBase and the streams of the book. On
  // failure it records the reason in s_problem and returns false, and the caller does not keep the
  // book.
  static bool Load(SSamplePhonebook& book) {
    DWORD sourceId = 0;
    std::string problem;
    CVorDataSource source;
    // The order matters: the lookup fills sourceId, and the short circuit skips opening when the
    // lookup failed.
    if (FindSourceId(book.source, &sourceId, &problem) != 0 || source.Open(sourceId) != 0) {
      s_problem = book.image + ": " + problem;
      return false;
    }
    CPhonebookParameters parameters;
    if (parameters.ReadParameters(source.GetHandle(), book.classId, 0) != 0) {
      s_problem = book.source + ": the phonebook parameters cannot be read";
      return false;
    }
    book.itemBase = parameters.GetItemBase();
    if (ReadPhonebookStreams(source.GetHandle(), book.classId, &book.streams, &problem) != 0) {
      s_problem = book.source + ": " + problem;
      return false;
    }
    return true;
  }

  // Gives the item its position in the phonebook, counted from 0, before decoding the bytes held
  // in the book. The index inside the stream is a separate number that starts at itemBase.
  static DWORD Decode(const SSamplePhonebook& book, std::size_t stream, CPhonebookItem& item) {
    item.SetStreamId(static_cast<DWORD>(stream));
    CInputMemStream input(book.streams[stream].data(), static_cast<DWORD>(book.streams[stream].size()));
    return item.ProcessStream(input);
  }

  // Names the source, the stream and the line of the text that the stream should match, so a
  // failure points straight at the entry to look up.
  static std::string Where(const SSamplePhonebook& book, std::size_t stream) {
    return book.source + " stream " + std::to_string(stream) + " (" + book.text + ":" +
           std::to_string(book.entries[stream].line) + ")";
  }

  static inline std::filesystem::path s_folder;
  static inline std::string s_problem;
  static inline std::vector<SSamplePhonebook> s_books;
};

TEST_F(SamplePhones, EachPhonebookHoldsTheContactsOfItsText) {
  for (const SSamplePhonebook& book : s_books) {
    std::size_t contacts = 0;
    for (const SSampleEntry& entry : book.entries) {
      // Empty positions are entries too, so the contacts are counted rather than taken from the
      // size of the list.
      contacts += entry.empty ? 0 : 1;
    }
    std::size_t stored = 0;
    for (std::size_t i = 0; i < book.streams.size(); ++i) {
      CPhonebookItem item;
      ASSERT_EQ(Decode(book, i, item), 0u) << Where(book, i);
      stored += item.IsEmpty() ? 0 : 1;
    }
    // Two counts of zero would also be equal; this keeps a text without contacts from passing.
    EXPECT_GT(contacts, 0u) << book.text;
    EXPECT_EQ(stored, contacts) << book.source;
  }
}

TEST_F(SamplePhones, EveryStreamDecodesWholeAtItsPosition) {
  for (const SSamplePhonebook& book : s_books) {
    for (std::size_t i = 0; i < book.streams.size(); ++i) {
      CPhonebookItem item;
      ASSERT_EQ(Decode(book, i, item), 0u) << Where(book, i);
      EXPECT_EQ(item.GetFlags() & STREAM_FLAG_DAMAGED, 0u) << Where(book, i);
      EXPECT_EQ(item.GetFlags() & STREAM_FLAG_UNKNOWN, 0u) << Where(book, i);
      // With an item base of 1, stream 0 must carry index 1 and stream 4 index 5.
      EXPECT_EQ(item.GetIndex(), book.itemBase + i) << Where(book, i);
      EXPECT_EQ(item.IsEmpty(), book.entries[i].empty) << Where(book, i);
    }
  }
}

TEST_F(SamplePhones, EveryStreamIsTheEntryOfItsText) {
  for (const SSamplePhonebook& book : s_books) {
    for (std::size_t i = 0; i < book.streams.size(); ++i) {
      CPhonebookItem expected(static_cast<DWORD>(i));
      ASSERT_EQ(BuildSampleItem(book.entries[i], expected), 0u) << Where(book, i);
      // The index is part of the encoded bytes, so it must be set before encoding. The decoder has
      // no part in this test: the text is encoded afresh and compared with the image.
      expected.SetIndex(book.itemBase + static_cast<DWORD>(i));
      std::vector<BYTE> bytes;
      ASSERT_EQ(EncodeWithDefaultMarks(expected, bytes), 0u) << Where(book, i);
      EXPECT_EQ(book.streams[i], bytes) << Where(book, i);
    }
  }
}

// The module's encoder writes no default marks; the phone puts one record (0xFE04, length 0)
// in front of a marked number. Without those records the stream is exactly what the encoder
// makes of the decoded item.
std::vector<BYTE> WithoutDefaultMarks(const std::vector<BYTE>& stream) {
  // A stream this short has no label length and so no records; an empty position with its four
  // index bytes is returned as it is.
  if (stream.size() < 8) {
    return stream;
  }
  // The same layout as in the item stream: four index bytes, then the label length in UTF-16
  // units, low byte first, with the top byte widened before its shift.
  const std::size_t labelUnits =
      stream[4] | stream[5] << 8 | stream[6] << 16 | static_cast<std::size_t>(stream[7]) << 24;
  std::size_t at = 8 + 2 * labelUnits;
  // Copies index, label length and label. The cap keeps the copy inside the stream when the label
  // length claims more than there is, and the loop below then finds no record.
  std::vector<BYTE> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(std::min(at, stream.size())));
  while (at + 4 <= stream.size()) {
    const WORD type = static_cast<WORD>(stream[at] | stream[at + 1] << 8);
    const std::size_t length = stream[at + 2] | stream[at + 3] << 8;
    // Cuts off a record whose length reaches past the end, so both the copy and the next position
    // stay within the stream.
    const std::size_t end = std::min(at + 4 + length, stream.size());
    if (type != PBN_TYPE_EXTRA_DEFAULTMARK) {
      out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                 stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // Moves on for marks as well, which is what leaves them out: they are stepped over without
    // being copied.
    at = end;
  }
  return out;
}

TEST_F(SamplePhones, ReEncodingADecodedItemGivesTheSameBytes) {
  for (const SSamplePhonebook& book : s_books) {
    for (std::size_t i = 0; i < book.streams.size(); ++i) {
      CPhonebookItem item;
      ASSERT_EQ(Decode(book, i, item), 0u) << Where(book, i);
      COutputGrowableStream output;
      ASSERT_EQ(item.CreateStream(output), 0u) << Where(book, i);
      const std::vector<BYTE> encoded(output.GetData().begin(), output.GetData().end());
      // The encoder's own output is compared with the marks removed, and further down the marking
      // encoder with the untouched stream. Together they show whether a difference lies in the
      // marks or in the rest.
      EXPECT_EQ(encoded, WithoutDefaultMarks(book.streams[i])) << Where(book, i);
      // The size the item reports for itself must match the bytes it really wrote.
      EXPECT_EQ(item.GetStreamSize(), encoded.size()) << Where(book, i);

      std::vector<BYTE> withMarks;
      ASSERT_EQ(EncodeWithDefaultMarks(item, withMarks), 0u) << Where(book, i);
      EXPECT_EQ(withMarks, book.streams[i]) << Where(book, i);
    }
  }
}

TEST_F(SamplePhones, AccentedNamesSurvive) {
  for (const SSamplePhonebook& book : s_books) {
    std::size_t accented = 0;
    for (std::size_t i = 0; i < book.streams.size(); ++i) {
      CPhonebookItem item;
      ASSERT_EQ(Decode(book, i, item), 0u) << Where(book, i);
      const SSampleEntry& entry = book.entries[i];
      EXPECT_EQ(item.GetLabel(), entry.label) << Where(book, i);
      for (const SSampleField& field : entry.fields) {
        // Fields that are not names became parts of the item and cannot be looked up as name
        // fields.
        if (CRawPhonebookItem::IsNameType(field.type)) {
          EXPECT_EQ(item.GetNameField(field.type), field.text) << Where(book, i);
        }
      }
      for (const char16_t unit : item.GetLabel()) {
        // 0x7F is the last ASCII value. The break makes this a count of labels with such a
        // character, not of the characters.
        if (unit > 0x7F) {
          ++accented;
          break;
        }
      }
    }
    // Each sample phonebook shows names beyond ASCII; otherwise this test proves nothing.
    EXPECT_GT(accented, 0u) << book.source;
  }
}

TEST_F(SamplePhones, TheDefaultNumberIsTheOneMarkedInTheText) {
  for (const SSamplePhonebook& book : s_books) {
    for (std::size_t i = 0; i < book.streams.size(); ++i) {
      CPhonebookItem item;
      ASSERT_EQ(Decode(book, i, item), 0u) << Where(book, i);
      // Stays null when the text marks no number, and then the decoded item must have no default
      // number either.
      const SSampleField* marked = nullptr;
      for (const SSampleField& field : book.entries[i].fields) {
        if (field.isDefault) {
          marked = &field;
        }
      }
      const CNumberPart* number = item.GetDefaultNumber();
      if (marked == nullptr) {
        EXPECT_EQ(number, nullptr) << Where(book, i);
        continue;
      }
      ASSERT_NE(number, nullptr) << Where(book, i);
      EXPECT_EQ(number->GetType(), marked->type) << Where(book, i);
      // The text keeps the number as typed and the item as dialled, so "+420 603 123 456" has to
      // be normalized to "+420603123456" before the two can be equal.
      EXPECT_EQ(number->GetText(), CNumberPart::Normalize(marked->text)) << Where(book, i);
    }
  }
}

// A stored backup is not changed by the user; the build lifts that only while it writes.
TEST_F(SamplePhones, StoredBackupsKeepTheirPhonebooksReadOnly) {
  std::size_t backups = 0;
  for (const SSamplePhonebook& book : s_books) {
    DWORD sourceId = 0;
    std::string problem;
    // The source is looked up and opened again because Load keeps only the data it read, not the
    // open source.
    ASSERT_EQ(FindSourceId(book.source, &sourceId, &problem), 0u) << problem;
    CVorDataSource source;
    ASSERT_EQ(source.Open(sourceId), 0u);
    // Sources of another kind are passed over; nothing is claimed here about their read-only flag.
    if (GetSourceKind(source) != SOURCE_KIND_BACKUP) {
      continue;
    }
    ++backups;
    CPhonebookParameters parameters;
    ASSERT_EQ(parameters.ReadParameters(source.GetHandle(), book.classId, 0), 0u);
    EXPECT_TRUE(parameters.HasFlag(CLASSPARAM_READONLY)) << book.source;
  }
  // Without this check the test would pass with no backup among the samples, since the loop would
  // skip every book.
  EXPECT_GT(backups, 0u) << "the samples have a stored backup with a phonebook";
}

}  // namespace
