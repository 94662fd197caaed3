#include "src/core/MessageFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageFormatTest, FillsTextConversionsInOrderAndKeepsEverythingElse) {
  struct Case {
    std::u16string format;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"File %s has changed", u"File a.txt has changed"},
      {u"%ls and %s", u"a.txt and second"},
      {u"100%% of %s", u"100% of a.txt"},
      // More conversions than texts: the rest stay empty instead of reading past the texts.
      {u"%s %s %s", u"a.txt second "},
      // Conversions that take no text are left as they stand.
      {u"%d items, code %08X", u"%d items, code %08X"},
      {u"ends with %", u"ends with %"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTextMessage(c.format, {u"a.txt", u"second"}), c.expected);
  }
}

TEST(MessageFormatTest, ATextThatLooksLikeAFormatIsNotFormattedAgain) {
  EXPECT_EQ(FormatTextMessage(u"Error: %s", {u"%s%s%n"}), u"Error: %s%s%n");
}

TEST(MessageFormatTest, ReplacesEveryAppNamePlaceholder) {
  EXPECT_EQ(ReplaceAppName(u"%APPNAME% says: %APPNAME%!", u"Suite"), u"Suite says: Suite!");
  EXPECT_EQ(ReplaceAppName(u"no name", u"Suite"), u"no name");
  // A name holding the placeholder is not expanded again (no endless loop).
  EXPECT_EQ(ReplaceAppName(u"%APPNAME%", u"x%APPNAME%"), u"x%APPNAME%");
}

}  // namespace
