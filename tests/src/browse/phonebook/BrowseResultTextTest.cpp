// The result texts of the browse dialog: the caller's buffer in and out, and the field's text.
#include <gtest/gtest.h>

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

std::vector<WCHAR> Split(std::u16string_view text, DWORD length) {
  // A guard after the buffer catches writes beyond its length.
  std::vector<WCHAR> buffer(length + 1, u'#');
  SplitResultIntoBuffer(text, buffer.data(), length);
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

TEST(BrowseResultText, AtMostTheBufferLengthLessTwoCharactersAreUsed) {
  const std::u16string field(400, u'x');
  const std::vector<WCHAR> buffer = Split(field, 260);
  const std::vector<std::u16string> texts = ReadList(buffer);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].size(), 258u);

  // Many short values: every terminator still fits.
  std::u16string many;
  for (int i = 0; i < 200; ++i) many += u"ab;";
  EXPECT_EQ(ReadList(Split(many, 11)), (std::vector<std::u16string>{u"ab", u"ab", u"ab"}));
  EXPECT_EQ(ReadList(Split(u"abc", 2)), std::vector<std::u16string>{});
  EXPECT_EQ(Split(u"abc", 1), std::vector<WCHAR>{0});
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
