/*
 * Checks how CSmsSplitPlan cuts a text into SMS parts and describes each one for sending. Analyse
 * picks the coding, the part size and the cuts; GetPartParameters then hands out the coding
 * scheme, header and text range of one part, and draws the reference shared by the parts the first
 * time a header needs it. Exact tables cover the boundary lengths, and ExpectPlanHolds checks the
 * general rules on those texts and on random ones. The reference source is a function argument, so
 * tests can fix its value.
 */
#include "src/messages/CSmsSplitPlan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "src/messages/GsmAlphabet.h"
#include "tests/src/messages/support/SmsLogCapture.h"

namespace {

using messages_test::CSmsLogCapture;

std::u16string Repeat(std::u16string_view piece, std::size_t times) {
  std::u16string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

std::u16string Join(std::initializer_list<std::u16string> pieces) {
  std::u16string text;
  for (const std::u16string& piece : pieces) {
    text += piece;
  }
  return text;
}

const std::u16string kPair = u"\U0001F600";  // one character, two units
const std::u16string kLoneHigh(1, char16_t{0xD83D});
const std::u16string kLoneLow(1, char16_t{0xDE00});

// What must hold for every plan: the parts cover the text in order, each fits the part
// size in its own unit, no part separates a surrogate pair or an escape from its code, and
// the count and last length describe the parts.
void ExpectPlanHolds(const CSmsSplitPlan& plan, std::u16string_view text) {
  const auto& parts = plan.GetParts();
  ASSERT_EQ(parts.size(), plan.GetPartCount());
  ASSERT_FALSE(parts.empty());
  std::u16string joined;
  unsigned lastLength = 0;
  for (const SmsTextPart& part : parts) {
    // Offsets must equal the length joined so far, which rules out gaps, overlaps and parts out of
    // order.
    ASSERT_EQ(part.offset, joined.size());
    ASSERT_LE(part.offset + part.length, text.size());
    const std::u16string_view piece = text.substr(part.offset, part.length);
    joined += piece;
    unsigned length = static_cast<unsigned>(piece.size());
    // UCS-2 parts are measured in units and GSM parts in septets, where a brace costs 2. A cost of
    // 0 marks a unit outside the alphabet, which must not occur in a GSM plan. An escaped
    // character is one unit of the text, so a cut between units cannot divide it, and the sum
    // shows that it fits whole.
    if (!plan.IsUcs2()) {
      length = 0;
      for (char16_t unit : piece) {
        ASSERT_NE(GsmSeptetCost(unit), 0u);
        length += GsmSeptetCost(unit);
      }
    }
    EXPECT_LE(length, plan.GetPartSize());
    EXPECT_FALSE(SplitsSurrogatePair(text, part.offset));
    lastLength = length;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(plan.GetLastPartLength(), lastLength);
  EXPECT_EQ(plan.GetHeaderLength(), parts.size() == 1 ? 0 : 6);
  EXPECT_EQ(plan.GetReference(), 0);
}

// The two lengths use different measures. 199 letters and a euro sign give parts of 151 and 49
// units, but the last length is 50, since the euro sign costs two septets.
struct PlanCase {
  const char* name;
  std::u16string text;
  int partSize;
  std::vector<DWORD> partLengths;  // in UTF-16 units
  int lastLength;                  // in septets or units
};

TEST(CSmsSplitPlanTest, PlansOfBoundaryTexts) {
  // Up to 160 septets or 70 units fit one part; beyond that each part holds 151 or 66. 81 braces
  // are 162 septets, so they are split: 75 of them fill 150, the next would need 152, and 6 remain
  // with 12 septets. A pair starting at unit 65 would end at 67, past 66, so the first part stops
  // at 65 and the second has 2 + 10 = 12 units. A lone high surrogate followed by a letter is no
  // pair and may end a part.
  const PlanCase cases[] = {
      {"empty", u"", 160, {0}, 0},
      {"160 letters", Repeat(u"a", 160), 160, {160}, 160},
      {"161 letters", Repeat(u"a", 161), 151, {151, 10}, 10},
      {"200 letters", Repeat(u"a", 200), 151, {151, 49}, 49},
      {"199 letters and a euro sign", Repeat(u"a", 199) + u"\u20AC", 151, {151, 49}, 50},
      {"159 letters and a brace: 161 septets", Repeat(u"a", 159) + u"{", 151, {151, 9}, 10},
      {"80 braces: 160 septets", Repeat(u"{", 80), 160, {80}, 160},
      {"81 braces: two parts of whole escapes", Repeat(u"{", 81), 151, {75, 6}, 12},
      {"brace across the cut moves to the next part", Repeat(u"a", 150) + u"{" + Repeat(u"a", 10), 151,
       {150, 11}, 12},
      {"brace ending the first part", Repeat(u"a", 149) + u"{" + Repeat(u"a", 10), 151, {150, 10}, 10},
      {"302 letters", Repeat(u"a", 302), 151, {151, 151}, 151},
      {"303 letters", Repeat(u"a", 303), 151, {151, 151, 1}, 1},
      {"70 Cyrillic letters", Repeat(u"\u0416", 70), 70, {70}, 70},
      {"71 units, one Cyrillic", u"\u0416" + Repeat(u"a", 70), 66, {66, 5}, 5},
      {"no-break space makes UCS-2", Repeat(u"a", 69) + u"\u00A0", 70, {70}, 70},
      {"132 units", Repeat(u"\u0416", 132), 66, {66, 66}, 66},
      {"133 units", Repeat(u"\u0416", 133), 66, {66, 66, 1}, 1},
      {"70 units ending in a pair", Repeat(u"\u0416", 68) + kPair, 70, {70}, 70},
      {"pair across the first cut", Join({Repeat(u"\u0416", 65), kPair, Repeat(u"\u0416", 10)}), 66,
       {65, 12}, 12},
      {"pair ending the first part", Join({Repeat(u"\u0416", 64), kPair, Repeat(u"\u0416", 10)}), 66,
       {66, 10}, 10},
      {"pairs only", Repeat(kPair, 36), 66, {66, 6}, 6},
      {"lone high surrogate may end a part", Join({Repeat(u"\u0416", 65), kLoneHigh, u"a", Repeat(u"b", 9)}),
       66, {66, 10}, 10},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSmsSplitPlan plan;
    ASSERT_EQ(plan.Analyse(c.text), 0u);
    EXPECT_EQ(plan.GetPartSize(), c.partSize);
    EXPECT_EQ(plan.GetPartCount(), c.partLengths.size());
    EXPECT_EQ(plan.GetLastPartLength(), c.lastLength);
    std::vector<DWORD> lengths;
    for (const SmsTextPart& part : plan.GetParts()) {
      lengths.push_back(part.length);
    }
    EXPECT_EQ(lengths, c.partLengths);
    ExpectPlanHolds(plan, c.text);
  }
}

// The limit matches the header, where the count of parts is one byte. In GSM coding 255 * 151 =
// 38505 units still fit and one more does not. The row with a Cyrillic letter at the end shows
// that the whole text is searched for the coding, even when it is already too long.
TEST(CSmsSplitPlanTest, MoreThan255PartsIsRefused) {
  const struct {
    const char* name;
    std::u16string text;
    bool fits;
    bool ucs2;
  } cases[] = {
      {"255 GSM parts", Repeat(u"a", 255 * 151), true, false},
      {"256 GSM parts", Repeat(u"a", 255 * 151 + 1), false, false},
      {"255 UCS-2 parts", Repeat(u"\u0416", 255 * 66), true, true},
      {"256 UCS-2 parts", Repeat(u"\u0416", 255 * 66 + 1), false, true},
      {"GSM too long, UCS-2 character at the end", Repeat(u"a", 255 * 151 + 1) + u"\u0416", false, true},
      {"a million units", Repeat(u"a", 1000000), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSmsLogCapture log;
    CSmsSplitPlan plan;
    if (c.fits) {
      ASSERT_EQ(plan.Analyse(c.text), 0u);
      EXPECT_EQ(plan.GetPartCount(), 255);
      ExpectPlanHolds(plan, c.text);
    } else {
      ASSERT_EQ(plan.Analyse(c.text), ERROR_INVALID_PARAMETER);
      // A refused text leaves no partial plan: there are no parts, and even index 0 is rejected.
      EXPECT_EQ(plan.GetPartCount(), 0);
      EXPECT_TRUE(plan.GetParts().empty());
      SmsPartParameters parameters;
      EXPECT_EQ(plan.GetPartParameters(0, parameters), ERROR_INVALID_PARAMETER);
      EXPECT_TRUE(log.Contains("needs more than 255 SMS parts")) << log.Dump();
    }
    // The coding is known either way, for sending without concatenation.
    EXPECT_EQ(plan.IsUcs2(), c.ucs2);
  }
}

// Recognisable high and low bytes, so their order in the header can be checked.
WORD FixedReference() { return 0xBEEF; }
WORD ZeroReference() { return 0; }

TEST(CSmsSplitPlanTest, PartParametersOfAConcatenatedText) {
  CSmsSplitPlan plan;
  ASSERT_EQ(plan.Analyse(Repeat(u"a", 200)), 0u);
  SmsPartParameters first;
  ASSERT_EQ(plan.GetPartParameters(0, first, FixedReference), 0u);
  EXPECT_EQ(plan.GetReference(), 0xBEEF);
  EXPECT_EQ(first.dataCodingScheme, 0x00);
  EXPECT_EQ(first.headerLength, 6);
  // Bytes 2 and 3 are the reference with the high byte first, followed by the number of parts, 2,
  // and the number of this part. Indexes start at 0 but part numbers at 1, so index 0 is sent as
  // 1.
  EXPECT_EQ(first.header, (std::array<BYTE, 6>{0x08, 0x04, 0xBE, 0xEF, 0x02, 0x01}));
  EXPECT_EQ(first.text, (SmsTextPart{0, 151}));

  // The reference is chosen once per plan; a later source is not asked.
  SmsPartParameters second;
  ASSERT_EQ(plan.GetPartParameters(1, second, ZeroReference), 0u);
  EXPECT_EQ(second.header, (std::array<BYTE, 6>{0x08, 0x04, 0xBE, 0xEF, 0x02, 0x02}));
  EXPECT_EQ(second.text, (SmsTextPart{151, 49}));

  // Past the last part: refused, nothing changed.
  SmsPartParameters untouched;
  // A marker value that would be lost if the refused call cleared or filled the structure.
  untouched.dataCodingScheme = 0x77;
  EXPECT_EQ(plan.GetPartParameters(2, untouched, FixedReference), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(untouched.dataCodingScheme, 0x77);

  // A new analysis starts without a reference.
  ASSERT_EQ(plan.Analyse(Repeat(u"a", 200)), 0u);
  EXPECT_EQ(plan.GetReference(), 0);
}

// A reference of 0 would count as "not chosen" and the next part would get another one.
TEST(CSmsSplitPlanTest, ZeroReferenceIsNeverUsed) {
  CSmsSplitPlan plan;
  // 71 units are one more than a single part holds, so the text needs two parts and therefore a
  // reference.
  ASSERT_EQ(plan.Analyse(Repeat(u"\u0416", 71)), 0u);
  SmsPartParameters first;
  SmsPartParameters second;
  ASSERT_EQ(plan.GetPartParameters(0, first, ZeroReference), 0u);
  // Offers a different source on purpose. If the first call had left the reference at 0, this one
  // would take 0xBEEF and the header bytes of the two parts would differ.
  ASSERT_EQ(plan.GetPartParameters(1, second, FixedReference), 0u);
  EXPECT_NE(plan.GetReference(), 0);
  EXPECT_EQ(first.header[2], second.header[2]);
  EXPECT_EQ(first.header[3], second.header[3]);
  EXPECT_EQ(first.dataCodingScheme, 0x08);
}

TEST(CSmsSplitPlanTest, DefaultReferencesAreNotZero) {
  for (int i = 0; i < 1000; ++i) {
    ASSERT_NE(NewConcatenationReference(), 0);
  }
}

// A reference source is passed but must not be used: one part needs no header, so the reference
// stays 0. The empty text still makes one part, of length 0, so there is something to send.
TEST(CSmsSplitPlanTest, SinglePartHasNoHeader) {
  const struct {
    std::u16string text;
    BYTE dcs;
  } cases[] = {{Repeat(u"a", 160), 0x00}, {Repeat(u"\u0416", 70), 0x08}, {u"", 0x00}};
  for (const auto& c : cases) {
    CSmsSplitPlan plan;
    ASSERT_EQ(plan.Analyse(c.text), 0u);
    SmsPartParameters parameters;
    ASSERT_EQ(plan.GetPartParameters(0, parameters, FixedReference), 0u);
    EXPECT_EQ(parameters.headerLength, 0);
    EXPECT_EQ(parameters.dataCodingScheme, c.dcs);
    EXPECT_EQ(plan.GetReference(), 0);
    EXPECT_EQ(parameters.text, (SmsTextPart{0, static_cast<DWORD>(c.text.size())}));
  }
}

// Texts drawn from a mix of plain, extension, UCS-2 and surrogate characters, at lengths
// around the part boundaries.
TEST(CSmsSplitPlanTest, RandomTextsAlwaysGiveAValidPlan) {
  const std::u16string pool[] = {u"a", u"{", u"\u20AC", u"\u0416", kPair, kLoneHigh, kLoneLow, u" "};
  // The fixed seed repeats the same texts from run to run with a given standard library, so a
  // reported round can be reproduced.
  std::mt19937 random(20240607);
  for (int round = 0; round < 3000; ++round) {
    // Even rounds draw from the first three entries, which the GSM alphabet covers, and odd rounds
    // from all eight. A lone high surrogate drawn just before a lone low one forms a real pair,
    // which the plan then has to keep together.
    const bool gsmOnly = round % 2 == 0;
    const std::size_t units = std::uniform_int_distribution<std::size_t>(0, 700)(random);
    std::u16string text;
    // A pair adds two units, so a text may end one unit above the drawn length. At about 700 units
    // the plan stays far below 255 parts, and Analyse has to succeed each time.
    while (text.size() < units) {
      text += pool[std::uniform_int_distribution<int>(0, gsmOnly ? 2 : 7)(random)];
    }
    CSmsSplitPlan plan;
    ASSERT_EQ(plan.Analyse(text), 0u) << "round " << round;
    ASSERT_NO_FATAL_FAILURE(ExpectPlanHolds(plan, text)) << "round " << round;
    // An odd round may happen to draw GSM characters alone, so the text itself is searched. kPair
    // consists of the same two units as kLoneHigh and kLoneLow, so the set finds pairs as well.
    EXPECT_EQ(plan.IsUcs2(), !gsmOnly && text.find_first_of(u"\u0416" + kLoneHigh + kLoneLow) != std::u16string::npos);
  }
}

}  // namespace
