// The format description: the SRCPARAM_PBNFORMAT2 words read and written, and the usage
// bookkeeping the type mapping relies on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinError.h"
#include "src/phonebook/CPhonebookFormat.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

using Words = std::vector<WORD>;
using Pairs = std::vector<std::pair<WORD, WORD>>;
// A plain copy of one section that can be compared and written down as a literal. The limits
// become a vector of pairs, so equality checks the order of the types as well as their limits.
struct SectionView {
  WORD usage;
  Pairs limits;
  bool operator==(const SectionView&) const = default;
};

// Lays each word out low byte first, as the description is read: 0x0201 becomes 01 02. The result
// has an even length, so a value that ends in half a word needs WithOddByte.
std::vector<BYTE> Bytes(const Words& words) {
  std::vector<BYTE> bytes;
  for (WORD word : words) {
    bytes.push_back(static_cast<BYTE>(word));
    bytes.push_back(static_cast<BYTE>(word >> 8));
  }
  return bytes;
}

// Keeps the sections and their types in the order the format itself walks them, which is what lets
// the unsorted_types case detect a wrong order.
std::vector<SectionView> View(const CPhonebookFormat& format) {
  std::vector<SectionView> view;
  for (const auto& section : format.GetSections()) {
    view.push_back({section.usage, Pairs(section.limits.begin(), section.limits.end())});
  }
  return view;
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed parse is
// therefore recorded, but the format is still handed back and the test goes on.
CPhonebookFormat Parsed(const std::vector<BYTE>& bytes) {
  CPhonebookFormat format;
  EXPECT_EQ(format.Parse(bytes.data(), bytes.size()), 0u);
  return format;
}

struct ParseCase {
  const char* name;
  std::vector<BYTE> value;
  std::vector<SectionView> expected;
};

class FormatParseTest : public ::testing::TestWithParam<ParseCase> {};

// The write-back is judged by parsing it again, not by its bytes: unsorted, duplicate and cut
// values come back in a tidied form, so their bytes may differ from the input while the format is
// equal.
TEST_P(FormatParseTest, ReadsWhatIsThereAndWritesItBack) {
  const ParseCase& c = GetParam();
  const CPhonebookFormat format = Parsed(c.value);
  EXPECT_EQ(View(format), c.expected);

  std::vector<BYTE> written;
  ASSERT_EQ(format.Serialize(written), 0u);
  EXPECT_EQ(Parsed(written), format);
}

std::vector<BYTE> WithOddByte(std::vector<BYTE> bytes) {
  bytes.push_back(0x7F);
  return bytes;
}

// In usage_without_count the first four words make a full section, and the 3 left over is a usage
// with nothing after it, which gives a section without types. The case names use underscores
// because gtest takes only letters, digits and underscores in a generated test name.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatParseTest,
    ::testing::Values(
        ParseCase{"empty", {}, {}},
        ParseCase{"two_sections",
                  Bytes({1, 2, 0x0201, 30, 0x0202, 30, 5, 1, 0x0103, 40}),
                  {{1, {{0x0201, 30}, {0x0202, 30}}}, {5, {{0x0103, 40}}}}},
        // The types of a section are kept ascending, whatever order the device lists them in.
        ParseCase{"unsorted_types", Bytes({2, 2, 0x0208, 60, 0x0207, 50}), {{2, {{0x0207, 50}, {0x0208, 60}}}}},
        ParseCase{"duplicate_type_keeps_first", Bytes({1, 2, 0x0201, 30, 0x0201, 10}), {{1, {{0x0201, 30}}}}},
        // A section cut short keeps the pairs read; half a pair is no pair.
        ParseCase{"cut_in_a_pair", Bytes({1, 3, 0x0101, 20, 0x0102}), {{1, {{0x0101, 20}}}}},
        // A count far beyond the value reads only the pairs that are there.
        ParseCase{"count_beyond_value", Bytes({1, 0xFFFF, 0x0101, 20}), {{1, {{0x0101, 20}}}}},
        ParseCase{"usage_without_count", Bytes({1, 1, 0x0101, 20, 3}), {{1, {{0x0101, 20}}}, {3, {}}}},
        ParseCase{"odd_last_byte", WithOddByte(Bytes({1, 1, 0x0209, 100})), {{1, {{0x0209, 100}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes can match exactly here because the types are ascending, unique and complete. The two
// sections with usage 1 must stay apart and in their places, not be merged.
TEST(FormatTest, SerializeGivesTheDeviceWordsBack) {
  const std::vector<BYTE> value = Bytes({1, 2, 0x0201, 30, 0x0202, 30, 1024, 1, 0x0101, 40, 1, 1, 0x0401, 0});
  std::vector<BYTE> written;
  ASSERT_EQ(Parsed(value).Serialize(written), 0u);
  EXPECT_EQ(written, value);
}

// 65,536 types are one more than the 16-bit count word of a section can express, so the write has
// to fail instead of storing a count of 0.
TEST(FormatTest, SectionWithEveryTypeCannotBeWritten) {
  CPhonebookFormat format;
  auto& section = format.AddSection(1);
  // The counter is a DWORD because a WORD would wrap from 0xFFFF to 0 and the loop would not end.
  for (DWORD type = 0; type <= 0xFFFF; ++type) {
    section.limits.emplace(static_cast<WORD>(type), 1);
  }
  // Starts with a byte in it, so the last check shows that a failed write empties the output.
  std::vector<BYTE> written{1};
  EXPECT_EQ(format.Serialize(written), ERROR_VOR_GENERIC);
  EXPECT_TRUE(written.empty());
}

// Sections alone do not count: {1, 0, 2, 0} is two sections with no types. One type in a later
// section is enough, even with limit 0.
TEST(FormatTest, EmptyMeansNoTypesAnywhere) {
  EXPECT_TRUE(Parsed({}).IsEmpty());
  EXPECT_TRUE(Parsed(Bytes({1, 0, 2, 0})).IsEmpty());
  EXPECT_FALSE(Parsed(Bytes({1, 0, 2, 1, 0x0101, 0})).IsEmpty());
}

// 0x0501 stands only in the second section, while 0x0201 stands in both with limits 30 and 14, so
// a query that stopped early or took the last match would show.
TEST(FormatTest, QueriesLookAtAllSections) {
  const CPhonebookFormat format = Parsed(Bytes({1, 1, 0x0201, 30, 2, 2, 0x0501, 0, 0x0201, 14}));
  EXPECT_TRUE(format.IsTypeSupported(0x0501));
  EXPECT_FALSE(format.IsTypeSupported(0x0502));
  EXPECT_TRUE(format.HasAddressTypes());
  EXPECT_TRUE(format.HasTypeOfFormat(PBN_FORMAT_TEXT));
  EXPECT_FALSE(format.HasTypeOfFormat(PBN_FORMAT_NUMBER));
  EXPECT_EQ(format.GetTypeLimit(0x0201), 30u);  // the first section that holds it
  EXPECT_EQ(format.GetTypeLimit(0x0103), 0u);
}

TEST(FormatTest, ReserveUsesUpSectionsInOrder) {
  CPhonebookFormat format = Parsed(Bytes({1, 1, 0x0103, 20, 2, 1, 0x0103, 30, 1024, 1, 0x0209, 100}));
  WORD limit = 0;
  ASSERT_TRUE(format.ReserveType(0x0103, 1, &limit));
  EXPECT_EQ(limit, 20u);
  ASSERT_TRUE(format.ReserveType(0x0103, 1, &limit));  // the first section is used up
  EXPECT_EQ(limit, 30u);
  // A refused request must take nothing: the single use left in the second section is still there
  // for the next call.
  EXPECT_FALSE(format.ReserveType(0x0103, 2, &limit));  // one use left, two asked
  ASSERT_TRUE(format.ReserveType(0x0103, 1, &limit));
  EXPECT_FALSE(format.ReserveType(0x0103, 1, &limit));
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(format.ReserveType(0x0209, 1, &limit));  // 1024 never runs out
  }
  // After 3000 reservations the usage is unchanged, so nothing is subtracted from an unlimited
  // section.
  EXPECT_EQ(format.GetSections()[2].usage, kUnlimitedUsage);
  EXPECT_FALSE(format.ReserveType(0x0101, 1, &limit));

  // A format with no description accepts a type that the filled one above refused, with
  // kUnknownTypeLimit in place of a real limit.
  CPhonebookFormat empty;
  ASSERT_TRUE(empty.ReserveType(0x0101, 5, &limit));
  EXPECT_EQ(limit, kUnknownTypeLimit);
}

// The first section offers 0x0201, 0x0207 and 0x0209, and only the last may be picked. The second
// section has usage 0, so its 0x0203 cannot serve a request for one use.
TEST(FormatTest, FindTypeOfFormatSkipsNamesAndEmailAndRemembersAFullType) {
  CPhonebookFormat format = Parsed(Bytes({1, 3, 0x0201, 30, 0x0207, 60, 0x0209, 100, 0, 1, 0x0203, 20}));
  WORD type = 0;
  WORD limit = 0;
  WORD candidate = 0;
  ASSERT_TRUE(format.FindTypeOfFormat(PBN_FORMAT_TEXT, 1, &type, &limit, &candidate));
  EXPECT_EQ(type, 0x0209);
  EXPECT_EQ(limit, 100u);
  // The note took the section's only use; the job title's section has none.
  EXPECT_FALSE(format.FindTypeOfFormat(PBN_FORMAT_TEXT, 1, &type, &limit, &candidate));
  EXPECT_EQ(candidate, 0x0209);
  // With count 0 nothing is taken and any section serves.
  ASSERT_TRUE(format.FindTypeOfFormat(PBN_FORMAT_TEXT, 0, &type, &limit, &candidate));
  EXPECT_EQ(type, 0x0209);
}

}  // namespace
