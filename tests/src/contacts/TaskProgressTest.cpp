// Progress figures of class reading as a task shows them, and the safe filling of the
// progress texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/contacts/CReadClass2TaskProgress.h"
#include "src/contacts/CSafeReadClass2TaskProgress.h"
#include "src/contacts/CountFormat.h"
#include "src/contacts/ITaskProgress.h"

namespace {

// Keeps what a task would show.
class CShownProgress : public ITaskProgress {
public:
  DWORD low = 0;
  DWORD high = 0;
  DWORD position = 0;
  std::u16string description;
  // Counts calls, so that a test can tell a description never set from one set to an empty text.
  int descriptions = 0;

  void SetProgressPos(DWORD value) override { position = value; }
  void SetProgressRange(DWORD from, DWORD to) override {
    low = from;
    high = to;
  }
  void SetDescription(const std::u16string& text) override {
    description = text;
    ++descriptions;
  }
  [[nodiscard]] bool IsCancelled() const override { return false; }
};

TEST(CountFormatTest, OnlyNumericConversionsTakeValues) {
  struct Case {
    std::u16string format;
    std::u16string text;
  };
  const Case cases[] = {
      {u"Reading (%d/%d)", u"Reading (3/10)"},
      {u"%i of %u", u"3 of 10"},
      {u"100%% done", u"100% done"},
      // Anything else stays as written and takes no value.
      {u"%s %n %x %ls %5d (%d)", u"%s %n %x %ls %5d (3)"},
      {u"trailing %", u"trailing %"},
      {u"%d %d %d", u"3 10 0"},  // a missing value shows 0
  };
  // Each format gets the same two values, taken in order: in the `%5d` row the width makes that
  // conversion plain text, so the final `%d` still gets 3.
  for (const Case& c : cases) {
    EXPECT_EQ(newapi::FormatCounts(c.format, {3, 10}), c.text);
  }
  // The conversion decides the sign: -1 under `%u` shows as 2^32 - 1.
  EXPECT_EQ(newapi::FormatCounts(u"%d %u", {-5, -1}), u"-5 4294967295");
}

TEST(CountFormatTest, EscapedTextComesBackUnchanged) {
  for (const std::u16string text : {u"100% phone", u"%d%s%n%%", u"%", u"plain"}) {
    // The suffix shows whether the escaped part took a value: unescaped, `%d%s%n%%` would use up
    // the 1 and the result would end in (2/0).
    EXPECT_EQ(newapi::FormatCounts(newapi::EscapePercent(text) + u" (%d/%d)", {1, 2}), text + u" (1/2)");
  }
}

TEST(ReadClassProgressTest, RangeIsTheStreamCountAndTheTextCountsStreams) {
  CShownProgress shown;
  CReadClass2TaskProgress progress(shown, newapi::EscapePercent(u"Reading 100% phone") + u" (%d/%d)");
  // The count has to come before the positions, since it gives both the range and the total in the
  // text (3/8).
  progress.OnCount(8);
  EXPECT_EQ(shown.low, 0u);
  EXPECT_EQ(shown.high, 8u);
  progress.OnPosition(3);
  EXPECT_EQ(shown.position, 3u);
  EXPECT_EQ(shown.description, u"Reading 100% phone (3/8)");

  CShownProgress silent;
  CReadClass2TaskProgress withoutText(silent, u"");
  withoutText.OnCount(2);
  withoutText.OnPosition(2);
  EXPECT_EQ(silent.position, 2u);
  EXPECT_EQ(silent.descriptions, 0);
}

TEST(SafeReadClassProgressTest, OnePhaseCachesToNinetyPercentAndReadsTheRest) {
  CShownProgress shown;
  CSafeReadClass2TaskProgress progress(shown, u"R (%d/%d)", u"A (%d)", u"P (%d/%d)");
  // Each stream is worth 100 steps, 90 for caching and 10 for reading. Of 20 streams, caching 10
  // gives 900, caching all 20 gives 1800, and reading 7 then adds 70 for 1870.
  progress.OnCount(20);
  EXPECT_EQ(shown.high, 2000u);
  struct Step {
    bool cache;
    DWORD position;
    DWORD bar;
    std::u16string text;
  };
  const Step steps[] = {
      {true, 0, 0, u"R (0/20)"},      {true, 10, 900, u"R (10/20)"},   {true, 20, 1800, u"R (20/20)"},
      {false, 0, 1800, u"P (0/20)"},  {false, 7, 1870, u"P (7/20)"},  {false, 20, 2000, u"P (20/20)"},
  };
  for (const Step& s : steps) {
    if (s.cache) {
      // The four further arguments show up in neither the bar nor the text.
      progress.OnCachePosition(s.position, 1, 2, 3, 4);
    } else {
      progress.OnReadPosition(s.position);
    }
    EXPECT_EQ(shown.position, s.bar) << s.cache << " " << s.position;
    EXPECT_EQ(shown.description, s.text);
  }
  EXPECT_EQ(shown.position * 100 / shown.high, 100u);
  EXPECT_FALSE(progress.IsTwoPhase());
}

TEST(SafeReadClassProgressTest, TwoPhasesShareTheBarEqually) {
  CShownProgress shown;
  CSafeReadClass2TaskProgress progress(shown, u"R (%d/%d)", u"A (%d)", u"P (%d/%d)");
  // An announcement switches to two phases, which changes both the split of the bar and the format
  // used while caching.
  progress.OnAnnounce(5);
  EXPECT_TRUE(progress.IsTwoPhase());
  EXPECT_EQ(shown.description, u"A (5)");
  progress.OnCount(10);
  // Still 100 steps a stream, now 50 for each phase: caching 4 gives 200, and reading 5 gives 500
  // + 250 = 750. The text shows the bar divided by 100 and rounded down, so 750 reads as 7 of 10.
  EXPECT_EQ(shown.high, 1000u);
  struct Step {
    bool cache;
    DWORD position;
    DWORD bar;
    std::u16string text;
  };
  const Step steps[] = {
      {true, 4, 200, u"P (2/10)"},    {true, 10, 500, u"P (5/10)"},
      {false, 0, 500, u"P (5/10)"},   {false, 5, 750, u"P (7/10)"},  {false, 10, 1000, u"P (10/10)"},
  };
  for (const Step& s : steps) {
    if (s.cache) {
      progress.OnCachePosition(s.position, 0, 0, 0, 0);
    } else {
      progress.OnReadPosition(s.position);
    }
    EXPECT_EQ(shown.position, s.bar) << s.cache << " " << s.position;
    EXPECT_EQ(shown.description, s.text);
  }
}

TEST(SafeReadClassProgressTest, EmptyFormatsLeaveTheDescriptionAlone) {
  CShownProgress shown;
  CSafeReadClass2TaskProgress progress(shown, u"", u"", u"");
  progress.OnCount(3);
  progress.OnCachePosition(1, 0, 0, 0, 0);
  progress.OnReadPosition(1);
  // Announcing in mid-run changes the split while the count of 3 stays. Caching is then worth 3 *
  // 50 = 150, and reading 2 adds 100, which gives the 250 below.
  progress.OnAnnounce(2);
  progress.OnCachePosition(2, 0, 0, 0, 0);
  progress.OnReadPosition(2);
  EXPECT_EQ(shown.descriptions, 0);
  EXPECT_EQ(shown.position, 250u);
}

}  // namespace
