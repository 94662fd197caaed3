// Turning a phone's contacts, as the contacts provider prints them, into phonebook entries:
// 5,000 contacts in 12,000 data rows (names, one to three numbers, some e-mail addresses,
// notes and addresses, texts with accents and a few hostile ones). The work measured is this
// program's own (cutting the rows, building and encoding the entries), not the transfer from
// the phone. The baseline is one pass over the same text that only counts its lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "suite/vormina/android/ContactItems.h"
#include "suite/vormina/android/ContactQueryOutput.h"

namespace {

// Builds one synthetic provider dump and times three stages of turning it into phonebook entries,
// beside a plain newline count. The text is made once, on first use, and every benchmark then
// reads the same constant copy, so their figures are comparable. Two benchmarks time cutting and
// building separately; the last one runs the whole chain from id text to entries. Each fetches the
// dump before its timing loop, which keeps the generation out of the measured time.
constexpr int kContacts = 5000;

struct SOutput {
  std::string ids;   // the answer of the id query
  std::string rows;  // the answer of the full query
  // The ids as numbers, in the order of the id text, so that a benchmark can call ParseDataRows
  // without first timing or running ParseIdRows.
  std::vector<std::int64_t> idList;
  std::size_t rowCount = 0;
};

const char* const kFirst[] = {"Jörg", "Šárka", "Ľubomír", "Hélène", "Grace", "Zoë", "Łukasz", "Ana", "Mikuláš", "Øyvind"};
const char* const kLast[] = {"Weißmann", "Bláhová", "Lukáč", "Chevalier", "O'Brien", "Nowak", "García", "Dvořák",
                             "Kovač", "Ångström"};

// The function-local static runs the lambda on the first call only; later calls return the same
// object. Nothing is random, so each run measures identical text.
const SOutput& Output() {
  static const SOutput output = [] {
    SOutput out;
    const std::vector<std::string> columns = ContactQueryColumns();
    std::int64_t id = 0;
    std::size_t row = 0;
    const auto add = [&](std::int64_t raw, const std::string& kind, std::vector<std::pair<int, std::string>> data,
                         bool primary = false) {
      // The id is raised before use and the row number after, so ids run one ahead: the first row
      // is "Row: 0 _id=1".
      ++id;
      std::string line = "Row: " + std::to_string(row) + " _id=" + std::to_string(id) +
                         ", raw_contact_id=" + std::to_string(raw) + ", mimetype=vnd.android.cursor.item/" + kind +
                         ", is_primary=" + (primary ? "1" : "0") + ", is_super_primary=" + (primary ? "1" : "0");
      for (int column = 1; column <= kContactDataColumns; ++column) {
        // Every data column is printed, and one without a value becomes NULL. A pair numbered
        // above kContactDataColumns would be dropped silently.
        const auto found = std::find_if(data.begin(), data.end(), [&](const auto& d) { return d.first == column; });
        line += ", data" + std::to_string(column) + "=" + (found == data.end() ? "NULL" : found->second);
      }
      out.rows += line + "\n";
      out.ids += "Row: " + std::to_string(row) + " _id=" + std::to_string(id) + "\n";
      out.idList.push_back(id);
      ++row;
    };
    for (int c = 0; c < kContacts; ++c) {
      const std::int64_t raw = 100 + c;
      const std::string first = kFirst[c % 10];
      // The last name changes every ten contacts, giving 100 combinations before they repeat:
      // contact 37 is "Ana Chevalier", and so is contact 137.
      const std::string last = kLast[(c / 10) % 10];
      add(raw, "name", {{1, first + " " + last}, {2, first}, {3, last}});
      add(raw, "phone_v2", {{1, "+420 603 " + std::to_string(100000 + c)}, {2, "2"}}, true);
      if (c % 4 == 0) {
        add(raw, "phone_v2", {{1, "(02) 1234-" + std::to_string(1000 + c)}, {2, "1"}});
      }
      if (c % 8 == 0) {
        add(raw, "email_v2", {{1, "user" + std::to_string(c) + "@example.com"}, {2, "1"}});
      }
      if (c % 20 == 0) {
        // The first value holds a comma and a space, the same characters that separate the fields.
        add(raw, "postal-address_v2", {{1, "Údolní 53, 602 00 Brno"}, {2, "1"}, {4, "Údolní 53"}, {7, "Brno"},
                                       {9, "602 00"}, {10, "Česko"}});
      }
      if (c % 25 == 0) {
        // The line break puts a false row start inside a value, with the row number and id of a
        // real row: the first contact's phone row. The text before it imitates a field.
        add(raw, "note", {{1, "met at the fair, data2=yes\nRow: 1 _id=2 (a note that looks like a row)"}});
      }
    }
    // 5,000 names, 5,000 + 1,250 numbers, 625 e-mails, 250 addresses and 200 notes make 12,325
    // rows.
    out.rowCount = row;
    return out;
  }();
  return output;
}

void BM_CountLines(benchmark::State& state) {
  const SOutput& output = Output();
  for (auto _ : state) {
    // Counts 12,525 line ends, 200 more than the rows counter, because each note contains one of
    // its own.
    benchmark::DoNotOptimize(std::count(output.rows.begin(), output.rows.end(), '\n'));
  }
  state.counters["rows"] = static_cast<double>(output.rowCount);
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

void BM_CutRows(benchmark::State& state) {
  const SOutput& output = Output();
  std::vector<SContactDataRow> rows;
  std::vector<std::int64_t> unsure;
  for (auto _ : state) {
    std::vector<std::int64_t> ids;
    (void)ParseIdRows(output.ids, ids);
    ParseDataRows(output.rows, ids, rows, unsure);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["unsure"] = static_cast<double>(unsure.size());
}
BENCHMARK(BM_CutRows)->Unit(benchmark::kMillisecond);

void BM_BuildEntries(benchmark::State& state) {
  const SOutput& output = Output();
  std::vector<SContactDataRow> rows;
  std::vector<std::int64_t> unsure;
  // Cutting happens once, ahead of the loop, so only building the entries and freeing them is
  // timed.
  ParseDataRows(output.rows, output.idList, rows, unsure);
  std::size_t entries = 0;
  for (auto _ : state) {
    const std::vector<SContactEntry> built = BuildContactEntries(rows);
    entries = built.size();
    benchmark::DoNotOptimize(built.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildEntries)->Unit(benchmark::kMillisecond);

// Everything the provider does with the two answers: ids, rows, entries.
void BM_ContactsToEntries(benchmark::State& state) {
  const SOutput& output = Output();
  std::size_t entries = 0;
  for (auto _ : state) {
    std::vector<std::int64_t> ids;
    (void)ParseIdRows(output.ids, ids);
    // Made anew in each pass, so allocating and freeing the rows counts towards the time, unlike
    // in BM_CutRows.
    std::vector<SContactDataRow> rows;
    std::vector<std::int64_t> unsure;
    ParseDataRows(output.rows, ids, rows, unsure);
    const std::vector<SContactEntry> built = BuildContactEntries(rows);
    entries = built.size();
    benchmark::DoNotOptimize(built.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
  // Size of the full query's text alone; the id text is parsed too but not included.
  state.counters["bytes"] = static_cast<double>(output.rows.size());
}
BENCHMARK(BM_ContactsToEntries)->Unit(benchmark::kMillisecond);

}  // namespace
