/*
 * Fetches the wanted rows in bulk and falls back to narrower queries where the bulk output is
 * ambiguous. ReadContactRows gathers the ids, the rows holding the text "NULL" and the full rows;
 * doubtful ones then go through ReadOneRow or ReadRowByCells, and the result is sorted again. The
 * commands run one after another without a common snapshot, so a row can vanish between two of
 * them and is then skipped.
 */
#include "suite/vormina/android/ContactsReader.h"

#include <algorithm>
#include <set>

#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/android/DeviceShell.h"

namespace {

// A separator is added only once the text holds something, so an empty first part would get none
// after it. The column names, quoted kinds and conditions joined here are not empty.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) {
      text += separator;
    }
    text += part;
  }
  return text;
}

std::string MimetypeFilter() {
  std::vector<std::string> quoted;
  for (const std::string& mimetype : ContactMimetypes()) {
    // These quotes belong to the SQL condition. DeviceCommand later quotes the whole condition
    // again for the phone's shell.
    quoted.push_back("'" + mimetype + "'");
  }
  return "mimetype IN (" + Joined(quoted, ",") + ")";
}

// Sorting by _id is needed for correctness: ParseDataRows takes row number N to be the Nth id of
// an earlier query, so both answers must come in the same order.
std::string Query(const std::string& projection, const std::string& where) {
  return DeviceCommand({"content", "query", "--uri", kContactsDataUri, "--projection", projection, "--where",
                        where, "--sort", "_id"});
}

// One row alone: its end is the end of the output, so only the columns need cutting.
DWORD ReadOneRow(IDeviceShell& shell, std::int64_t id, bool* found, bool* cut, SContactDataRow& row) {
  const std::vector<std::string> columns = ContactQueryColumns();
  std::string out;
  if (const DWORD code = shell.Run(Query(Joined(columns, ":"), "_id=" + std::to_string(id)), out)) {
    return code;
  }
  *found = out.rfind("Row: 0 ", 0) == 0;
  *cut = false;
  if (!*found) {
    return 0;
  }
  std::vector<SContactDataRow> rows;
  std::vector<std::int64_t> unsure;
  ParseDataRows(out, {id}, rows, unsure);
  // Found without cut means that the row exists but its columns are still ambiguous; the caller
  // then reads it by cells.
  if (rows.size() == 1) {
    row = std::move(rows.front());
    *cut = true;
  }
  return 0;
}

// Column by column: each value runs to the end of its output. The fixed columns come in one
// query: integers and a kind from the known list cannot hold a separator. A "NULL" of a row
// that holds the text "NULL" somewhere is asked once more, since a missing value prints the
// same.
DWORD ReadRowByCells(IDeviceShell& shell, std::int64_t id, bool mayHoldNullText, bool* found, SContactDataRow& row) {
  const std::vector<std::string> columns = ContactQueryColumns();
  const std::string where = "_id=" + std::to_string(id);
  row = SContactDataRow{};
  row.id = id;
  *found = true;
  std::string out;
  if (const DWORD code = shell.Run(Query("_id:raw_contact_id:mimetype:is_primary:is_super_primary", where), out)) {
    return code;
  }
  const std::string head = "Row: 0 _id=" + std::to_string(id) + ", raw_contact_id=";
  if (out.rfind("No result found.", 0) == 0) {
    *found = false;  // gone meanwhile
    return 0;
  }
  const std::size_t mimetypeAt = out.find(", mimetype=");
  const std::size_t primaryAt = out.find(", is_primary=");
  const std::size_t superAt = out.find(", is_super_primary=");
  // The head is tested first: once it matches, the output is not empty and back() may be called.
  // The order of the three separators matters because cell subtracts one position from the next.
  if (out.rfind(head, 0) != 0 || mimetypeAt == std::string::npos || primaryAt == std::string::npos ||
      superAt == std::string::npos || out.back() != '\n' || !(mimetypeAt < primaryAt && primaryAt < superAt)) {
    return ERROR_INVALID_DATA;
  }
  const auto cell = [&](std::size_t from, std::size_t to) { return out.substr(from, to - from); };
  // 11, 13 and 19 are the lengths of ", mimetype=", ", is_primary=" and ", is_super_primary=", so
  // each cell starts right after its '='.
  const std::string mimetype = cell(mimetypeAt + 11, primaryAt);
  const auto& known = ContactMimetypes();
  // This query selects by id alone, without the filter on kinds, so the kind has to be checked
  // here.
  if (std::find(known.begin(), known.end(), mimetype) == known.end() ||
      !SetRowColumn(row, "raw_contact_id", cell(head.size(), mimetypeAt)) ||
      !SetRowColumn(row, "mimetype", mimetype) || !SetRowColumn(row, "is_primary", cell(primaryAt + 13, superAt)) ||
      !SetRowColumn(row, "is_super_primary", cell(superAt + 19, out.size() - 1))) {
    return ERROR_INVALID_DATA;
  }
  // One command for each data column, so a complete row costs eleven commands, plus one more for
  // each "NULL" that has to be checked.
  for (int i = 1; i <= kContactDataColumns; ++i) {
    const std::string column = "data" + std::to_string(i);
    if (const DWORD code = shell.Run(Query(column, where), out)) {
      return code;
    }
    std::string value;
    bool present = false;
    if (!ParseSingleCell(out, column, &value, &present)) {
      return ERROR_INVALID_DATA;
    }
    // The row was removed between two cell queries; the cells read so far are given up with it.
    if (!present) {
      *found = false;
      return 0;
    }
    std::optional<std::string> content = value;
    if (value == "NULL") {
      content.reset();
      if (mayHoldNullText) {
        // The row comes back only if the column really has no value. An empty list therefore means
        // that the column holds the four letters, and they are kept as the content.
        if (const DWORD code = shell.Run(Query("_id", where + " AND " + column + " IS NULL"), out)) {
          return code;
        }
        std::vector<std::int64_t> ids;
        if (!ParseIdRows(out, ids)) {
          return ERROR_INVALID_DATA;
        }
        if (ids.empty()) {
          content = value;
        }
      }
    }
    (void)SetRowColumn(row, column, std::move(content));
  }
  return 0;
}

}  // namespace

// Built on first use and then shared, so the reference stays valid. The list both filters the
// queries and checks the kind in ReadRowByCells.
const std::vector<std::string>& ContactMimetypes() {
  static const std::vector<std::string> kMimetypes = {
      "vnd.android.cursor.item/name",         "vnd.android.cursor.item/phone_v2",
      "vnd.android.cursor.item/email_v2",     "vnd.android.cursor.item/postal-address_v2",
      "vnd.android.cursor.item/note",         "vnd.android.cursor.item/organization",
      "vnd.android.cursor.item/contact_event", "vnd.android.cursor.item/nickname",
      "vnd.android.cursor.item/website",
  };
  return kMimetypes;
}

// A failing command ends the read at once, even during the rereading of single rows. By then rows
// may hold part of the result, so it counts only when the code is 0.
DWORD ReadContactRows(IDeviceShell& shell, std::vector<SContactDataRow>& rows) {
  rows.clear();
  const std::string filter = MimetypeFilter();
  const std::vector<std::string> columns = ContactQueryColumns();

  std::string out;
  if (const DWORD code = shell.Run(Query("_id", filter), out)) {
    return code;
  }
  std::vector<std::int64_t> ids;
  if (!ParseIdRows(out, ids)) {
    basLogEvent(2, "The phone's contacts provider gave an answer that is not a list of rows");
    return ERROR_INVALID_DATA;
  }
  if (ids.empty()) {
    return 0;
  }

  std::vector<std::string> literalNull = {"mimetype='NULL'"};
  for (int i = 1; i <= kContactDataColumns; ++i) {
    literalNull.push_back("data" + std::to_string(i) + "='NULL'");
  }
  // The inner parentheses are needed because AND binds tighter than OR: without them, a row of an
  // unwanted kind whose data1 is "NULL" would match.
  if (const DWORD code = shell.Run(Query("_id", "(" + filter + ") AND (" + Joined(literalNull, " OR ") + ")"), out)) {
    return code;
  }
  std::vector<std::int64_t> nullTexts;
  if (!ParseIdRows(out, nullTexts)) {
    return ERROR_INVALID_DATA;
  }

  if (const DWORD code = shell.Run(Query(Joined(columns, ":"), filter), out)) {
    return code;
  }
  std::vector<std::int64_t> unsure;
  // If a row was added or removed since the ids were read, the later row numbers no longer pair
  // with their ids, and those rows end up in unsure rather than under a wrong id.
  ParseDataRows(out, ids, rows, unsure);

  // Rows holding the text "NULL" are read cell by cell; rows the output could not cut, alone.
  const std::set<std::int64_t> byCells(nullTexts.begin(), nullTexts.end());
  // These rows were cut without trouble, but in them a missing value and the text "NULL" look
  // alike, so they are dropped here and read again.
  std::erase_if(rows, [&](const SContactDataRow& row) {
    if (byCells.count(row.id) != 0) {
      unsure.push_back(row.id);
      return true;
    }
    return false;
  });
  // Ascending order decides what the limit leaves out: the highest ids, starting with the one
  // named in the log line.
  std::sort(unsure.begin(), unsure.end());
  unsure.erase(std::unique(unsure.begin(), unsure.end()), unsure.end());
  std::size_t askedAgain = 0;
  for (const std::int64_t id : unsure) {
    // The limit counts rows, not commands; a row read by cells takes many.
    if (askedAgain == kMaxRowsAskedAgain) {
      basLogEvent(2, "Contact data row %lld and later ones are left out: too many rows need to be read one by one",
                  static_cast<long long>(id));
      break;
    }
    ++askedAgain;
    SContactDataRow row;
    bool found = false;
    bool cut = false;
    // Rows with the text "NULL" skip this attempt, since a single row prints it just as
    // ambiguously. Their cut stays false, which sends them to ReadRowByCells.
    if (byCells.count(id) == 0) {
      if (const DWORD code = ReadOneRow(shell, id, &found, &cut, row)) {
        return code;
      }
      if (!found) {
        continue;  // removed on the phone meanwhile
      }
    }
    if (!cut) {
      if (const DWORD code = ReadRowByCells(shell, id, byCells.count(id) != 0, &found, row)) {
        return code;
      }
      if (!found) {
        continue;
      }
    }
    rows.push_back(std::move(row));
  }
  // Rows read again were appended at the end, so the ascending order has to be restored.
  std::sort(rows.begin(), rows.end(),
            [](const SContactDataRow& a, const SContactDataRow& b) { return a.id < b.id; });
  return 0;
}
