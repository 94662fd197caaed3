// Reading the contacts provider's answers to `content query`.
//
// The command prints a row as "Row: N col=value, col=value, ..." and a value as it is, so a
// value holding ", data2=" or a line end followed by "Row: 3 " reads like a boundary. The
// reader therefore never guesses: it knows the ids of the rows to expect (from a query of
// the ids alone, which holds only digits) and the columns in their order, takes a boundary
// only where its marker occurs exactly once, and reports every row it cannot cut with
// certainty as unsure. The caller asks for those rows again in forms that cannot be confused
// (one row; one column of one row, whose value then runs to the end of the output).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns read from each data row, in this order.
inline constexpr int kContactDataColumns = 10;  // data1 .. data10
std::vector<std::string> ContactQueryColumns();

struct SContactDataRow {
  std::int64_t id = 0;
  std::int64_t rawContactId = 0;
  std::string mimetype;
  bool isPrimary = false;
  bool isSuperPrimary = false;
  std::optional<std::string> data[kContactDataColumns];  // data1 .. data10; empty for NULL
};

// The ids of a query whose projection is `_id` alone, in row order; false when the text is
// not such an answer ("No result found." is the empty list).
bool ParseIdRows(std::string_view text, std::vector<std::int64_t>& ids);

// The rows of a query with the projection of ContactQueryColumns, whose ids are expected in
// the order given. Rows cut with certainty go to `rows` (in id order); the ids of the others
// go to `unsure`. A value printed as NULL is taken as no value.
void ParseDataRows(std::string_view text, const std::vector<std::int64_t>& expectedIds,
                   std::vector<SContactDataRow>& rows, std::vector<std::int64_t>& unsure);

// The value of a query of one column of one row: "Row: 0 COLUMN=VALUE\n". False when the
// text has another form; *found false for "No result found.".
bool ParseSingleCell(std::string_view text, std::string_view column, std::string* value, bool* found);

// Fills one field of a row from its column name and the printed value (false when an
// integer column does not hold an integer).
bool SetRowColumn(SContactDataRow& row, std::string_view column, std::optional<std::string> value);
