/*
 * Cuts printed query output into typed data rows and refuses whatever can be cut in more than one
 * way. ParseDataRows finds the row starts, checks each against the expected ids, passes the text
 * between two certain starts to SplitColumns and hands the values to SetRowColumn. ParseIdRows and
 * ParseSingleCell read the two simpler answers, which need no search for separators. Apart from
 * the column list, which is built once, nothing is kept between calls.
 */
#include "suite/vormina/android/ContactQueryOutput.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace {

constexpr std::string_view kNoResult = "No result found.";

// The number must fill the whole text: "12a" stops at the a, so last differs from end and the
// result is false. A minus sign is accepted, but a plus sign or a space is not. *value may already
// be written when the result is false, so callers must test the result first.
bool ParseInt(std::string_view text, std::int64_t* value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && last == end;
}

// Takes off one line feed at most; a second one stays and makes the comparison in IsNoResult fail.
std::string_view WithoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  return text;
}

bool IsNoResult(std::string_view text) { return WithoutLineEnd(text) == kNoResult; }

// A row start at `position` ("Row: N _id=X, raw_contact_id="): its N and X, and where the
// text after "_id=X, " begins.
bool ParseRowStart(std::string_view text, std::size_t position, std::int64_t* number, std::int64_t* id,
                   std::size_t* rest) {
  constexpr std::string_view kRow = "Row: ";
  constexpr std::string_view kId = " _id=";
  constexpr std::string_view kNext = ", raw_contact_id=";
  // compare shortens its range at the end of the text, so a marker that is cut off there is
  // unequal and nothing is read past the end.
  if (text.compare(position, kRow.size(), kRow) != 0) {
    return false;
  }
  std::size_t at = position + kRow.size();
  std::size_t digits = at;
  // The digits are collected by hand so that a sign is not accepted; a run of no digits fails in
  // ParseInt.
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  if (!ParseInt(text.substr(at, digits - at), number) || text.compare(digits, kId.size(), kId) != 0) {
    return false;
  }
  at = digits + kId.size();
  digits = at;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  // For "Row: 3 _id=17, raw_contact_id=5" the number is 3 and the id 17. The 2 added below skips
  // the comma and space after 17.
  if (!ParseInt(text.substr(at, digits - at), id) || text.compare(digits, kNext.size(), kNext) != 0) {
    return false;
  }
  *rest = digits + 2;  // at "raw_contact_id="
  return true;
}

// Splits "c1=v1, c2=v2, ..." with the known columns (from `firstColumn` on); false unless
// every separator ", cN=" stands in the row exactly once and in column order. One pass over
// the row: at every ", " the name that follows is compared with the columns' names.
bool SplitColumns(std::string_view row, const std::vector<std::string>& columns, std::size_t firstColumn,
                  std::vector<std::string_view>& values) {
  values.clear();
  const std::string_view first = columns[firstColumn];
  // The length test comes first because row[first.size()] is read afterwards.
  if (row.size() <= first.size() || row.compare(0, first.size(), first) != 0 || row[first.size()] != '=') {
    return false;
  }
  // Called with firstColumn 1, this is 14 of the 15 columns; the limit below is the size of the
  // array at.
  const std::size_t count = columns.size() - firstColumn;
  if (count > 32) {
    return false;
  }
  // Where the separator of each later column stands (npos: not yet seen).
  std::size_t at[32];
  for (std::size_t i = 0; i < count; ++i) {
    at[i] = std::string_view::npos;
  }
  for (std::size_t comma = row.find(", "); comma != std::string_view::npos; comma = row.find(", ", comma + 1)) {
    const std::string_view rest = row.substr(comma + 2);
    for (std::size_t i = 1; i < count; ++i) {
      const std::string_view name = columns[firstColumn + i];
      // The '=' right after the name keeps data1 from matching "data10=", which has a 0 in that
      // place.
      if (rest.size() > name.size() && rest[name.size()] == '=' && rest.compare(0, name.size(), name) == 0) {
        if (at[i] != std::string_view::npos) {
          return false;  // twice: one of them is inside a value
        }
        at[i] = comma;
        break;
      }
    }
  }
  // In "raw_contact_id=5, mimetype=x" the first value starts at 15 and its separator stands at 16,
  // so the value is "5". The next value starts at 16 + 2 + 8 + 1 = 27, at the x.
  std::size_t valueStart = first.size() + 1;
  for (std::size_t i = 1; i < count; ++i) {
    // A separator before valueStart is out of column order. One exactly at valueStart is accepted
    // and gives an empty value.
    if (at[i] == std::string_view::npos || at[i] < valueStart) {
      return false;
    }
    values.push_back(row.substr(valueStart, at[i] - valueStart));
    valueStart = at[i] + 2 + columns[firstColumn + i].size() + 1;
  }
  values.push_back(row.substr(valueStart));
  return true;
}

}  // namespace

// The order is part of the format: ParseRowStart expects _id to be followed by raw_contact_id, and
// SplitColumns expects the rest in this sequence.
std::vector<std::string> ContactQueryColumns() {
  std::vector<std::string> columns = {"_id", "raw_contact_id", "mimetype", "is_primary", "is_super_primary"};
  for (int i = 1; i <= kContactDataColumns; ++i) {
    columns.push_back("data" + std::to_string(i));
  }
  return columns;
}

// All or nothing: one line that does not fit empties the list. An empty text counts as a list
// without ids.
bool ParseIdRows(std::string_view text, std::vector<std::int64_t>& ids) {
  ids.clear();
  if (IsNoResult(text)) {
    return true;
  }
  std::size_t position = 0;
  std::int64_t expected = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view line = text.substr(position, end - position);
    // The row number is compared as text and must count up from 0 without gaps, so the third line
    // has to begin with "Row: 2 _id=".
    const std::string head = "Row: " + std::to_string(expected) + " _id=";
    std::int64_t id = 0;
    if (line.compare(0, head.size(), head) != 0 || !ParseInt(line.substr(head.size()), &id)) {
      ids.clear();
      return false;
    }
    ids.push_back(id);
    ++expected;
    // After the last line this is the size of the text or one more, depending on whether a line
    // feed closes it; both end the loop.
    position = end + 1;
  }
  return true;
}

bool SetRowColumn(SContactDataRow& row, std::string_view column, std::optional<std::string> value) {
  const auto integer = [&](std::int64_t* into) {
    if (!value) {
      *into = 0;
      return true;
    }
    return ParseInt(*value, into);
  };
  if (column == "_id") {
    return integer(&row.id);
  }
  if (column == "raw_contact_id") {
    // The raw contact id is the one integer column that must have a value; the others take 0 when
    // it is missing.
    return value.has_value() && integer(&row.rawContactId);
  }
  if (column == "mimetype") {
    row.mimetype = value.value_or(std::string());
    return true;
  }
  if (column == "is_primary" || column == "is_super_primary") {
    std::int64_t flag = 0;
    if (!integer(&flag)) {
      return false;
    }
    (column == "is_primary" ? row.isPrimary : row.isSuperPrimary) = flag != 0;
    return true;
  }
  if (column.substr(0, 4) == "data") {
    std::int64_t number = 0;
    // The number is checked before it becomes an index: data3 goes to data[2], while data0, data11
    // and a bare "data" are refused.
    if (ParseInt(column.substr(4), &number) && number >= 1 && number <= kContactDataColumns) {
      row.data[number - 1] = std::move(value);
      return true;
    }
  }
  return false;
}

// Works in two passes: the first records where each expected row starts, the second cuts the rows.
// The row number serves as the index into expectedIds, so text inside a value that looks like a
// row start counts only if its number and id belong together.
void ParseDataRows(std::string_view text, const std::vector<std::int64_t>& expectedIds,
                   std::vector<SContactDataRow>& rows, std::vector<std::int64_t>& unsure) {
  rows.clear();
  unsure.clear();
  const std::size_t count = expectedIds.size();
  if (count == 0) {
    return;
  }
  // Where the row start of each expected (row number, id) pair stands, and how often it
  // occurs; a start stands at the beginning or right after a line end. A start is certain
  // when it occurs once: the real one is always there.
  std::vector<std::size_t> startAt(count, std::string_view::npos);
  std::vector<std::uint8_t> starts(count, 0);
  const auto consider = [&](std::size_t position) {
    std::int64_t number = 0;
    std::int64_t id = 0;
    std::size_t rest = 0;
    if (ParseRowStart(text, position, &number, &id, &rest) && number >= 0 &&
        static_cast<std::uint64_t>(number) < count && expectedIds[static_cast<std::size_t>(number)] == id) {
      const auto k = static_cast<std::size_t>(number);
      startAt[k] = position;
      // The count stops at 2. Left to run on in eight bits, 257 occurrences would wrap round to 1
      // and look certain.
      starts[k] = static_cast<std::uint8_t>(std::min(starts[k] + 1, 2));
    }
  };
  // The first row has no line feed before it, so the search below would miss it.
  consider(0);
  for (std::size_t at = text.find("\nRow: "); at != std::string_view::npos; at = text.find("\nRow: ", at + 1)) {
    consider(at + 1);
  }
  std::vector<bool> certain(count);
  for (std::size_t k = 0; k < count; ++k) {
    certain[k] = starts[k] == 1;
  }
  static const std::vector<std::string> columns = ContactQueryColumns();
  std::vector<std::string_view> values;
  rows.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // A row ends where the next one starts, so one doubtful start spoils two rows: if the start of
    // row 4 occurs twice, rows 3 and 4 are both unsure. The last row ends with the text.
    const bool endCertain = k + 1 == count || certain[k + 1];
    if (!certain[k] || !endCertain) {
      unsure.push_back(expectedIds[k]);
      continue;
    }
    const std::size_t start = startAt[k];
    std::size_t end = k + 1 == count ? text.size() : startAt[k + 1];
    // The line end that closes the row belongs to no value.
    if (end == 0 || text[end - 1] != '\n' || end <= start) {
      unsure.push_back(expectedIds[k]);
      continue;
    }
    --end;
    std::int64_t number = 0;
    std::int64_t id = 0;
    std::size_t rest = 0;
    (void)ParseRowStart(text, start, &number, &id, &rest);
    SContactDataRow row;
    row.id = id;
    // The comparison comes before the subtraction, which is unsigned and would wrap round.
    // Splitting begins at column 1 because the row start has already given the _id, and that is
    // also why values[i] belongs to columns[i + 1].
    bool ok = rest <= end && SplitColumns(text.substr(rest, end - rest), columns, 1, values);
    for (std::size_t i = 0; ok && i < values.size(); ++i) {
      std::optional<std::string> value;
      if (values[i] != "NULL") {
        value = std::string(values[i]);
      }
      ok = SetRowColumn(row, columns[i + 1], std::move(value));
    }
    if (!ok) {
      unsure.push_back(expectedIds[k]);
      continue;
    }
    rows.push_back(std::move(row));
  }
}

bool ParseSingleCell(std::string_view text, std::string_view column, std::string* value, bool* found) {
  if (IsNoResult(text)) {
    *found = false;
    return true;
  }
  const std::string head = "Row: 0 " + std::string(column) + "=";
  // Head ends in '=' and the text must end in a line feed, so a text that passes is longer than
  // head and the length below cannot wrap. "Row: 0 data1=Ann\n" gives 17 - 13 - 1 = 3 characters.
  // Line feeds inside the value are kept.
  if (text.compare(0, head.size(), head) != 0 || text.empty() || text.back() != '\n') {
    return false;
  }
  *found = true;
  *value = std::string(text.substr(head.size(), text.size() - head.size() - 1));
  return true;
}
