// The records the hex fixtures hold, built through the setters, and how each fixture's lines
// map to the record's fields. Shared by the read and write tests.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "src/messages/CRawSMS.h"

namespace messages_test {

// One field of a fixture: how many fixture lines it spans and how to compare it between
// two records.
struct SmsFieldLines {
  std::string name;
  int lines = 1;
  std::function<bool(const CRawSMS&, const CRawSMS&)> same;
  // The header: its size line empties the header before the bytes are read.
  bool emptiedOnceStarted = false;
  // The record may end cleanly after this field (the end of the body, or of an extension
  // entry): a stream cut here is not damaged.
  bool cleanEndAfter = false;
  // Not kept by the record, so not written back (an unknown extension).
  bool droppedOnWrite = false;
};

struct SmsFixtureCase {
  std::string fixture;
  std::function<CRawSMS()> expected;
  std::vector<SmsFieldLines> fields;
};

inline void PrintTo(const SmsFixtureCase& c, std::ostream* os) { *os << c.fixture; }

// deliver, submit, status report, invalid, command and empty.
std::vector<SmsFixtureCase> FixtureCases();

// A record whose every field differs from those of the fixtures, to decode into: fields a
// read does not reach must keep these values.
CRawSMS Background();

}  // namespace messages_test
