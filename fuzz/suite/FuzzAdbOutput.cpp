// What the adb client prints, as the Android provider reads it: device lists, properties,
// folder listings and the contacts provider's rows, then the entries made of those rows.
// Nothing may crash, a row is only ever one that was asked for, and every row asked for is
// read or reported unsure.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "suite/vormina/android/AdbOutput.h"
#include "suite/vormina/android/ContactItems.h"
#include "suite/vormina/android/ContactQueryOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ParseDeviceList(text);
  (void)ParseProperties(text);
  (void)ParseSingleValue(text, true);
  for (const SAdbDirEntry& entry : ParseDirListing(text)) {
    FUZZ_CHECK(!entry.name.empty() && entry.name != "." && entry.name != "..");
  }
  std::string cell;
  bool found = false;
  (void)ParseSingleCell(text, "data1", &cell, &found);

  // The ids the output is read against: those it names itself, and 1 to 4.
  std::vector<std::int64_t> ids;
  if (!ParseIdRows(text, ids) || ids.empty()) {
    ids = {1, 2, 3, 4};
  }
  const std::set<std::int64_t> asked(ids.begin(), ids.end());
  std::vector<SContactDataRow> rows;
  std::vector<std::int64_t> unsure;
  ParseDataRows(text, ids, rows, unsure);
  FUZZ_CHECK(rows.size() + unsure.size() == ids.size());
  for (const SContactDataRow& row : rows) {
    FUZZ_CHECK(asked.count(row.id) == 1);
  }
  for (const SContactEntry& entry : BuildContactEntries(rows)) {
    FUZZ_CHECK(entry.stream.size() >= 4);
  }
  return 0;
}
