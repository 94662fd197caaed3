// A sample entry is stored only as it is: anything a class would have to convert is refused,
// with the line that asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/phonebook/tools/SampleBook.h"
#include "src/phonebook/tools/SampleFit.h"
#include "src/phonebook/tools/SampleItem.h"

namespace {

// Stores the low byte of each word first, so 0x0201 becomes the bytes 01 02. The tables below can
// then be written as words while the parser receives bytes.
std::vector<BYTE> Words(std::initializer_list<WORD> words) {
  std::vector<BYTE> bytes;
  for (const WORD word : words) {
    bytes.push_back(static_cast<BYTE>(word & 0xFF));
    bytes.push_back(static_cast<BYTE>(word >> 8));
  }
  return bytes;
}

// Labels of 12, first and last names of 10, two numbers (mobile or home) of 15, one e-mail of
// 20, one address with city (10) and zip (6).
CPhonebookParameters TestParameters(bool emptyItems) {
  CPhonebookParameters parameters;
  // The second word of a row counts the type and length pairs after it: the row starting 2, 2 goes
  // on with 0x0103, 15 and 0x0102, 15. A pair added to a row needs that count raised too, or the
  // next row is read from the wrong word.
  const std::vector<BYTE> format = Words({1, 2, 0x0201, 10, 0x0202, 10,  //
                                          2, 2, 0x0103, 15, 0x0102, 15,  //
                                          1, 1, 0x0207, 20,              //
                                          1, 1, 0x0501, 0,               //
                                          1, 2, 0x020B, 10, 0x020D, 6});
  // EXPECT, not ASSERT, because a fatal assertion returns without a value and does not compile in
  // a function that returns one.
  EXPECT_EQ(parameters.GetFormat().Parse(format.data(), format.size()), 0u);
  parameters.SetNameLength(12);
  parameters.SetFlags(emptyItems ? PBPARAM_EMPTYITEMS : 0);
  return parameters;
}

struct SFit {
  bool fits;
  std::string problem;
};

// Runs the whole path for one text: parse it, build the item, then ask for the fit. The limit
// check gets both the entry, which knows its line numbers, and the item, which holds the text as
// stored.
SFit Check(const std::string& text, const CPhonebookParameters& parameters) {
  std::vector<SSampleEntry> entries;
  std::string error;
  EXPECT_EQ(ParseSampleBook(text, "t", &entries, &error), 0u) << error;
  // Keeps entries[0] in range. A text with no entry or several comes back as a misfit with its own
  // wording, so the refusal test cannot mistake it for the expected problem.
  if (entries.size() != 1) {
    return {false, "not one entry"};
  }
  CPhonebookItem item;
  EXPECT_EQ(BuildSampleItem(entries[0], item), 0u);
  SFit fit;
  fit.fits = SampleEntryFits(entries[0], item, parameters, &fit.problem);
  return fit;
}

TEST(SampleFit, WhatTheClassHoldsFits) {
  const CPhonebookParameters parameters = TestParameters(false);
  // Several cases sit on or near a limit: "Twelve chars" is exactly 12 characters, and the spaced
  // number is 16 characters as typed but 13 as stored, under the limit of 15. Two mobiles fit
  // because the allowance of two covers the group, not one of each type.
  const std::string cases[] = {
      "contact \"Ann Lee\"\nfirst Ann\nlast Lee\nmobile 123\nhome 456\nemail ann@example.com\naddress city Brno zip 60200\n",
      "contact \"Twelve chars\"\n",
      "contact Čáp\nmobile 1\nmobile 2\n",
      // The limit counts what the phone stores: spaces are not kept in numbers.
      "contact X\nmobile \"+420 603 123 456\"\n",
      "contact X\nfirst Žofie\n",
  };
  for (const std::string& text : cases) {
    const SFit fit = Check(text, parameters);
    EXPECT_TRUE(fit.fits) << text << fit.problem;
  }
}

TEST(SampleFit, WhatTheClassWouldConvertIsRefusedWithItsLine) {
  const CPhonebookParameters parameters = TestParameters(false);
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"contact \"Thirteen char\"\n", "line 1: a label of 13 characters, the class holds 12"},
      {"contact X\nmobile 1\nfirst Bartholomew\n", "line 3: PBN_TYPE_FIRST_NAME of 11 characters, the class holds 10"},
      {"contact X\nmiddle Maria\n", "line 2: the class holds no PBN_TYPE_MIDDLE_NAME"},
      {"contact X\nfax 1\n", "line 2: the class holds no PBN_TYPE_FAX"},
      {"contact X\nmobile 1\nhome 2\nmobile 3\n", "line 4: the class holds no further PBN_TYPE_MOBILE in one entry"},
      {"contact X\nemail a@example.com\nemail b@example.com\n",
       "line 3: the class holds no further PBN_TYPE_EMAIL in one entry"},
      {"contact X\nmobile 1234567890123456\n", "line 2: PBN_TYPE_MOBILE of 16 characters, the class holds 15"},
      {"contact X\nemail someone@mail.example.com\n", "line 2: PBN_TYPE_EMAIL of 24 characters, the class holds 20"},
      {"contact X\naddress home city Brno\n", "line 2: the class holds no PBN_TYPE_HOME_ADDRESS"},
      {"contact X\naddress street \"Údolní 53\" city Brno\n",
       "line 2: the class holds no PBN_TYPE_STREET in an address"},
      {"contact X\naddress city Brno zip \"602 00 \"\n", "line 2: PBN_TYPE_ZIP of 7 characters, the class holds 6"},
      {"contact X\ngroup Family\n", "line 2: the class holds no PBN_TYPE_HINT_GROUP"},
      {"empty\n", "line 1: the class keeps no empty positions"},
  };
  for (const Case& c : cases) {
    const SFit fit = Check(c.text, parameters);
    EXPECT_FALSE(fit.fits) << c.text;
    // The full message is compared, so a change of wording in the fit check has to be repeated in
    // the table above.
    EXPECT_EQ(fit.problem, c.problem) << c.text;
  }
}

TEST(SampleFit, EmptyPositionsFitWhereTheClassKeepsThem) {
  const SFit fit = Check("empty\n", TestParameters(true));
  EXPECT_TRUE(fit.fits) << fit.problem;
}

TEST(SampleFit, AClassThatSaysNothingTakesAnything) {
  // No format, label length or flags are set here, so there is no limit to break, not even for the
  // two fax numbers or the group.
  CPhonebookParameters parameters;
  const SFit fit = Check("contact X\nmiddle M\nfax 1\nfax 2\ngroup G\nnote \"a long note\"\n", parameters);
  EXPECT_TRUE(fit.fits) << fit.problem;
}

}  // namespace
