/*
 * Checks the GSM alphabet code from three sides: what one UTF-16 unit costs in septets, how text
 * becomes septets, and how septets become text again. A cost of 1 means a single septet, 2 an
 * escape pair, and 0 a unit that cannot be encoded. Encoder and decoder are run against each
 * other, while input that does not survive a round trip, such as a lone escape, has its own cases.
 */
#include "src/messages/GsmAlphabet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GsmAlphabetTest, SeptetCosts) {
  const struct {
    char16_t unit;
    unsigned cost;
  } cases[] = {
      {u'@', 1},      {u'a', 1},      {u'Z', 1},      {u'0', 1},      {u' ', 1},
      {u'\n', 1},     {u'\r', 1},     {u'\u00E7', 1}, {u'\u00C9', 1}, {u'\u00A3', 1},
      {u'\u0394', 1}, {u'\u03A9', 1}, {u'\u00E0', 1}, {u'\u00BF', 1}, {u'\u00A7', 1},
      {u'^', 2},      {u'{', 2},      {u'}', 2},      {u'\\', 2},     {u'[', 2},
      {u'~', 2},      {u']', 2},      {u'|', 2},      {u'\u20AC', 2}, {u'\f', 2},
      // Outside both tables.
      {u'`', 0},      {u'\u00C7', 0}, {u'\u0416', 0}, {u'\u03B1', 0}, {u'\t', 0},
      {u'\u00A0', 0}, {char16_t{0xD83D}, 0}, {char16_t{0xDE00}, 0}, {u'\uFFFF', 0}, {u'\0', 0},
      {char16_t{0x0392}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GsmSeptetCost(c.unit), c.cost) << "U+" << std::hex << static_cast<unsigned>(c.unit);
  }
}

// Every septet value decodes to a character that encodes back to the same septet, and the
// extension table round-trips through escape pairs.
TEST(GsmAlphabetTest, EveryCodeRoundTrips) {
  for (BYTE code = 0; code < 0x80; ++code) {
    // A lone escape decodes to a no-break space, which the encoder refuses, so this code cannot
    // round-trip.
    if (code == kGsmEscape) {
      continue;
    }
    const BYTE septet[] = {code};
    const std::u16string text = DecodeGsmSeptets(septet);
    ASSERT_EQ(text.size(), 1u);
    std::vector<BYTE> encoded;
    ASSERT_TRUE(EncodeGsmSeptets(text, encoded)) << int{code};
    EXPECT_EQ(encoded, std::vector<BYTE>{code});
    EXPECT_EQ(GsmSeptetCost(text[0]), 1u);
  }
  // These are the ten units that cost 2 in SeptetCosts, so 20 septets are expected.
  const std::u16string extensions = u"\f^{}\\[~]|\u20AC";
  std::vector<BYTE> encoded;
  ASSERT_TRUE(EncodeGsmSeptets(extensions, encoded));
  EXPECT_EQ(encoded.size(), 2 * extensions.size());
  EXPECT_EQ(DecodeGsmSeptets(encoded), extensions);
}

TEST(GsmAlphabetTest, EscapeSequencesDecode) {
  // An escape takes the septet after it: 0x1B 0x1B 0x41 gives one space for the first two, then A.
  // For the bit 7 case, 0xC1 & 0x7F is 0x41, again A.
  const struct {
    const char* name;
    std::vector<BYTE> septets;
    std::u16string text;
  } cases[] = {
      {"euro", {0x1B, 0x65}, u"\u20AC"},
      {"lone escape at the end", {0x41, 0x1B}, u"A\u00A0"},
      {"escape before a code without extension", {0x1B, 0x41}, u"A"},
      {"double escape", {0x1B, 0x1B, 0x41}, u" A"},
      {"code 0x09", {0x09}, u"\u00E7"},
      {"bit 7 ignored", {0xC1}, u"A"},
      {"nothing", {}, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeGsmSeptets(c.septets), c.text) << c.name;
  }
}

// A no-break space would be sent as a bare escape and join the next septet at the receiver.
TEST(GsmAlphabetTest, NoBreakSpaceIsNotEncoded) {
  std::vector<BYTE> encoded;
  EXPECT_FALSE(EncodeGsmSeptets(u"ab\u00A0e", encoded));
  // Encoding stops at the refused unit but keeps the septets before it: a and b stay, e is not
  // reached.
  EXPECT_EQ(encoded, (std::vector<BYTE>{0x61, 0x62}));
}

}  // namespace
