/*
 * Checks that SplitSmsTextByLength cuts text into consecutive parts of at most the given number of
 * UTF-16 units and keeps surrogate pairs whole. Lengths walks the parts, checks that they join up,
 * and reduces them to their lengths for comparison with the table. The second test covers lengths
 * too small to hold what comes next.
 */
#include "src/messages/SmsTextSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/WinError.h"

namespace {

std::vector<DWORD> Lengths(const std::vector<SmsTextPart>& parts) {
  std::vector<DWORD> lengths;
  DWORD offset = 0;
  for (const SmsTextPart& part : parts) {
    // Each part must start where the one before it ended. ASSERT_EQ would not compile here, as it
    // needs a function that returns void.
    EXPECT_EQ(part.offset, offset);
    offset += part.length;
    lengths.push_back(part.length);
  }
  return lengths;
}

TEST(SmsTextSplitTest, PartsByMessageLength) {
  const std::u16string pair = u"\U0001F600";
  // With 69 letters, a pair and b, a cut at 70 would part the pair, so it moves back to 69 and
  // leaves 3 units. A lone low surrogate has no partner to stay with and does not move the cut.
  const struct {
    const char* name;
    std::u16string text;
    DWORD messageLength;
    std::vector<DWORD> lengths;
  } cases[] = {
      {"300 letters at 160", std::u16string(300, u'a'), 160, {160, 140}},
      {"exactly one message", std::u16string(160, u'a'), 160, {160}},
      {"whole text as one", std::u16string(1234, u'a'), 1234, {1234}},
      {"empty text", u"", 160, {}},
      {"pair across the cut", std::u16string(69, u'a') + pair + u"b", 70, {69, 3}},
      {"pair before the cut", std::u16string(68, u'a') + pair + u"b", 70, {70, 1}},
      {"pairs at length 3", pair + pair + pair, 3, {2, 2, 2}},
      {"lone low surrogate at the cut", std::u16string(2, u'a') + std::u16string(1, char16_t{0xDE00}), 2, {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SmsTextPart> parts;
    ASSERT_EQ(SplitSmsTextByLength(c.text, c.messageLength, parts), 0u);
    EXPECT_EQ(Lengths(parts), c.lengths);
  }
}

TEST(SmsTextSplitTest, LengthsThatCannotMakeProgressAreRefused) {
  // Starts with a stale entry, so the empty result below shows that a refusal clears the list.
  std::vector<SmsTextPart> parts = {{1, 1}};
  EXPECT_EQ(SplitSmsTextByLength(u"abc", 0, parts), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(parts.empty());
  // The letter alone would fit in 1 unit, but the pair needs 2; no part for the letter may be left
  // behind.
  EXPECT_EQ(SplitSmsTextByLength(u"a\U0001F600", 1, parts), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(parts.empty());
  // A length of 1 is fine while no pair needs to go whole.
  ASSERT_EQ(SplitSmsTextByLength(u"abc", 1, parts), 0u);
  EXPECT_EQ(parts.size(), 3u);
}

}  // namespace
