/*
 * Checks the name lookup, the known-type test and the format helper against one hand-kept table of
 * type constants. One test goes from the table to the lookup; another walks the whole 16-bit range
 * and counts what has a name. Together they show that the table and the lookup cover the same
 * values, which neither could show alone. A type given a name in the lookup therefore needs an
 * entry in the table and a higher fixed count. The tests share only constant data and can run in
 * any order.
 */
#include "src/phonebook/PhonebookTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One expected pair of value and name. The names are string literals, so the pointers stay valid
// for the whole run.
struct NamedType {
  WORD type;
  const char* name;
};
// The # operator takes the constant as it is spelled, without expanding it, so the expected name
// cannot drift from the constant. It does not fit the three constants whose lookup gives the
// shared PBN_TYPE_EXTRA_X; those entries are written out by hand.
#define NAMED(constant) {constant, #constant}

// Every constant of the vocabulary with the name the lookup must give for it.
const NamedType kVocabulary[] = {
      NAMED(PBN_TYPE_UNKNOWN),
      NAMED(PBN_TYPE_EMPTY),
      NAMED(PBN_TYPE_AUTOMATIC),
      NAMED(PBN_TYPE_DISCARD),
      NAMED(PBN_TYPE_APPEND_TO_NOTE),
      NAMED(PBN_TYPE_NUMBER),
      NAMED(PBN_TYPE_HOME),
      NAMED(PBN_TYPE_MOBILE),
      NAMED(PBN_TYPE_FAX),
      NAMED(PBN_TYPE_WORK),
      NAMED(PBN_TYPE_PAGER),
      NAMED(PBN_TYPE_MODEM),
      NAMED(PBN_TYPE_VIDEO),
      NAMED(PBN_TYPE_DTMF),
      NAMED(PBN_TYPE_HOME_MOBILE),
      NAMED(PBN_TYPE_HOME_FAX),
      NAMED(PBN_TYPE_HOME_PAGER),
      NAMED(PBN_TYPE_HOME_MODEM),
      NAMED(PBN_TYPE_HOME_VIDEO),
      NAMED(PBN_TYPE_WORK_MOBILE),
      NAMED(PBN_TYPE_WORK_FAX),
      NAMED(PBN_TYPE_WORK_PAGER),
      NAMED(PBN_TYPE_WORK_MODEM),
      NAMED(PBN_TYPE_WORK_VIDEO),
      NAMED(PBN_TYPE_PREF_NUMBER),
      NAMED(PBN_TYPE_PREF_MOBILE),
      NAMED(PBN_TYPE_PREF_FAX),
      NAMED(PBN_TYPE_CAR_NUMBER),
      NAMED(PBN_TYPE_CAR_MOBILE),
      NAMED(PBN_TYPE_CAR_FAX),
      NAMED(PBN_TYPE_MOBILE_MODEM),
      NAMED(PBN_TYPE_MOBILE_FAX),
      NAMED(PBN_TYPE_ASSISTENT_NUMBER),
      NAMED(PBN_TYPE_OUTLOOK_OTHER),
      NAMED(PBN_TYPE_FIRST_NAME),
      NAMED(PBN_TYPE_LAST_NAME),
      NAMED(PBN_TYPE_JOB_TITLE),
      NAMED(PBN_TYPE_OCCUPATION),
      NAMED(PBN_TYPE_COMPANY),
      NAMED(PBN_TYPE_UNIT),
      NAMED(PBN_TYPE_EMAIL),
      NAMED(PBN_TYPE_URL),
      NAMED(PBN_TYPE_NOTE),
      NAMED(PBN_TYPE_POSTAL),
      NAMED(PBN_TYPE_CITY),
      NAMED(PBN_TYPE_STATE),
      NAMED(PBN_TYPE_ZIP),
      NAMED(PBN_TYPE_COUNTRY),
      NAMED(PBN_TYPE_STREET),
      NAMED(PBN_TYPE_PERSONAL),
      NAMED(PBN_TYPE_WVID),
      NAMED(PBN_TYPE_POBOX),
      NAMED(PBN_TYPE_ADDREXT),
      NAMED(PBN_TYPE_MIDDLE_NAME),
      NAMED(PBN_TYPE_NAME_PREFIX),
      NAMED(PBN_TYPE_NAME_SUFFIX),
      NAMED(PBN_TYPE_NICKNAME),
      NAMED(PBN_TYPE_HOME_EMAIL),
      NAMED(PBN_TYPE_HOME_URL),
      NAMED(PBN_TYPE_WORK_EMAIL),
      NAMED(PBN_TYPE_WORK_URL),
      NAMED(PBN_TYPE_PREF_EMAIL),
      NAMED(PBN_TYPE_ASSISTENT_NAME),
      NAMED(PBN_TYPE_SHAREVIEW),
      NAMED(PBN_TYPE_SIP),
      NAMED(PBN_TYPE_SPOUSE),
      NAMED(PBN_TYPE_CHILDREN),
      NAMED(PBN_TYPE_PTT),
      NAMED(PBN_TYPE_MANAGER_NAME),
      NAMED(PBN_TYPE_FORMAL_NAME),
      NAMED(PBN_TYPE_GROUP_ID),
      NAMED(PBN_TYPE_RINGTONE_LINK),
      NAMED(PBN_TYPE_OVI),
      NAMED(PBN_TYPE_GIZMO),
      NAMED(PBN_TYPE_FACEBOOK),
      NAMED(PBN_TYPE_MSN),
      NAMED(PBN_TYPE_YAHOO),
      NAMED(PBN_TYPE_GOOGLE),
      NAMED(PBN_TYPE_SKYPE),
      NAMED(PBN_TYPE_JABBER),
      NAMED(PBN_TYPE_AIM),
      NAMED(PBN_TYPE_ICQ),
      NAMED(PBN_TYPE_QQ),
      NAMED(PBN_TYPE_NETMEETING),
      NAMED(PBN_TYPE_GG),
      NAMED(PBN_TYPE_VOIP_PHONE),
      NAMED(PBN_TYPE_VOIP_PHONE_HOME),
      NAMED(PBN_TYPE_VOIP_PHONE_WORK),
      NAMED(PBN_TYPE_LABEL),
      NAMED(PBN_TYPE_DATE),
      NAMED(PBN_TYPE_DATEEND),
      NAMED(PBN_TYPE_BIRTHDATE),
      NAMED(PBN_TYPE_ANNIVERSARY),
      NAMED(PBN_TYPE_DATEENDEX),
      NAMED(PBN_TYPE_ADDRESS),
      NAMED(PBN_TYPE_HOME_ADDRESS),
      NAMED(PBN_TYPE_WORK_ADDRESS),
      NAMED(PBN_TYPE_PREF_ADDRESS),
      NAMED(PBN_TYPE_ITEMPICTURE),
      NAMED(PBN_TYPE_WAVE_AUDIO),
      NAMED(PBN_TYPE_PCM_AUDIO),
      NAMED(PBN_TYPE_AIFF_AUDIO),
      NAMED(PBN_TYPE_ACCOUNT),
      {PBN_TYPE_EXTRA_DEFAULTMODE, "PBN_TYPE_EXTRA_X"},
      {PBN_TYPE_EXTRA_DEFAULTMARK, "PBN_TYPE_EXTRA_X"},
      NAMED(PBN_TYPE_EXTRA_MASTERID),
      NAMED(PBN_TYPE_EXTRA_ACCOUNT),
      {PBN_TYPE_EXTRA_FLAG, "PBN_TYPE_EXTRA_X"},
      NAMED(PBN_TYPE_HINT_GROUP),
      NAMED(PBN_TYPE_HINT_PICTURE),
      NAMED(PBN_TYPE_HINT_RINGTONE),
      NAMED(PBN_TYPE_HINT_VOICEDIAL),
      NAMED(PBN_TYPE_SYNCUNIQUEID),
      NAMED(PBN_TYPE_HINT_UNKNOWN),
};
#undef NAMED

// Covers the direction from table to lookup. It cannot notice a value that has a name but no entry
// here; the count in the next test does that.
TEST(PhonebookTypesTest, EveryConstantHasItsOwnName) {
  for (const NamedType& entry : kVocabulary) {
    const char* name = GetTypeName(entry.type);
    // A missing name ends the test at once, before the null pointer is used as text. A wrong name
    // is only recorded, so the loop goes on and reports the other wrong ones too.
    ASSERT_NE(name, nullptr) << std::hex << entry.type;
    EXPECT_STREQ(name, entry.name) << std::hex << entry.type;
  }
}

TEST(PhonebookTypesTest, ExactlyTheVocabularyHasNames) {
  // Walking every 16-bit value finds a name that was added without a constant, or a constant
  // whose value was typed wrong.
  std::size_t named = 0;
  // The counter is wider than 16 bits because a WORD would wrap to 0 after 0xFFFF and the loop
  // would not end.
  for (unsigned value = 0; value <= 0xFFFF; ++value) {
    if (GetTypeName(static_cast<WORD>(value)) != nullptr) {
      ++named;
    }
  }
  // Values are counted, not different texts, so the three that share PBN_TYPE_EXTRA_X count as
  // three. Two constants with the same value would make the table longer than the count and fail
  // here.
  EXPECT_EQ(named, std::size(kVocabulary));
  // The fixed number catches what the line above cannot: an entry removed from both the lookup and
  // the table keeps the two equal but no longer gives 114.
  EXPECT_EQ(named, 114u);
}

// The two chunk constants are defined but have no name, which is why they are not in the table.
// For every value listed, a missing name must also mean that the type is not known.
TEST(PhonebookTypesTest, ValuesWithoutANameGiveNone) {
  const WORD unnamed[] = {0x0005, 0x0100, 0x010A, 0x021D, 0x0225, 0x0236, 0x0265, 0x0303,
                          0x0505, 0x0900, PBN_TYPE_EXTRA_CHUNK, PBN_TYPE_EXTRA_LASTCHUNK, 0xFE08, 0xFF06, 0xFFFE};
  for (WORD type : unnamed) {
    EXPECT_EQ(GetTypeName(type), nullptr) << std::hex << type;
    EXPECT_FALSE(IsKnownType(type)) << std::hex << type;
  }
}

// The two functions part ways at one value: 0 has a name, yet it is not a known type. Code that
// needs a filled type must ask IsKnownType and not test the name for null.
TEST(PhonebookTypesTest, KnownMeansNamedAndNotZero) {
  EXPECT_STREQ(GetTypeName(0xFE04), "PBN_TYPE_EXTRA_X");
  EXPECT_FALSE(IsKnownType(PBN_TYPE_UNKNOWN)) << "0 has a name but is not a filled type";
  for (const NamedType& entry : kVocabulary) {
    // The expectation is computed from the value, so the entry for 0 must give false and each
    // other entry true, including those with the shared name.
    EXPECT_EQ(IsKnownType(entry.type), entry.type != 0) << std::hex << entry.type;
  }
}

// The format is found by dropping the low byte, so 0x0209 gives 0x02. It follows the value and not
// the wording of the name: PBN_TYPE_APPEND_TO_NOTE is special, while PBN_TYPE_NOTE is text.
TEST(PhonebookTypesTest, TheFormatIsTheHighByte) {
  EXPECT_EQ(PbnFormat(PBN_TYPE_HOME_MOBILE), PBN_FORMAT_NUMBER);
  EXPECT_EQ(PbnFormat(PBN_TYPE_NOTE), PBN_FORMAT_TEXT);
  EXPECT_EQ(PbnFormat(PBN_TYPE_EXTRA_ACCOUNT), PBN_FORMAT_EXTRA);
  EXPECT_EQ(PbnFormat(PBN_TYPE_HINT_UNKNOWN), PBN_FORMAT_UNKNOWN);
  EXPECT_EQ(PbnFormat(PBN_TYPE_APPEND_TO_NOTE), PBN_FORMAT_SPECIAL);
}

}  // namespace
