// How the folder browse dialog composes its path field and hands it back.
#include <gtest/gtest.h>

#include <vector>

#include "src/browse/folders/BrowsePathRules.h"

namespace {

// The rule behind the rows: for a folder, what follows the field's last separator is the name and
// is put behind the selected path, with a separator added unless the path ends in one. So
// "/x/report.txt" with "/" gives "/report.txt", not "//report.txt". A file's path replaces the
// field, and an empty path changes nothing.
TEST(BrowsePathRules, SelectionComposesTheField) {
  struct Row {
    const char* name;
    std::u16string field;
    std::u16string selected;
    bool folder;
    std::u16string expected;
  };
  const Row rows[] = {
      {"folder keeps the typed file name", u"/home/a/old/report.txt", u"/home/a/new", true, u"/home/a/new/report.txt"},
      {"folder path already ending in a separator", u"/x/report.txt", u"/", true, u"/report.txt"},
      {"a field of a folder only: its last name is kept", u"/home/a/docs", u"/tmp", true, u"/tmp/docs"},
      {"a field without a separator is the name", u"notes.txt", u"/tmp", true, u"/tmp/notes.txt"},
      {"a field ending in a separator keeps no name", u"/home/a/", u"/tmp", true, u"/tmp/"},
      {"an empty field", u"", u"/tmp", true, u"/tmp/"},
      {"a file takes its own path", u"/home/a/report.txt", u"/run/m/3/%FSROOT%/readme.txt", false,
       u"/run/m/3/%FSROOT%/readme.txt"},
      {"no path leaves the field", u"/home/a/report.txt", u"", true, u"/home/a/report.txt"},
      {"no path leaves the field for a file too", u"/home/a/report.txt", u"", false, u"/home/a/report.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ComposeSelectionText(row.field, row.selected, row.folder), row.expected);
  }
}

// The length includes the terminator: "/tmp/a" has 6 units, so a length of 7 holds it whole and 6
// leaves room for 5, "/tmp/".
TEST(BrowsePathRules, CopyIsCutToTheBufferAndTerminated) {
  struct Row {
    const char* name;
    std::u16string text;
    DWORD length;
    std::u16string expected;
  };
  const Row rows[] = {
      {"fits with room", u"/tmp/a", 10, u"/tmp/a"},
      {"exactly fills but the terminator", u"/tmp/a", 7, u"/tmp/a"},
      {"one unit too long", u"/tmp/a", 6, u"/tmp/"},
      {"a buffer of one unit", u"/tmp/a", 1, u""},
      {"empty text", u"", 4, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Guard units after the buffer show any write past its end.
    std::vector<WCHAR> buffer(row.length + 2, u'#');
    CopyPathToBuffer(row.text, buffer.data(), row.length);
    // Reads up to the first zero, so this checks the terminator along with the text.
    EXPECT_EQ(std::u16string(buffer.data()), row.expected);
    EXPECT_EQ(buffer[row.length], u'#');
    EXPECT_EQ(buffer[row.length + 1], u'#');
  }
  // With length 0 there is no room even for a terminator, so the unit pointed to must keep its
  // value.
  WCHAR untouched = u'#';
  CopyPathToBuffer(u"/tmp", &untouched, 0);
  EXPECT_EQ(untouched, u'#');
}

}  // namespace
