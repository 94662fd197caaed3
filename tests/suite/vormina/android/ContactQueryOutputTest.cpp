// Cutting the contacts provider's output: a row is either read exactly as stored or reported
// unsure, never read wrong, whatever its texts hold.
#include "suite/vormina/android/ContactQueryOutput.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The provider's printing: "Row: N col=value, ..." with NULL for a missing value.
std::string Printed(const std::vector<SContactDataRow>& rows) {
  const std::vector<std::string> columns = ContactQueryColumns();
  std::string out;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const SContactDataRow& row = rows[n];
    // Values are printed without quoting or escaping, so a text holding ", data2=" looks just like
    // the start of the next column. That ambiguity is what the parser is tested against. Rows are
    // numbered from 0 in print order, whatever their ids are.
    out += "Row: " + std::to_string(n) + " _id=" + std::to_string(row.id) +
           ", raw_contact_id=" + std::to_string(row.rawContactId) + ", mimetype=" + row.mimetype +
           ", is_primary=" + (row.isPrimary ? "1" : "0") + ", is_super_primary=" + (row.isSuperPrimary ? "1" : "0");
    for (int i = 0; i < kContactDataColumns; ++i) {
      // A missing value and the stored text NULL print alike, so a test that compares rows must
      // not use that word as a text.
      out += ", data" + std::to_string(i + 1) + "=" + row.data[i].value_or("NULL");
    }
    out += "\n";
  }
  return out.empty() ? "No result found.\n" : out;
}

// Only data1 and data2 are filled; the other columns have no value and print as NULL. Rows that
// differ only in data1 keep the rest of the line the same, so a wrong cut shows up in Same.
SContactDataRow Row(std::int64_t id, std::int64_t raw, const std::string& data1, const std::string& data2 = "2") {
  SContactDataRow row;
  row.id = id;
  row.rawContactId = raw;
  row.mimetype = "vnd.android.cursor.item/note";
  row.data[0] = data1;
  row.data[1] = data2;
  return row;
}

// The data columns are compared as optionals, so a missing value and an empty text count as
// different.
bool Same(const SContactDataRow& a, const SContactDataRow& b) {
  if (a.id != b.id || a.rawContactId != b.rawContactId || a.mimetype != b.mimetype || a.isPrimary != b.isPrimary ||
      a.isSuperPrimary != b.isSuperPrimary) {
    return false;
  }
  for (int i = 0; i < kContactDataColumns; ++i) {
    if (a.data[i] != b.data[i]) {
      return false;
    }
  }
  return true;
}

// One text to be stored in data1 of row 11, with other rows before and after it; what names the
// case in failure messages.
struct SCase {
  const char* what;
  std::string text;
  bool mayBeUnsure;  // texts that look like a boundary; all others must be read
};

TEST(ContactQueryOutput, EveryRowIsReadExactlyOrReportedUnsure) {
  const std::vector<SCase> cases = {
      {"plain", "Jörg Weißmann", false},
      {"comma and space", "Smith, John", false},
      {"equals", "a=b=c", false},
      {"line ends", "first line\nsecond line\n", false},
      {"row word inside a line", "see Row: 5 _id=3", false},
      {"empty", "", false},
      {"non-BMP", "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E", false},
      {"quotes", "it's \"quoted\"", false},
      {"next column marker", "x, data2=y", true},
      {"earlier column marker", "x, mimetype=vnd.android.cursor.item/name", true},
      {"every marker", ", raw_contact_id=1, mimetype=m, is_primary=0, is_super_primary=0, data1=", true},
      {"next row start", "x\nRow: 2 _id=12, raw_contact_id=5, mimetype=vnd.android.cursor.item/note", true},
      {"own row start", "x\nRow: 1 _id=11, raw_contact_id=5", true},
      {"whole fake row", "x\nRow: 2 _id=12, raw_contact_id=9, mimetype=m, is_primary=0, is_super_primary=0, "
                         "data1=fake, data2=1, data3=NULL, data4=NULL, data5=NULL, data6=NULL, data7=NULL, "
                         "data8=NULL, data9=NULL, data10=NULL", true},
      {"trailing line end and marker", "x\n, data2=", true},
  };
  for (const SCase& hostile : cases) {
    // The hostile text sits in the second row, which prints as "Row: 1 _id=11", and the row after
    // it as "Row: 2 _id=12". The cases with fake row starts copy just these numbers, so changing
    // the ids or the order here would make them harmless.
    const std::vector<SContactDataRow> stored = {Row(10, 4, "before"), Row(11, 5, hostile.text),
                                                 Row(12, 5, "after"), Row(13, 6, "last")};
    std::vector<SContactDataRow> rows;
    std::vector<std::int64_t> unsure;
    ParseDataRows(Printed(stored), {10, 11, 12, 13}, rows, unsure);
    for (const SContactDataRow& row : rows) {
      const auto original = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.id == row.id; });
      // Has to stop the test, because the next line dereferences the iterator.
      ASSERT_NE(original, stored.end()) << hostile.what;
      EXPECT_TRUE(Same(row, *original)) << hostile.what << ": row " << row.id << " read wrong";
    }
    // A row that cannot be read must be reported: neither list may lose one silently.
    EXPECT_EQ(rows.size() + unsure.size(), stored.size()) << hostile.what;
    if (!hostile.mayBeUnsure) {
      EXPECT_TRUE(unsure.empty()) << hostile.what;
    } else {
      // Row 11 itself must be among the unsure ones. Its neighbours 10 and 12 may be read or
      // reported, as long as what is read is right.
      EXPECT_NE(std::find(unsure.begin(), unsure.end(), 11), unsure.end()) << hostile.what;
    }
    // The last row is never near the hostile text: it is always read.
    EXPECT_EQ(std::find(unsure.begin(), unsure.end(), 13), unsure.end()) << hostile.what;
  }
}

TEST(ContactQueryOutput, ARowDeletedMeanwhileLeavesTheRowsAroundItUnsureNeverMisread) {
  const std::vector<SContactDataRow> stored = {Row(10, 4, "a"), Row(12, 5, "c")};
  std::vector<SContactDataRow> rows;
  std::vector<std::int64_t> unsure;
  // Row 11 was deleted between the id query and this one: the row numbers shift.
  ParseDataRows(Printed(stored), {10, 11, 12}, rows, unsure);
  // The parser expects "Row: 1 _id=11" but finds "Row: 1 _id=12". So row 10 has no confirmed end,
  // and row 12 does not stand under its expected number 2; none of the three may be passed on.
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(unsure, (std::vector<std::int64_t>{10, 11, 12}));
  // A row added meanwhile is not among the ids asked for: the rows before it are unsure.
  ParseDataRows(Printed({Row(10, 4, "a"), Row(11, 4, "new"), Row(12, 5, "c")}), {10, 12}, rows, unsure);
  EXPECT_TRUE(rows.empty());
  // The same vectors are used again without clearing, so this also checks that ParseDataRows
  // replaces their contents: the 11 from the first call must be gone.
  EXPECT_EQ(unsure, (std::vector<std::int64_t>{10, 12}));
}

TEST(ContactQueryOutput, NullIsNoValueAndIntegersMustBeIntegers) {
  SContactDataRow row = Row(7, 3, "x");
  row.data[1].reset();
  row.isSuperPrimary = true;
  std::vector<SContactDataRow> rows;
  std::vector<std::int64_t> unsure;
  ParseDataRows(Printed({row}), {7}, rows, unsure);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].data[1].has_value());
  EXPECT_TRUE(rows[0].isSuperPrimary);
  std::string broken = Printed({row});
  // The marker "raw_contact_id=3" is 16 characters long, so exactly the one digit changes and the
  // row's boundaries stay intact. The row is refused only because x is no integer.
  broken.replace(broken.find("raw_contact_id=3"), 16, "raw_contact_id=x");
  ParseDataRows(broken, {7}, rows, unsure);
  // rows still held the good row from the call before, so a refused row must not leave the old
  // result behind.
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(unsure, std::vector<std::int64_t>{7});
}

TEST(ContactQueryOutput, IdListsAndSingleCells) {
  std::vector<std::int64_t> ids;
  EXPECT_TRUE(ParseIdRows("Row: 0 _id=5\nRow: 1 _id=19\n", ids));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 19}));
  // An empty result is a success with no ids, and the two ids from before are cleared. The
  // failures below must stay distinct from it, or a provider error would pass for an empty phone.
  EXPECT_TRUE(ParseIdRows("No result found.\n", ids));
  EXPECT_TRUE(ids.empty());
  // Refused because the numbering has to start at 0; a list starting at 1 has lost its beginning.
  EXPECT_FALSE(ParseIdRows("Row: 1 _id=5\n", ids));
  EXPECT_FALSE(ParseIdRows("Row: 0 _id=5, data1=x\n", ids));
  EXPECT_FALSE(ParseIdRows("Error while accessing provider:contacts\n", ids));

  std::string value;
  bool found = false;
  EXPECT_TRUE(ParseSingleCell("Row: 0 data1=a, data2=b\nRow: 1 x\n\n", "data1", &value, &found));
  EXPECT_TRUE(found);
  // With a single column asked for, no later marker can be real, so everything after "data1="
  // belongs to the value, even what looks like a column or a row. Only the last line end is the
  // provider's own and is taken off; the one before it stays.
  EXPECT_EQ(value, "a, data2=b\nRow: 1 x\n");
  EXPECT_TRUE(ParseSingleCell("No result found.\n", "data1", &value, &found));
  // No row is a valid answer: the call succeeds and found tells the difference. A row with another
  // column name, as below, is a failure.
  EXPECT_FALSE(found);
  EXPECT_FALSE(ParseSingleCell("Row: 0 data2=a\n", "data1", &value, &found));
}

}  // namespace
