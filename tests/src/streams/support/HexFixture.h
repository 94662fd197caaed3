// Hex fixtures: byte layouts written by hand from the record tables, one field per line.
// Format: hex byte pairs separated by white space; '#' starts a comment to the end of line.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace streams_test {

// Parses fixture text; throws std::invalid_argument on anything that is not a hex pair.
std::vector<BYTE> ParseHex(const std::string& text);
// Loads testdata/<name> of the streams tests; throws std::runtime_error when it is missing.
std::vector<BYTE> LoadHexFixture(const std::string& name);
// Path of the streams testdata folder.
std::string TestDataFolder();

}  // namespace streams_test
