// Choosing a type a class supports: the default mapping through families and formats, the
// mapping table and its candidates.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CTypeMapping.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/phonebook/fakes/MappingParameters.h"

namespace {

using mapping_test::Section;
using mapping_test::With;

struct MappingCase {
  const char* name;
  std::vector<Section> sections;
  WORD type;
  WORD target;
  WORD limit;
  DWORD flags;
  bool result;
};

class DefaultMappingTest : public ::testing::TestWithParam<MappingCase> {};

// The outputs are compared even where result is false, so a row for a dropped type has to give its
// target, limit and flags too.
TEST_P(DefaultMappingTest, ChoosesTheTarget) {
  const MappingCase& c = GetParam();
  CPhonebookParameters parameters = With(c.sections);
  // All three outputs start at zero, so a non-zero value in a row can only be met by the call
  // itself.
  WORD target = 0;
  WORD limit = 0;
  DWORD flags = 0;
  // A true result does not promise room: the row full_section_gives_the_candidate expects true
  // together with MAPPING_NO_ROOM, so a caller has to look at the flags as well.
  EXPECT_EQ(parameters.DefaultMapping(c.type, &target, &limit, flags), c.result);
  EXPECT_EQ(target, c.target) << std::hex << target;
  EXPECT_EQ(limit, c.limit);
  EXPECT_EQ(flags, c.flags);
}

constexpr DWORD kChanged = MAPPING_TYPE_CHANGED;

// In each row the section's usage count comes first, then its types with their limits. In
// email_family, {1, {{0x0207, 60}}} is one use of type 0x0207 with limit 60; asking for 0x0218
// gives 0x0207, 60 and the changed flag. The names become test names, so they have to be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultMappingTest,
    ::testing::Values(
        MappingCase{"empty_description_keeps_every_type", {}, 0x0103, 0x0103, kUnknownTypeLimit, 0, true},
        MappingCase{"extras_keep_their_type", {{1, {{0x0101, 20}}}}, 0xFE05, 0xFE05, kUnknownTypeLimit, 0, true},
        MappingCase{"supported_with_room", {{1, {{0x0103, 20}}}}, 0x0103, 0x0103, 20, 0, true},
        MappingCase{"email_family", {{1, {{0x0207, 60}}}}, 0x0218, 0x0207, 60, kChanged, true},
        MappingCase{"organisation_family", {{1, {{0x0204, 30}}}}, 0x0205, 0x0204, 30, kChanged, true},
        MappingCase{"fax_family_in_list_order", {{1, {{0x011F, 20}, {0x0115, 24}}}}, 0x0104, 0x0115, 24, kChanged,
                    true},
        // Another type of the same format, skipping the name and e-mail types.
        MappingCase{"same_format", {{1, {{0x0201, 30}, {0x0209, 100}}}}, 0x0203, 0x0209, 100, kChanged, true},
        MappingCase{"number_without_number_types_is_dropped", {{1, {{0x0209, 100}}}}, 0x0103, PBN_TYPE_EMPTY, 0,
                    MAPPING_DROPPED, false},
        MappingCase{"date_to_note", {{1, {{0x0209, 100}}}}, 0x0401, 0x0209, 100, kChanged, true},
        MappingCase{"date_to_personal_when_note_is_full", {{0, {{0x0209, 100}}}, {1, {{0x0210, 50}}}}, 0x0401, 0x0210,
                    50, kChanged, true},
        MappingCase{"address_part_to_postal", {{1, {{0x020A, 200}}}}, 0x0501, 0x020A, 200, kChanged, true},
        MappingCase{"address_field_into_address_type", {{1, {{0x0502, 0}, {0x020A, 200}}}}, 0x020B, 0x0502, 0,
                    kChanged, true},
        // Address texts join the postal text without taking a use of their own.
        MappingCase{"address_field_into_full_postal", {{0, {{0x020A, 200}}}}, 0x020B, 0x020A, 200, kChanged, true},
        MappingCase{"postal_into_address_type", {{1, {{0x0501, 0}}}}, 0x020A, 0x0501, 0, kChanged, true},
        // Known, but the section is used up: the type stays, and the caller learns there is no room.
        MappingCase{"full_section_gives_the_candidate", {{0, {{0x0103, 20}}}}, 0x0103, 0x0103, 20, MAPPING_NO_ROOM,
                    true},
        MappingCase{"full_family_member_is_the_candidate", {{0, {{0x0207, 60}}}}, 0x021A, 0x0207, 60,
                    kChanged | MAPPING_NO_ROOM, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapTypeTest, TableCandidatesAreTriedInOrder) {
  // One section for both numbers, used once per entry: a second mobile has no room.
  CPhonebookParameters parameters = With({{1, {{0x0102, 20}, {0x0103, 20}}}});
  // The table outlives both entries below: what the first one learns is there for the next.
  CTypeMapping table;
  WORD target = 0;
  WORD limit = 0;
  // MapType takes uses from the object it is called on. Each entry works on a copy, so the count
  // of 1 in parameters stays whole for the next copy.
  CPhonebookParameters entry(parameters);
  ASSERT_EQ(entry.MapType(0x0103, &target, &limit, table), 0u);
  EXPECT_EQ(target, 0x0103);
  // The first call put 0x0103 into the empty table and took the only use. This one finds the
  // candidate without room and fails, and the size of 1 below shows that 0x0102, which shares the
  // used-up section, was not added instead.
  EXPECT_EQ(entry.MapType(0x0103, &target, &limit, table), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_NE(table.Find(0x0103), nullptr);
  EXPECT_EQ(table.Find(0x0103)->size(), 1u);

  // The next entry starts from the class's counts again.
  CPhonebookParameters next(parameters);
  // This time the candidate is already in the table, and the fresh copy has a use for it.
  ASSERT_EQ(next.MapType(0x0103, &target, &limit, table), 0u);
  EXPECT_EQ(target, 0x0103);
  EXPECT_EQ(limit, 20u);
}

// Each type has its own section with one use, and all calls go to the same object, so uses add up:
// the first call takes 0x0103, the second falls through to 0x0102 with limit 30, and the third
// finds both used up.
TEST(MapTypeTest, SecondCandidateTakesWhatTheFirstCannot) {
  CPhonebookParameters parameters = With({{1, {{0x0103, 20}}}, {1, {{0x0102, 30}}}});
  CTypeMapping table;
  ASSERT_EQ(table.Add(0x0103, 0x0103, 20), 0u);
  ASSERT_EQ(table.Add(0x0103, 0x0102, 30), 0u);
  ASSERT_EQ(table.Add(0x0103, 0x0103, 99), 0u);  // a repeated target is not added again
  // Add answers 0 for the repeat as well, so only the size shows that it was ignored.
  EXPECT_EQ(table.Find(0x0103)->size(), 2u);
  WORD target = 0;
  WORD limit = 0;
  ASSERT_EQ(parameters.MapType(0x0103, &target, &limit, table), 0u);
  EXPECT_EQ(target, 0x0103);
  ASSERT_EQ(parameters.MapType(0x0103, &target, &limit, table), 0u);
  EXPECT_EQ(target, 0x0102);
  EXPECT_EQ(limit, 30u);
  EXPECT_EQ(parameters.MapType(0x0103, &target, &limit, table), ERROR_INSUFFICIENT_BUFFER);
}

TEST(MapTypeTest, DropCandidateDropsAndUnknownTypesEnterTheTable) {
  CPhonebookParameters parameters = With({{1, {{0x0209, 100}}}});
  CTypeMapping table;
  table.SetOnly(0xFF02, PBN_TYPE_EMPTY, 0);
  WORD target = 0;
  // Starts at 7 so that the zero expected below proves that a drop writes the limit.
  WORD limit = 7;
  // Dropping by a table candidate counts as success here, whereas DefaultMapping answers false for
  // a type it drops.
  ASSERT_EQ(parameters.MapType(0xFF02, &target, &limit, table), 0u);
  EXPECT_EQ(target, PBN_TYPE_EMPTY);
  EXPECT_EQ(limit, 0u);

  // Cleared first, so that the true expected below can only come from the MapType call that adds
  // 0x0401.
  table.SetChanged(false);
  ASSERT_EQ(parameters.MapType(0x0401, &target, &limit, table), 0u);
  EXPECT_EQ(target, 0x0209);
  EXPECT_TRUE(table.IsChanged());
  // An assertion that ends the test, because the next line dereferences the pointer.
  ASSERT_NE(table.Find(0x0401), nullptr);
  EXPECT_EQ(table.Find(0x0401)->front(), (CTypeMapping::Candidate{0x0209, 100}));
}

}  // namespace
