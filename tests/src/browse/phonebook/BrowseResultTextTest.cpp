// The result texts of the browse dialog: the caller's buffer in and out, and the field's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/browse/phonebook/BrowseResultText.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

// The texts of a buffer up to the empty one that ends the list; fails when the end is missing.
std::vector<std::u16string> ReadList(const std::vector<WCHAR>& buffer) {
  std::vector<std::u16string> texts;
  std::size_t at = 0;
  while (true) {
    if (at >= buffer.size()) {
      ADD_FAILURE() << "the list has no end";
      return texts;
    }
    const std::size_t end = std::u16string_view(buffer.data() + at, buffer.size() - at).find(u'\0');
    if (end == std::u16string_view::npos) {
      ADD_FAILURE() << "a text has no terminator";
      return texts;
    }
    if (end == 0) return texts;
    texts.emplace_back(buffer.data() + at, end);
    at += end + 1;
  }
}

std::vector<WCHAR> Split(std::u16string_view text, DWORD length, bool* allFit = nullptr) {
  // A guard after the buffer catches writes beyond its length.
  std::vector<WCHAR> buffer(length + 1, u'#');
  const bool fit = SplitResultIntoBuffer(text, buffer.data(), length);
  if (allFit != nullptr) {
    *allFit = fit;
  }
  EXPECT_EQ(buffer[length], u'#') << "written past the buffer";
  buffer.resize(length);
  return buffer;
}

}  // namespace

TEST(BrowseResultText, TheFieldSplitsIntoTextsWithoutLeadingSpaces) {
  struct Row {
    std::u16string field;
    std::vector<std::u16string> texts;
  };
  const std::vector<Row> rows = {
      {u"Anna (111); Bert (222)", {u"Anna (111)", u"Bert (222)"}},
      {u"one", {u"one"}},
      {u"", {}},
      {u"a;  b ;c", {u"a", u"b ", u"c"}},
      // An empty piece would end the list and hide the values after it.
      {u"a;;b;", {u"a", u"b"}},
      {u" ; ;x", {u"x"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadList(Split(row.field, 64)), row.texts) << std::string(row.field.begin(), row.field.end());
  }
}

// A value is never cut: half a number would dial or text someone else. What does not fit is
// left out whole, with everything after it, and the caller is told.
TEST(BrowseResultText, AValueThatDoesNotFitIsLeftOutWholeAndReported) {
  std::u16string many;
  for (int i = 0; i < 200; ++i) many += u"ab;";
  struct Row {
    std::u16string field;
    DWORD length;
    std::vector<std::u16string> texts;
    bool allFit;
  };
  const std::vector<Row> rows = {
      {std::u16string(258, u'x'), 260, {std::u16string(258, u'x')}, true},
      {std::u16string(259, u'x'), 260, {}, false},
      {std::u16string(400, u'x'), 260, {}, false},
      // Many short values: every terminator still fits, and the ones after the cut are named.
      {many, 11, {u"ab", u"ab", u"ab"}, false},
      {u"ab;ab;ab", 11, {u"ab", u"ab", u"ab"}, true},
      {u"Anna (111); Bert (222)", 14, {u"Anna (111)"}, false},
      {u"Anna (111); Bert (222)", 24, {u"Anna (111)", u"Bert (222)"}, true},
      // Separators and the spaces dropped from a value's start take no room.
      {u"ab;  ;  ;", 4, {u"ab"}, true},
      {u"abc", 2, {}, false},
      {u"", 2, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field.begin(), row.field.begin() + std::min<std::size_t>(row.field.size(), 24)) +
                 " in " + std::to_string(row.length));
    bool allFit = !row.allFit;
    EXPECT_EQ(ReadList(Split(row.field, row.length, &allFit)), row.texts);
    EXPECT_EQ(allFit, row.allFit);
  }
  bool allFit = true;
  EXPECT_EQ(Split(u"abc", 1, &allFit), std::vector<WCHAR>{0});
  EXPECT_FALSE(allFit);
}

TEST(BrowseResultText, TheBufferTextsJoinWithinTheBufferLength) {
  const WCHAR list[] = {u'a', 0, u'b', u'c', 0, 0, u'z', 0};
  EXPECT_EQ(JoinBufferTexts(list, 8), u"a; bc");
  // No end marker inside the length: the join stops at the length.
  const WCHAR open[] = {u'a', 0, u'b', u'c'};
  EXPECT_EQ(JoinBufferTexts(open, 3), u"a; b");
  EXPECT_EQ(JoinBufferTexts(nullptr, 10), u"");
  // Round trip: what the dialog shows comes back as it went in.
  EXPECT_EQ(ReadList(Split(JoinBufferTexts(list, 8), 32)), (std::vector<std::u16string>{u"a", u"bc"}));
}

TEST(BrowseResultText, PartsAreAppendedWithTheirLabels) {
  CPhonebookItem named;
  named.SetLabel(u"Jörg");
  CNumberPart* mobile = named.AddNumberPart(PBN_TYPE_MOBILE, u"+49 162 85054434", 0x91);
  CPhonebookItem unnamed;
  CNumberPart* home = unnamed.AddNumberPart(PBN_TYPE_HOME, u"777", 0x81);
  ASSERT_NE(mobile, nullptr);
  ASSERT_NE(home, nullptr);

  const std::u16string text = AppendPartsToResult(u"", {mobile, home});
  EXPECT_EQ(text, u"Jörg (" + mobile->GetValue() + u");" + home->GetValue());
  EXPECT_EQ(AppendPartsToResult(u"x", {home}), u"x;" + home->GetValue());
  EXPECT_EQ(AppendPartsToResult(u"x", {}), u"x");
}
